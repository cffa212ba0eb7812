#pragma once
// The RON value model: what the reader produces and the writer consumes.
// Values are plain trees that own their children; records keep their fields
// in the order they were read or added (duplicates included, so that typed
// readers can reject them).

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace velmora::ron {

// Where a value starts in the text it was read from; 1-based, 0 when the
// value was built in memory.
struct Pos {
  std::uint32_t line = 0;
  std::uint32_t column = 0;  // counted in Unicode scalar values
};

enum class Kind : std::uint8_t {
  Unit,    // ()
  Bool,    // true, false
  Int,     // an integer literal: sign and a magnitude of up to 128 bits
  Float,   // a float literal, inf or NaN
  Char,    // 'c'
  Str,     // "text" or r#"text"#
  Bytes,   // b"bytes"
  Option,  // None or Some(x)
  List,    // [a, b]
  Map,     // {k: v}
  Tuple,   // (a, b) or Name(a, b); a newtype variant is a named tuple of one
  Struct,  // (a: 1) or Name(a: 1): a record or a struct variant
  Ident,   // a bare identifier: a unit variant or a unit struct
};

std::string_view kind_name(Kind kind);

struct Field;
struct MapEntry;

class Value {
 public:
  // Declared here and defaulted below, once Field and MapEntry are complete:
  // the members' vectors cannot be destroyed or copied before that.
  Value();  // ()
  ~Value();
  Value(const Value&);
  Value(Value&&) noexcept;
  Value& operator=(const Value&);
  Value& operator=(Value&&) noexcept;

  static Value unit() { return Value(); }
  static Value boolean(bool b);
  static Value u64(std::uint64_t v);
  static Value i64(std::int64_t v);
  static Value integer(bool negative, unsigned __int128 magnitude);
  static Value f64(double v);
  // Written as a 32-bit float: the shortest text that reads back as this float.
  static Value f32(float v);
  static Value character(char32_t c);
  static Value str(std::string s);
  static Value bytes(std::string b);
  static Value none();
  static Value some(Value v);
  static Value list(std::vector<Value> items = {});
  static Value map();
  static Value tuple(std::vector<Value> items, std::string name = {});
  // An empty record; add fields with field()/add_field(). A name makes it a
  // named struct or a struct variant.
  static Value record(std::string name = {});
  static Value ident(std::string name);

  // Enum variants by shape.
  static Value unit_variant(std::string name) { return ident(std::move(name)); }
  static Value newtype_variant(std::string name, Value v);
  static Value tuple_variant(std::string name, std::vector<Value> items) {
    return tuple(std::move(items), std::move(name));
  }
  static Value struct_variant(std::string name) { return record(std::move(name)); }

  // Builders. The && forms chain on temporaries:
  //   Value::record().field("name", Value::str(n)).field("ordinal", Value::u64(o))
  void add_field(std::string name, Value v);
  void push(Value v);
  void add_entry(Value key, Value v);
  Value&& field(std::string name, Value v) &&;
  Value&& item(Value v) &&;
  Value&& entry(Value key, Value v) &&;

  Kind kind() const { return kind_; }
  bool is(Kind k) const { return kind_ == k; }
  Pos pos() const { return pos_; }
  void set_pos(Pos p) { pos_ = p; }

  // Bool value.
  bool as_bool() const { return flag_; }
  // Int: sign and magnitude, and the conversions that fit (-0 fits unsigned).
  bool negative() const { return flag_; }
  unsigned __int128 magnitude() const { return mag_; }
  std::optional<std::uint64_t> to_u64() const;
  std::optional<std::int64_t> to_i64() const;
  // Float (or Int, converted with one rounding): the literal read directly
  // as each width, so a 32-bit field never suffers double rounding.
  double as_f64() const;
  float as_f32() const;
  bool written_as_f32() const { return kind_ == Kind::Float && flag_; }
  char32_t as_char() const { return ch_; }
  // Str and Bytes content.
  const std::string& text() const { return text_; }
  // Ident name; Tuple and Struct name (empty when unnamed).
  const std::string& name() const { return text_; }
  bool is_some() const { return kind_ == Kind::Option && flag_; }
  const Value& some_value() const { return items_.front(); }
  // List, Tuple and Some items.
  const std::vector<Value>& items() const { return items_; }
  const std::vector<Field>& fields() const { return fields_; }
  const std::vector<MapEntry>& entries() const { return entries_; }

 private:
  Kind kind_ = Kind::Unit;
  // Bool: the value; Int: negative; Float: written as f32; Option: is Some.
  bool flag_ = false;
  Pos pos_;
  char32_t ch_ = 0;
  float f32_ = 0;
  double f64_ = 0;
  unsigned __int128 mag_ = 0;
  std::string text_;
  std::vector<Value> items_;
  std::vector<Field> fields_;
  std::vector<MapEntry> entries_;

  friend Value float_literal(double f64, float f32);
};

struct Field {
  std::string name;
  Value value;
};

struct MapEntry {
  Value key;
  Value value;
};

inline Value::Value() = default;
inline Value::~Value() = default;
inline Value::Value(const Value&) = default;
inline Value::Value(Value&&) noexcept = default;
inline Value& Value::operator=(const Value&) = default;
inline Value& Value::operator=(Value&&) noexcept = default;

// A float read from text: both widths parsed directly from the literal.
Value float_literal(double f64, float f32);

}  // namespace velmora::ron
