#include "ron/write.hpp"

#include <string_view>

#include "ron/format.hpp"

namespace velmora::ron {
namespace {

bool is_plain_start(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_';
}
bool is_plain_char(char c) {
  return is_plain_start(c) || (c >= '0' && c <= '9');
}
bool is_raw_char(char c) {
  return is_plain_char(c) || c == '.' || c == '+' || c == '-';
}

// Where a name stands: a field name is read as a name whatever it spells,
// while a name in value position that spells a literal (`true`, `inf`, ...)
// would read back as that literal. The unit variant `None` and the newtype
// variant `Some(x)` stay bare: the typed reader takes the option forms for
// them, and stored files carry them that way.
enum class NameAt { Field, Value };

bool spells_literal(std::string_view name) {
  static constexpr std::string_view kWords[] = {"true",   "false",  "None", "Some",   "inf",
                                                "inff32", "inff64", "NaN",  "NaNf32", "NaNf64"};
  for (std::string_view w : kWords)
    if (name == w) return true;
  return false;
}

// Writes a name so that the reader gives it back unchanged: bare when it is a
// plain identifier, else as a raw identifier (`r#a.b`). Names no identifier
// form can carry fail rather than produce text that reads back differently.
Result<void> append_name(std::string& out, std::string_view name, NameAt at) {
  if (name.empty()) return fail(ErrorKind::Compute, "an empty name cannot be written");
  bool plain = is_plain_start(name.front());
  bool raw_ok = true;
  for (char c : name) {
    plain = plain && is_plain_char(c);
    raw_ok = raw_ok && is_raw_char(c);
  }
  if (plain && !(at == NameAt::Value && spells_literal(name))) {
    out += name;
    return {};
  }
  if (!raw_ok)
    return fail(ErrorKind::Compute, "name `" + std::string(name) + "` cannot be written");
  out += "r#";
  out += name;
  return {};
}

class Writer {
 public:
  Writer(std::string& out, Style style) : out_(out), pretty_(style == Style::Pretty) {}

  // `level` is the indentation level of the line on which the value starts.
  Result<void> value(const Value& v, int level) {
    switch (v.kind()) {
      case Kind::Unit:
        out_ += "()";
        return {};
      case Kind::Bool:
        out_ += v.as_bool() ? "true" : "false";
        return {};
      case Kind::Int:
        integer(v);
        return {};
      case Kind::Float:
        if (v.written_as_f32())
          append_f32(out_, v.as_f32());
        else
          append_f64(out_, v.as_f64());
        return {};
      case Kind::Char:
        append_char(out_, v.as_char());
        return {};
      case Kind::Str:
        return append_quoted(out_, v.text());
      case Kind::Bytes:
        append_bytes(out_, v.text());
        return {};
      case Kind::Ident:
        if (v.name() == "None") {
          out_ += "None";
          return {};
        }
        return append_name(out_, v.name(), NameAt::Value);
      case Kind::Option:
        if (!v.is_some()) {
          out_ += "None";
          return {};
        }
        out_ += "Some(";
        if (auto r = value(v.some_value(), level); !r) return r;
        out_ += ')';
        return {};
      case Kind::Tuple: {
        if (v.name() == "Some" && v.items().size() == 1)
          out_ += "Some";
        else if (!v.name().empty())
          if (auto r = append_name(out_, v.name(), NameAt::Value); !r) return r;
        out_ += '(';
        bool first = true;
        for (const Value& item : v.items()) {
          if (!first) out_ += pretty_ ? ", " : ",";
          first = false;
          if (auto r = value(item, level); !r) return r;
        }
        out_ += ')';
        return {};
      }
      case Kind::List:
        return list(v, level);
      case Kind::Map:
        return map(v, level);
      case Kind::Struct:
        return record(v, level);
    }
    return {};
  }

 private:
  std::string& out_;
  bool pretty_;

  void indent(int level) { out_.append(static_cast<std::size_t>(level) * 4, ' '); }

  void integer(const Value& v) {
    if (v.negative()) out_ += '-';
    unsigned __int128 m = v.magnitude();
    char buf[48];
    int n = 0;
    do {
      buf[n++] = static_cast<char>('0' + static_cast<int>(m % 10));
      m /= 10;
    } while (m != 0);
    while (n > 0)
      out_ += buf[--n];
  }

  // Opens a member: a line of its own in the pretty form, a separator in the
  // compact one.
  void member_start(bool first, int level) {
    if (pretty_) {
      out_ += '\n';
      indent(level + 1);
    } else if (!first) {
      out_ += ',';
    }
  }
  void members_end(bool any, int level) {
    if (pretty_ && any) {
      out_ += ",\n";
      indent(level);
    }
  }
  // In the pretty form every member ends with ",": the comma before the next
  // member's line break is written by member_start's predecessor.
  void member_sep(bool first) {
    if (pretty_ && !first) out_ += ',';
  }

  Result<void> list(const Value& v, int level) {
    out_ += '[';
    bool first = true;
    for (const Value& item : v.items()) {
      member_sep(first);
      member_start(first, level);
      first = false;
      if (auto r = value(item, level + 1); !r) return r;
    }
    members_end(!first, level);
    out_ += ']';
    return {};
  }

  Result<void> map(const Value& v, int level) {
    out_ += '{';
    bool first = true;
    for (const MapEntry& e : v.entries()) {
      member_sep(first);
      member_start(first, level);
      first = false;
      if (auto r = value(e.key, level + 1); !r) return r;
      out_ += pretty_ ? ": " : ":";
      if (auto r = value(e.value, level + 1); !r) return r;
    }
    members_end(!first, level);
    out_ += '}';
    return {};
  }

  Result<void> record(const Value& v, int level) {
    if (!v.name().empty())
      if (auto r = append_name(out_, v.name(), NameAt::Value); !r) return r;
    out_ += '(';
    bool first = true;
    for (const Field& f : v.fields()) {
      member_sep(first);
      member_start(first, level);
      first = false;
      if (auto r = append_name(out_, f.name, NameAt::Field); !r) return r;
      out_ += pretty_ ? ": " : ":";
      if (auto r = value(f.value, level + 1); !r) return r;
    }
    members_end(!first, level);
    out_ += ')';
    return {};
  }
};

}  // namespace

Result<void> write_to(std::string& out, const Value& value, Style style) {
  return Writer(out, style).value(value, 0);
}

Result<std::string> write(const Value& value, Style style) {
  std::string out;
  if (auto r = write_to(out, value, style); !r) return tl::unexpected(r.error());
  return out;
}

}  // namespace velmora::ron
