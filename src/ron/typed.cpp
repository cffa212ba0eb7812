/*
 * Checks nodes of the parsed tree against the type a caller asks for and returns either the C++
 * value or an error located at that node. Accessors for containers hand out further In objects
 * made by at(), so the document's extensions travel down with them. Enums go through variant(),
 * whose result then checks the shape of the data, and records go through record(), which sorts the
 * fields into slots that Fields reads afterwards. Both struct-shaped variant readers reuse
 * record() by setting bare_record_ on a copy of the In.
 */
#include "ron/typed.hpp"

namespace velmora::ron {
namespace {

std::string quoted_list(Names names) {
  std::string out;
  for (std::size_t i = 0; i < names.size(); ++i) {
    if (i > 0) out += ", ";
    out += '`';
    out += names[i];
    out += '`';
  }
  return out;
}

std::string found(const Value& v) {
  return std::string(kind_name(v.kind()));
}

}  // namespace

Error In::error(std::string_view message) const {
  Pos p = v_->pos();
  std::string text;
  if (p.line != 0)
    text = "line " + std::to_string(p.line) + ", column " + std::to_string(p.column) + ": ";
  text += message;
  return Error(ErrorKind::Compute, std::move(text));
}

Result<bool> In::boolean() const {
  if (!v_->is(Kind::Bool)) return fail("expected a bool, found " + found(*v_));
  return v_->as_bool();
}

Result<std::uint64_t> In::u64(std::uint64_t max) const {
  if (!v_->is(Kind::Int)) return fail("expected an integer, found " + found(*v_));
  if (v_->negative()) return fail("expected an unsigned integer");
  auto v = v_->to_u64();
  // An empty result from to_u64() and a value above the caller's limit give the same message.
  // Through uint<std::uint8_t>() the limit is 255, so 300 reports the range 0 to 255.
  if (!v || *v > max) return fail("integer out of range (0 to " + std::to_string(max) + ")");
  return *v;
}

Result<std::int64_t> In::i64() const {
  if (!v_->is(Kind::Int)) return fail("expected an integer, found " + found(*v_));
  auto v = v_->to_i64();
  if (!v) return fail("integer out of the 64-bit range");
  return *v;
}

Result<double> In::f64() const {
  // Integers are accepted, so a field holding 2 instead of 2.0 still reads as a float.
  if (!v_->is(Kind::Float) && !v_->is(Kind::Int))
    return fail("expected a float, found " + found(*v_));
  return v_->as_f64();
}

Result<float> In::f32() const {
  if (!v_->is(Kind::Float) && !v_->is(Kind::Int))
    return fail("expected a float, found " + found(*v_));
  // Takes the value at float width instead of narrowing f64(), which could round twice.
  return v_->as_f32();
}

Result<std::string> In::str() const {
  if (!v_->is(Kind::Str)) return fail("expected a string, found " + found(*v_));
  return v_->text();
}

Result<std::vector<In>> In::tuple(std::size_t n) const {
  // A name makes it an enum variant or a named body, so Pair(1, 2) is refused even when the count
  // fits.
  if (!v_->is(Kind::Tuple) || !v_->name().empty())
    return fail("expected a tuple of size " + std::to_string(n) + ", found " + found(*v_));
  if (v_->items().size() != n)
    return fail("expected a tuple of size " + std::to_string(n) + ", found one of size " +
                std::to_string(v_->items().size()));
  std::vector<In> out;
  for (const Value& item : v_->items())
    out.push_back(at(item));
  return out;
}

Result<std::vector<In>> In::list() const {
  if (!v_->is(Kind::List)) return fail("expected a list, found " + found(*v_));
  std::vector<In> out;
  out.reserve(v_->items().size());
  for (const Value& item : v_->items())
    out.push_back(at(item));
  return out;
}

Result<std::vector<std::pair<In, In>>> In::map() const {
  if (!v_->is(Kind::Map)) return fail("expected a map, found " + found(*v_));
  std::vector<std::pair<In, In>> out;
  out.reserve(v_->entries().size());
  // Pairs are passed on in the order the tree holds them. Repeated keys are not looked for here,
  // so a caller that minds them must check.
  for (const MapEntry& e : v_->entries())
    out.emplace_back(at(e.key), at(e.value));
  return out;
}

Result<std::optional<In>> In::option() const {
  if (v_->is(Kind::Option)) {
    if (!v_->is_some()) return std::optional<In>();
    return std::optional<In>(at(v_->some_value()));
  }
  // Reached only when the value is not an Option. With implicit_some the value stands for its own
  // content: 5 reads as Some(5), while None was already handled above and stays empty.
  if (ext_->implicit_some) return std::optional<In>(*this);
  return fail("expected `None` or `Some(...)`, found " + found(*v_));
}

Result<Variant> In::variant(Names names) const {
  std::string_view name;
  switch (v_->kind()) {
    case Kind::Ident:
      name = v_->name();
      break;
    // The parser turns Some and None into options, not identifiers, so their names are put back
    // here for enums that have variants called so.
    case Kind::Option:
      name = v_->is_some() ? "Some" : "None";
      break;
    case Kind::Tuple:
    case Kind::Struct:
      name = v_->name();
      if (!name.empty()) break;
      [[fallthrough]];
    default:
      return fail("expected an identifier, found " + found(*v_));
  }
  for (std::size_t i = 0; i < names.size(); ++i)
    if (names[i] == name) return Variant(*this, i, names[i]);
  return fail("no variant `" + std::string(name) + "`; expected one of " + quoted_list(names));
}

Result<std::size_t> In::unit_variant(Names names) const {
  auto v = variant(names);
  if (!v) return tl::unexpected(v.error());
  if (auto u = v->unit(); !u) return tl::unexpected(u.error());
  return v->index();
}

Result<Fields> In::record(std::string_view name, Names names) const {
  const Value& v = *v_;
  const std::vector<Field>* fields = nullptr;
  // Static so that the pointer to it stays valid; it stands in for the field list of a record
  // written without fields.
  static const std::vector<Field> kNone;
  // The name in front belongs to the variant, not to the record. For Custom(a: 1) read as a record
  // Opts, the check below would reject Custom, so both name rules are skipped.
  if (bare_record_) {
    fields = &v.fields();
  } else {
    bool named = false;
    // Name() is parsed as an empty named tuple, since the parser cannot know that a record was
    // meant. It is accepted as a record with no fields, as is the unit value further down.
    if (v.is(Kind::Struct) || (v.is(Kind::Tuple) && v.items().empty() && !v.name().empty())) {
      named = !v.name().empty();
      if (named && v.name() != name)
        return fail("expected the record `" + std::string(name) + "`, found `" + v.name() + "`");
      fields = v.is(Kind::Struct) ? &v.fields() : &kNone;
    } else if (v.is(Kind::Unit)) {
      fields = &kNone;
    } else {
      return fail("expected the record `" + std::string(name) + "`, found " + found(v));
    }
    if (ext_->explicit_struct_names && !named)
      return fail("the record `" + std::string(name) + "` must carry its name");
  }
  Fields out(*this, name, names);
  for (const Field& f : *fields) {
    // The slot follows the name table and not the text: with the table name, ordinal, the text
    // (ordinal: 3, name: "a") fills slot 1 first and then slot 0. A field that matches no name is
    // skipped. Absent fields are left as empty slots, for req() to report.
    for (std::size_t i = 0; i < names.size(); ++i) {
      if (names[i] != f.name) continue;
      if (out.vals_[i])
        return at(f.value).fail("duplicate field `" + f.name + "` in `" + std::string(name) + "`");
      out.vals_[i] = at(f.value);
      break;
    }
  }
  return out;
}

Error Fields::missing(std::size_t i) const {
  // Located at the record itself, as a missing field has no position of its own.
  return self_.error("missing field `" + std::string(names_[i]) + "` in `" + std::string(record_) +
                     "`");
}

Result<void> Variant::unit() const {
  const Value& v = in_.value();
  if (v.is(Kind::Ident) || (v.is(Kind::Option) && !v.is_some())) return {};
  return in_.fail("the variant `" + std::string(name_) + "` takes no data");
}

Result<In> Variant::newtype() const {
  const Value& v = in_.value();
  // Some(x) is stored as an option and not as a tuple with one member, so it needs its own case.
  if (v.is(Kind::Option) && v.is_some()) return in_.at(v.some_value());
  if (v.is(Kind::Tuple) && v.items().size() == 1) return in_.at(v.items().front());
  if (v.is(Kind::Struct) && in_.ext().unwrap_variant_newtypes) {
    // The copy still points at the same node; only the flag differs, and it tells record() to take
    // the fields directly without comparing names.
    In body = in_;
    body.bare_record_ = true;
    return body;
  }
  return in_.fail("the variant `" + std::string(name_) + "` needs one value in parentheses");
}

Result<std::vector<In>> Variant::tuple(std::size_t n) const {
  const Value& v = in_.value();
  if (!v.is(Kind::Tuple))
    return in_.fail("the variant `" + std::string(name_) + "` needs " + std::to_string(n) +
                    " values in parentheses");
  // Members are counted directly inside the variant's own parentheses, so Name((1, 2)) has one
  // member, not two.
  if (v.items().size() != n)
    return in_.fail("the variant `" + std::string(name_) + "` needs a tuple of size " +
                    std::to_string(n) + ", found one of size " + std::to_string(v.items().size()));
  std::vector<In> out;
  for (const Value& item : v.items())
    out.push_back(in_.at(item));
  return out;
}

Result<Fields> Variant::fields(Names names) const {
  const Value& v = in_.value();
  if (!v.is(Kind::Struct) && !(v.is(Kind::Tuple) && v.items().empty()))
    return in_.fail("the variant `" + std::string(name_) + "` needs its fields in parentheses");
  In body = in_;
  body.bare_record_ = true;  // a struct variant is not a record: no name rules
  // Passing the variant's name makes errors about missing or repeated fields mention the variant.
  return body.record(name_, names);
}

}  // namespace velmora::ron
