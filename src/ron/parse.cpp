/*
 * Turns RON text into a tree of Value nodes by recursive descent, with one cursor moving over the
 * text and one depth counter bounding the recursion. The run() method checks the encoding of the
 * whole text, reads the extension attributes, then calls value(), which picks a reader from the
 * first characters; the bracket readers call value() again for their members. The first failure is
 * handed up through the callers as an error with line and column, and parsing does not resume
 * after it. Extensions are only recorded in the Document here, since applying them is left to
 * whoever reads the tree.
 */
#include "ron/parse.hpp"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>
#include <string>

#include "core/unicode.hpp"
#include "ron/utf8.hpp"

namespace velmora::ron {
namespace {

using u128 = unsigned __int128;

bool is_digit(char c) {
  return c >= '0' && c <= '9';
}
bool is_alpha(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}
bool is_ident_start(char c) {
  return is_alpha(c) || c == '_';
}
bool is_ident_char(char c) {
  return is_alpha(c) || is_digit(c) || c == '_';
}
// Raw identifiers also take dots, plus and minus signs, so r#a.b-c is one name, whereas a plain
// identifier would stop at the dot.
bool is_raw_ident_char(char c) {
  return is_ident_char(c) || c == '.' || c == '+' || c == '-';
}

// Returns -1 for anything that is not a hexadecimal digit. That includes the NUL which peek()
// gives at the end of the text, so digit loops stop there without a bounds check of their own.
int hex_value(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Parses digits (no sign, no underscores) as one float width; a value too
// large or too small for the width becomes infinity or zero, as the original
// reader's float parsing does.
template <class F>
F parse_float_digits(const std::string& digits) {
  // The caller has already taken off the sign, the underscores and any type suffix, so what
  // arrives here is plain decimal float text such as 12.5e-3.
  F v{};
  auto [ptr, ec] =
      std::from_chars(digits.data(), digits.data() + digits.size(), v, std::chars_format::general);
  // The out_of_range code does not tell overflow from underflow, and v is left unmodified, so the
  // direction has to be worked out from the text.
  if (ec == std::errc::result_out_of_range) {
    // Decimal exponent of the leading significant digit decides the direction.
    // The exponent saturates far beyond any float's range, so that neither
    // its own digits nor the sum below can overflow.
    constexpr long kExpLimit = 1000000000;
    long exp10 = 0;
    std::size_t e = digits.find_first_of("eE");
    std::string mant = digits.substr(0, e);
    if (e != std::string::npos) {
      std::size_t k = e + 1;
      bool negative = false;
      if (k < digits.size() && (digits[k] == '+' || digits[k] == '-'))
        negative = digits[k++] == '-';
      for (; k < digits.size() && is_digit(digits[k]); ++k)
        exp10 = std::min(kExpLimit, exp10 * 10 + (digits[k] - '0'));
      if (negative) exp10 = -exp10;
    }
    // Without a decimal point the mantissa behaves as if the point stood after its last digit.
    std::size_t point = mant.find('.');
    if (point == std::string::npos) point = mant.size();
    std::size_t first = mant.find_first_not_of("0.");
    // The lead is the power of ten for a mantissa written as 0.d...: "1" gives 1 and "0.001" gives
    // -2. So 1e400 sums to 401 and becomes infinity, while 0.001e-400 sums to -402 and becomes
    // zero.
    long lead =
        first < point ? static_cast<long>(point - first) : -static_cast<long>(first - point - 1);
    return exp10 + lead > 0 ? std::numeric_limits<F>::infinity() : F{0};
  }
  (void)ptr;
  return v;
}

// Serves one parse. It holds only a view, so the text must outlive it. After a failed method the
// cursor and the depth are left wherever they were, which is fine only because each caller passes
// the error on; struct_body_ahead() is the exception and restores the cursor.
class Parser {
 public:
  explicit Parser(std::string_view s) : s_(s) {}

  Result<Document> run() {
    // Must come before any parsing: the readers copy bytes into strings and decode characters
    // without checking the encoding again. A text that merely ends in the middle of a character is
    // also refused, with the error placed where that character begins.
    Utf8Check check = check_utf8(s_);
    if (!check.valid || check.incomplete_tail != 0)
      return fail_at(check.valid ? s_.size() - check.incomplete_tail : check.error_offset,
                     "invalid UTF-8");
    Document doc;
    if (auto r = extensions(doc.ext); !r) return tl::unexpected(r.error());
    auto root = value();
    if (!root) return tl::unexpected(root.error());
    doc.root = std::move(*root);
    if (auto r = skip_ws(); !r) return tl::unexpected(r.error());
    // One value per text: a second value, or a stray bracket after the first, is an error rather
    // than being ignored.
    if (i_ < s_.size()) return fail_at(i_, "unexpected text after the value");
    return doc;
  }

 private:
  std::string_view s_;
  // Byte offset of the next unread character. A reader that succeeds leaves it just past what it
  // read.
  std::size_t i_ = 0;
  int depth_ = 0;
  // Position cache: positions are asked for mostly in increasing order.
  std::size_t pc_off_ = 0;
  std::uint32_t pc_line_ = 1;
  std::uint32_t pc_col_ = 1;

  // Lines and columns count from 1. The scan resumes at the cached offset, so increasing requests
  // cost one pass over the text in total; an earlier offset starts again from the beginning.
  Pos pos_at(std::size_t off) {
    if (off < pc_off_) {
      pc_off_ = 0;
      pc_line_ = 1;
      pc_col_ = 1;
    }
    for (; pc_off_ < off && pc_off_ < s_.size(); ++pc_off_) {
      char c = s_[pc_off_];
      if (c == '\n') {
        ++pc_line_;
        // Only bytes that begin a character advance the column; continuation bytes (10xxxxxx) do
        // not. A two-byte letter therefore counts as one column.
        pc_col_ = 1;
      } else if ((static_cast<unsigned char>(c) & 0xC0) != 0x80) {
        ++pc_col_;
      }
    }
    return Pos{pc_line_, pc_col_};
  }

  tl::unexpected<Error> fail_at(std::size_t off, std::string_view msg) {
    Pos p = pos_at(off);
    return fail(ErrorKind::Compute, "line " + std::to_string(p.line) + ", column " +
                                        std::to_string(p.column) + ": " + std::string(msg));
  }

  // Gives NUL past the end, which looks the same as a NUL byte inside the text. Code that must
  // tell the two apart also compares i_ with the size.
  char peek(std::size_t k = 0) const { return i_ + k < s_.size() ? s_[i_ + k] : '\0'; }
  // Needs i_ to be at most the text size, because substr throws beyond that. Near the end substr
  // is cut short and the comparison simply fails.
  bool at(std::string_view word) const { return s_.substr(i_, word.size()) == word; }

  // Whitespace is the RON set; `//` runs to the line end or the end of the
  // text; block comments nest.
  Result<void> skip_ws() {
    const std::size_t n = s_.size();
    while (i_ < n) {
      unsigned char c = static_cast<unsigned char>(s_[i_]);
      if (c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f') {
        ++i_;
      } else if (c == 0xC2 && peek(1) == '\x85') {
        i_ += 2;
      } else if (c == 0xE2 && peek(1) == '\x80' &&
                 (peek(2) == '\x8E' || peek(2) == '\x8F' || peek(2) == '\xA8' ||
                  peek(2) == '\xA9')) {
        i_ += 3;
      } else if (c == '/' && peek(1) == '/') {
        // Stops on the newline without taking it; the next turn of the outer loop skips it as
        // ordinary whitespace.
        while (i_ < n && s_[i_] != '\n')
          ++i_;
      } else if (c == '/' && peek(1) == '*') {
        std::size_t start = i_;
        i_ += 2;
        int level = 1;
        while (level > 0) {
          // Reported at the opening mark, as the end of the text would say nothing about which
          // comment was left open.
          if (i_ >= n) return fail_at(start, "unterminated block comment");
          if (at("/*")) {
            ++level;
            i_ += 2;
          } else if (at("*/")) {
            --level;
            i_ += 2;
          } else {
            ++i_;
          }
        }
      } else {
        break;
      }
    }
    return {};
  }

  // Skips whitespace and comments before the wanted character but not after it.
  Result<void> expect(char c) {
    if (auto r = skip_ws(); !r) return r;
    if (peek() != c || i_ >= s_.size()) return fail_at(i_, std::string("expected `") + c + "`");
    ++i_;
    return {};
  }

  // Called with i_ on the opening bracket. Each reader that calls it lowers depth_ again once it
  // has passed its closing bracket, so depth_ equals the number of brackets now open. The limit
  // keeps the recursion of value() bounded: the 129th open bracket fails.
  Result<void> open() {
    ++i_;
    if (++depth_ > kMaxDepth) return fail_at(i_ - 1, "nesting deeper than 128 levels");
    return {};
  }

  // A plain or raw (`r#name`) identifier at i_, or an empty string.
  std::string_view ident() {
    std::size_t start = i_;
    // The third character separates a raw identifier from a raw string: r#type is a name,
    // r#"text"# is not. The returned name leaves out the r# prefix, so a caller that cares has to
    // look before calling.
    if (peek() == 'r' && peek(1) == '#' && is_raw_ident_char(peek(2))) {
      i_ += 2;
      std::size_t b = i_;
      while (i_ < s_.size() && is_raw_ident_char(s_[i_]))
        ++i_;
      return s_.substr(b, i_ - b);
    }
    if (!is_ident_start(peek())) return {};
    while (i_ < s_.size() && is_ident_char(s_[i_]))
      ++i_;
    return s_.substr(start, i_ - start);
  }

  // Takes any number of attributes, each with one or more names and an optional trailing comma. A
  // name given twice has no further effect. On success i_ rests on the first character that can
  // belong to the value.
  Result<void> extensions(Extensions& ext) {
    for (;;) {
      if (auto r = skip_ws(); !r) return r;
      if (peek() != '#') return {};
      ++i_;
      for (char c : {'!', '['})
        if (auto r = expect(c); !r) return r;
      if (auto r = skip_ws(); !r) return r;
      if (ident() != "enable") return fail_at(i_, "expected `enable`");
      if (auto r = expect('('); !r) return r;
      for (;;) {
        if (auto r = skip_ws(); !r) return r;
        std::size_t at_name = i_;
        std::string_view name = ident();
        if (name == "unwrap_newtypes") {
          ext.unwrap_newtypes = true;
        } else if (name == "implicit_some") {
          ext.implicit_some = true;
        } else if (name == "unwrap_variant_newtypes") {
          ext.unwrap_variant_newtypes = true;
        } else if (name == "explicit_struct_names") {
          ext.explicit_struct_names = true;
        } else {
          // An unknown extension stops the parse, since the text may depend on rules this reader
          // does not have. An empty list, enable(), also ends here, with the other message.
          return fail_at(at_name, name.empty() ? "expected an extension name"
                                               : "unknown extension `" + std::string(name) + "`");
        }
        if (auto r = skip_ws(); !r) return r;
        if (peek() == ',') {
          ++i_;
          if (auto r = skip_ws(); !r) return r;
          if (peek() == ')') break;
        } else {
          break;
        }
      }
      for (char c : {')', ']'})
        if (auto r = expect(c); !r) return r;
    }
  }

  Result<Value> value() {
    if (auto r = skip_ws(); !r) return tl::unexpected(r.error());
    // Taken before the children are read: positions are then asked for in
    // text order, so pos_at's running count never starts over (asked after
    // them, each list or record rescanned the text from its start).
    const std::size_t start = i_;
    const Pos pos = pos_at(start);
    // Stamps the start position on a finished value; an error passes through untouched and keeps
    // its own position.
    auto placed = [pos](Result<Value> v) {
      if (v) v->set_pos(pos);
      return v;
    };
    char c = peek();
    if (i_ >= s_.size()) return fail_at(i_, "expected a value");
    switch (c) {
      case '(':
        return placed(paren(std::string()));
      case '[':
        return placed(list());
      case '{':
        return placed(map());
      case '"':
        return placed(quoted(false));
      case '\'':
        return placed(character());
      default:
        break;
    }
    if (is_digit(c) || c == '+' || c == '-' || c == '.') return placed(number());
    // Must be tested before identifiers, because r is also a valid first letter of a name. With r#
    // the next character decides: a quote or another hash means a raw string.
    if (c == 'r' && (peek(1) == '"' || (peek(1) == '#' && !is_raw_ident_char(peek(2)))))
      return placed(raw_string(false));
    if (c == 'b' && peek(1) == '"') {
      // Steps over the b so that quoted() finds the quote, and in the case below raw_string()
      // finds the r, as each expects.
      ++i_;
      return placed(quoted(true));
    }
    if (c == 'b' && peek(1) == 'r' && (peek(2) == '"' || peek(2) == '#')) {
      ++i_;
      return placed(raw_string(true));
    }
    if (!is_ident_start(c)) return fail_at(i_, "expected a value");
    // Noted before ident() drops the prefix. A raw name skips the keyword tests below, so r#true
    // is an identifier and not a bool, and r#None is not an empty option.
    const bool raw = c == 'r' && peek(1) == '#';
    std::string_view word = ident();
    if (!raw) {
      if (word == "true" || word == "false") return placed(Value::boolean(word == "true"));
      if (word.starts_with("inf") || word.starts_with("NaN")) {
        std::string_view rest = word.substr(3);
        if (rest.empty() || rest == "f32" || rest == "f64") {
          // Goes back so that number() reads the word together with its suffix: inf and inff32 are
          // floats, while infinity stays an identifier because its remainder is not a float
          // suffix.
          i_ = start;
          return placed(number());
        }
      }
      if (word == "None") {
        if (auto r = skip_ws(); !r) return tl::unexpected(r.error());
        if (peek() == '(') return fail_at(i_, "`None` takes no parentheses");
        return placed(Value::none());
      }
      if (word == "Some") {
        if (auto r = skip_ws(); !r) return tl::unexpected(r.error());
        if (peek() != '(') return fail_at(i_, "expected `(` after `Some`");
        // Some( counts as a nesting level like any other bracket, because its content is read by
        // recursion too.
        if (auto r = open(); !r) return tl::unexpected(r.error());
        auto inner = value();
        if (!inner) return inner;
        if (auto r = skip_ws(); !r) return tl::unexpected(r.error());
        // One trailing comma is allowed, but a second member then fails at the closing
        // parenthesis.
        if (peek() == ',') ++i_;
        if (auto r = expect(')'); !r) return tl::unexpected(r.error());
        --depth_;
        return placed(Value::some(std::move(*inner)));
      }
    }
    // Whitespace and comments may stand between a name and its parenthesis, so the lookahead has
    // to skip them before deciding between a named body and a bare identifier.
    if (auto r = skip_ws(); !r) return tl::unexpected(r.error());
    if (peek() == '(') return placed(paren(std::string(word)));
    return placed(Value::ident(std::string(word)));
  }

  // After `(`: a field name followed by `:` makes a struct body.
  bool struct_body_ahead() {
    std::size_t save = i_;
    bool fields = false;
    if (skip_ws() && !ident().empty() && skip_ws()) fields = peek() == ':';
    i_ = save;
    return fields;
  }

  // `(` ... `)` with an optional name before it: unit, tuple or struct.
  Result<Value> paren(std::string name) {
    if (auto r = open(); !r) return tl::unexpected(r.error());
    if (auto r = skip_ws(); !r) return tl::unexpected(r.error());
    if (peek() == ')') {
      ++i_;
      --depth_;
      // An empty pair without a name is the unit value. With a name it becomes a tuple with no
      // members, as nothing in the text says whether a tuple or a struct was meant; the typed
      // layer accepts it as either.
      return name.empty() ? Value::unit() : Value::tuple({}, std::move(name));
    }
    const bool is_struct = struct_body_ahead();
    Value out = is_struct ? Value::record(std::move(name)) : Value::tuple({}, std::move(name));
    for (;;) {
      if (auto r = skip_ws(); !r) return tl::unexpected(r.error());
      // Tested at the top of each turn, after the comma was taken, which is what allows a trailing
      // comma. In (1,,2) the second comma reaches value() and fails. The list and map loops below
      // work the same way.
      if (peek() == ')') break;
      // The choice made from the first member binds the rest: (a: 1, 2) fails at the 2 for want of
      // a field name.
      if (is_struct) {
        std::size_t at_name = i_;
        std::string_view field = ident();
        if (field.empty()) return fail_at(at_name, "expected a field name");
        if (auto r = expect(':'); !r) return tl::unexpected(r.error());
        auto v = value();
        if (!v) return v;
        out.add_field(std::string(field), std::move(*v));
      } else {
        auto v = value();
        if (!v) return v;
        out.push(std::move(*v));
      }
      if (auto r = skip_ws(); !r) return tl::unexpected(r.error());
      if (peek() == ',') {
        ++i_;
      } else if (peek() != ')') {
        return fail_at(i_, "expected `,` or `)`");
      }
    }
    ++i_;
    --depth_;
    return out;
  }

  Result<Value> list() {
    if (auto r = open(); !r) return tl::unexpected(r.error());
    Value out = Value::list();
    for (;;) {
      if (auto r = skip_ws(); !r) return tl::unexpected(r.error());
      if (peek() == ']') break;
      auto v = value();
      if (!v) return v;
      out.push(std::move(*v));
      if (auto r = skip_ws(); !r) return tl::unexpected(r.error());
      if (peek() == ',') {
        ++i_;
      } else if (peek() != ']') {
        return fail_at(i_, "expected `,` or `]`");
      }
    }
    ++i_;
    --depth_;
    return out;
  }

  Result<Value> map() {
    if (auto r = open(); !r) return tl::unexpected(r.error());
    Value out = Value::map();
    for (;;) {
      if (auto r = skip_ws(); !r) return tl::unexpected(r.error());
      if (peek() == '}') break;
      // Keys are full values, so any kind of value can be a key; checking their type is left to
      // the typed layer.
      auto k = value();
      if (!k) return k;
      if (auto r = expect(':'); !r) return tl::unexpected(r.error());
      auto v = value();
      if (!v) return v;
      out.add_entry(std::move(*k), std::move(*v));
      if (auto r = skip_ws(); !r) return tl::unexpected(r.error());
      if (peek() == ',') {
        ++i_;
      } else if (peek() != '}') {
        return fail_at(i_, "expected `,` or `}`");
      }
    }
    ++i_;
    --depth_;
    return out;
  }

  // One escape after the backslash at i_; appends its UTF-8 (or byte).
  Result<void> escape(std::string& out, bool bytes) {
    std::size_t start = i_;
    ++i_;
    char c = peek();
    ++i_;
    switch (c) {
      case '\\':
        out += '\\';
        return {};
      case '"':
        out += '"';
        return {};
      case '\'':
        out += '\'';
        return {};
      case 'n':
        out += '\n';
        return {};
      case 'r':
        out += '\r';
        return {};
      case 't':
        out += '\t';
        return {};
      case '0':
        out += '\0';
        return {};
      case 'x': {
        int hi = hex_value(peek()), lo = hex_value(peek(1));
        if (hi < 0 || lo < 0) return fail_at(start, "`\\x` needs two hexadecimal digits");
        i_ += 2;
        int v = hi * 16 + lo;
        if (!bytes && v >= 0x80) return fail_at(start, "`\\x` escape above 0x7f in a string");
        out += static_cast<char>(v);
        return {};
      }
      case 'u': {
        if (bytes) break;
        if (peek() != '{') return fail_at(start, "expected `{` after `\\u`");
        ++i_;
        char32_t v = 0;
        int digits = 0;
        // At most six digits are taken, so v cannot overflow; a seventh digit stands where the
        // closing brace must be and makes the escape malformed.
        while (hex_value(peek()) >= 0 && digits < 6) {
          v = v * 16 + static_cast<char32_t>(hex_value(peek()));
          ++i_;
          ++digits;
        }
        if (digits == 0 || peek() != '}') return fail_at(start, "malformed `\\u{...}` escape");
        ++i_;
        // Surrogates and values above the Unicode maximum have no valid UTF-8 form, so they must
        // be stopped before append_utf8.
        if (v > 0x10FFFF || (v >= 0xD800 && v <= 0xDFFF))
          return fail_at(start, "`\\u{...}` is not a Unicode scalar value");
        append_utf8(out, v);
        return {};
      }
      default:
        break;
    }
    return fail_at(start, "unknown escape");
  }

  // "..." or b"..." with i_ at the quote.
  Result<Value> quoted(bool bytes) {
    std::size_t start = i_;
    ++i_;
    std::string out;
    for (;;) {
      if (i_ >= s_.size()) return fail_at(start, "unterminated string");
      char c = s_[i_];
      if (c == '"') break;
      if (c == '\\') {
        if (auto r = escape(out, bytes); !r) return tl::unexpected(r.error());
        continue;
      }
      if (bytes && static_cast<unsigned char>(c) >= 0x80)
        return fail_at(i_, "non-ASCII character in a byte string");
      // Everything else is copied byte by byte, line breaks included. Multi-byte characters stay
      // whole because the text was checked at the start.
      out += c;
      ++i_;
    }
    ++i_;
    return bytes ? Value::bytes(std::move(out)) : Value::str(std::move(out));
  }

  // r"...", r#"..."#, ... (and br...) with i_ at the r.
  Result<Value> raw_string(bool bytes) {
    std::size_t start = i_;
    ++i_;
    std::size_t hashes = 0;
    while (peek() == '#') {
      ++hashes;
      ++i_;
    }
    if (peek() != '"') return fail_at(start, "expected `\"` in a raw string");
    ++i_;
    // The end is the first quote followed by as many hashes as the opening had. In r#"a"b"# the
    // inner quote has no hash after it, so the content is a"b. Backslashes have no special meaning
    // here.
    std::string close = "\"" + std::string(hashes, '#');
    std::size_t end = s_.find(close, i_);
    if (end == std::string_view::npos) return fail_at(start, "unterminated raw string");
    std::string content(s_.substr(i_, end - i_));
    i_ = end + close.size();
    return bytes ? Value::bytes(std::move(content)) : Value::str(std::move(content));
  }

  Result<Value> character() {
    std::size_t start = i_;
    ++i_;
    char32_t c;
    if (peek() == '\\') {
      // The escape is written as UTF-8 into a buffer and decoded back, so chars and strings share
      // one set of escape rules.
      std::string buf;
      if (auto r = escape(buf, false); !r) return tl::unexpected(r.error());
      decode_utf8(buf, 0, c);
    } else if (i_ < s_.size() && peek() != '\'') {
      i_ += decode_utf8(s_, i_, c);
    } else {
      return fail_at(start, "empty or unterminated char");
    }
    if (peek() != '\'' || i_ >= s_.size()) return fail_at(start, "expected `'` to close the char");
    ++i_;
    return Value::character(c);
  }

  // Digits of `base` with `_` separators after the first digit.
  std::string digit_run(int base) {
    std::string out;
    auto ok = [&](char c) {
      int v = hex_value(c);
      return v >= 0 && v < base;
    };
    if (!ok(peek())) return out;
    while (i_ < s_.size() && (ok(s_[i_]) || s_[i_] == '_')) {
      if (s_[i_] != '_') out += s_[i_];
      ++i_;
    }
    return out;
  }

  Result<Value> number() {
    const std::size_t start = i_;
    bool neg = false;
    // The sign is kept apart from the digits: from_chars accepts no leading plus, and integers are
    // stored as a sign and a magnitude.
    if (peek() == '+' || peek() == '-') {
      neg = peek() == '-';
      ++i_;
    }
    std::string digits;  // float text without sign and underscores
    bool is_float = false;
    bool special = false;
    int base = 10;
    if (at("inf") || at("NaN")) {
      digits = std::string(s_.substr(i_, 3));
      i_ += 3;
      is_float = special = true;
    } else if (peek() == '0' && (peek(1) == 'x' || peek(1) == 'o' || peek(1) == 'b')) {
      base = peek(1) == 'x' ? 16 : peek(1) == 'o' ? 8 : 2;
      i_ += 2;
      digits = digit_run(base);
      if (digits.empty()) return fail_at(start, "expected digits after the base prefix");
    } else {
      digits = digit_run(10);
      // Digits may be missing on one side of the point but not on both: 5. and .5 are floats, a
      // lone point is an error.
      if (peek() == '.' && (!digits.empty() || is_digit(peek(1)))) {
        ++i_;
        is_float = true;
        digits += '.';
        digits += digit_run(10);
      }
      if (digits.empty()) return fail_at(start, "expected a number");
      if (peek() == 'e' || peek() == 'E') {
        ++i_;
        is_float = true;
        digits += 'e';
        if (peek() == '+' || peek() == '-') digits += s_[i_++];
        std::string exp = digit_run(10);
        if (exp.empty()) return fail_at(start, "expected digits in the exponent");
        digits += exp;
      }
    }
    // Type suffix.
    int int_bits = 0;
    bool int_signed = false;
    // In hexadecimal the letter f is a digit, so 0x1f32 has already been read as the integer 7986
    // and no suffix is left to find here.
    if (at("f32") || at("f64")) {
      if (base != 10) return fail_at(start, "a float suffix on a non-decimal integer");
      i_ += 3;
      is_float = true;
    } else if (!special && (peek() == 'i' || peek() == 'u')) {
      int_signed = peek() == 'i';
      // The list order is free, as no suffix is the beginning of another. For u80 the u8 matches
      // and the leftover 0 is caught by the identifier check below.
      for (int bits : {128, 16, 32, 64, 8}) {
        std::string suffix = std::string(1, peek()) + std::to_string(bits);
        if (at(suffix)) {
          int_bits = bits;
          i_ += suffix.size();
          break;
        }
      }
      if (int_bits == 0) return fail_at(start, "unknown number suffix");
      if (is_float) return fail_at(start, "an integer suffix on a float");
    }
    if (is_ident_char(peek())) return fail_at(start, "malformed number");

    if (is_float) {
      // Both widths are parsed from the text itself, since narrowing the double could round a
      // second time. They can also differ in kind: 1e39 is finite as a double but infinite as a
      // float.
      double d;
      float f;
      if (digits == "inf") {
        d = std::numeric_limits<double>::infinity();
        f = std::numeric_limits<float>::infinity();
      } else if (digits == "NaN") {
        d = std::numeric_limits<double>::quiet_NaN();
        f = std::numeric_limits<float>::quiet_NaN();
      } else {
        d = parse_float_digits<double>(digits);
        f = parse_float_digits<float>(digits);
      }
      if (neg) {
        d = -d;
        f = -f;
      }
      return float_literal(d, f);
    }
    u128 mag = 0;
    const u128 kMax = ~u128{0};
    for (char c : digits) {
      auto dv = static_cast<u128>(hex_value(c));
      // Tests before multiplying whether mag * base + dv would pass the maximum, because an
      // unsigned overflow would wrap without notice.
      if (mag > (kMax - dv) / static_cast<u128>(base))
        return fail_at(start, "integer does not fit in 128 bits");
      mag = mag * static_cast<u128>(base) + dv;
    }
    if (int_bits != 0) {
      // Shifting a 128-bit number by 128 is undefined, hence the separate case.
      u128 limit = int_bits == 128 ? kMax : (u128{1} << int_bits) - 1;
      // The signed range reaches one further below zero: for i8 the limit 255 halves to 127, and a
      // minus sign makes it 128, so -128i8 is accepted and 128i8 is not. An unsigned suffix takes
      // a minus sign only on zero.
      if (int_signed) limit = (limit >> 1) + (neg ? 1 : 0);
      if (mag > limit || (!int_signed && neg && mag != 0))
        return fail_at(start, "integer out of range for its suffix");
    }
    // Without a suffix only the 128-bit magnitude was checked; narrower ranges are enforced when
    // the typed layer asks for a width.
    return Value::integer(neg, mag);
  }
};

}  // namespace

Result<Document> parse(std::string_view text) {
  return Parser(text).run();
}

}  // namespace velmora::ron
