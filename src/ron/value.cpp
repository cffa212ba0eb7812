/*
 * Builds the tagged value tree and converts its numbers. Each factory starts from a default Unit
 * value, then sets kind_ and the members that kind uses; flag_, text_ and items_ mean different
 * things per kind, so they can be read only in the light of kind_. Integers pass through integer()
 * and floats through float_literal(). The builders append to a value whose kind already matches,
 * and the chaining forms forward to them.
 */
#include "ron/value.hpp"

#include <cassert>
#include <limits>

namespace velmora::ron {

std::string_view kind_name(Kind kind) {
  switch (kind) {
    case Kind::Unit:
      return "unit";
    case Kind::Bool:
      return "bool";
    case Kind::Int:
      return "integer";
    case Kind::Float:
      return "float";
    case Kind::Char:
      return "char";
    case Kind::Str:
      return "string";
    case Kind::Bytes:
      return "byte string";
    case Kind::Option:
      return "option";
    case Kind::List:
      return "list";
    case Kind::Map:
      return "map";
    case Kind::Tuple:
      return "tuple";
    case Kind::Struct:
      return "struct";
    case Kind::Ident:
      return "identifier";
  }
  // Reached only by a Kind outside the enumerators; without a default label, compilers can warn
  // when a new kind lacks a case.
  return "value";
}

Value Value::boolean(bool b) {
  Value v;
  v.kind_ = Kind::Bool;
  v.flag_ = b;
  return v;
}

Value Value::u64(std::uint64_t x) {
  return integer(false, x);
}

Value Value::i64(std::int64_t x) {
  // Magnitude of INT64_MIN is computed in unsigned arithmetic.
  std::uint64_t mag = x < 0 ? 0 - static_cast<std::uint64_t>(x) : static_cast<std::uint64_t>(x);
  return integer(x < 0, mag);
}

Value Value::integer(bool negative, unsigned __int128 magnitude) {
  Value v;
  v.kind_ = Kind::Int;
  // Zero drops its sign, so -0 is stored as plain 0 and to_u64() accepts it.
  v.flag_ = negative && magnitude != 0;
  v.mag_ = magnitude;
  return v;
}

Value Value::f64(double x) {
  return float_literal(x, static_cast<float>(x));
}

Value Value::f32(float x) {
  Value v = float_literal(static_cast<double>(x), x);
  // Makes written_as_f32() true, so the writer picks the 32-bit form; the widening to double above
  // is exact.
  v.flag_ = true;
  return v;
}

Value float_literal(double f64, float f32) {
  Value v;
  v.kind_ = Kind::Float;
  v.f64_ = f64;
  v.f32_ = f32;
  return v;
}

Value Value::character(char32_t c) {
  Value v;
  v.kind_ = Kind::Char;
  v.ch_ = c;
  return v;
}

Value Value::str(std::string s) {
  Value v;
  v.kind_ = Kind::Str;
  v.text_ = std::move(s);
  return v;
}

Value Value::bytes(std::string b) {
  Value v;
  v.kind_ = Kind::Bytes;
  v.text_ = std::move(b);
  return v;
}

Value Value::none() {
  Value v;
  v.kind_ = Kind::Option;
  // flag_ stays false and items_ empty, which marks None; some_value() needs is_some() to hold
  // first.
  return v;
}

Value Value::some(Value inner) {
  Value v;
  v.kind_ = Kind::Option;
  v.flag_ = true;
  v.items_.push_back(std::move(inner));
  return v;
}

Value Value::list(std::vector<Value> items) {
  Value v;
  v.kind_ = Kind::List;
  v.items_ = std::move(items);
  return v;
}

Value Value::map() {
  Value v;
  v.kind_ = Kind::Map;
  return v;
}

Value Value::tuple(std::vector<Value> items, std::string name) {
  Value v;
  v.kind_ = Kind::Tuple;
  v.items_ = std::move(items);
  v.text_ = std::move(name);
  return v;
}

Value Value::record(std::string name) {
  Value v;
  v.kind_ = Kind::Struct;
  v.text_ = std::move(name);
  return v;
}

Value Value::ident(std::string name) {
  Value v;
  v.kind_ = Kind::Ident;
  v.text_ = std::move(name);
  return v;
}

Value Value::newtype_variant(std::string name, Value inner) {
  std::vector<Value> items;
  items.push_back(std::move(inner));
  return tuple(std::move(items), std::move(name));
}

void Value::add_field(std::string name, Value v) {
  assert(kind_ == Kind::Struct);
  // Records have two fields or more: none regrows (moving its first) at the second.
  if (fields_.empty()) fields_.reserve(2);
  fields_.push_back(Field{std::move(name), std::move(v)});
}

void Value::push(Value v) {
  assert(kind_ == Kind::List || kind_ == Kind::Tuple);
  items_.push_back(std::move(v));
}

void Value::add_entry(Value key, Value v) {
  assert(kind_ == Kind::Map);
  // Keys are not compared with earlier ones, so duplicates stay, in insertion order.
  entries_.push_back(MapEntry{std::move(key), std::move(v)});
}

Value&& Value::field(std::string name, Value v) && {
  add_field(std::move(name), std::move(v));
  // Refers to the object it was called on, so a chain on a temporary must be moved into a Value
  // within the same full expression.
  return std::move(*this);
}

Value&& Value::item(Value v) && {
  push(std::move(v));
  return std::move(*this);
}

Value&& Value::entry(Value key, Value v) && {
  add_entry(std::move(key), std::move(v));
  return std::move(*this);
}

std::optional<std::uint64_t> Value::to_u64() const {
  if (kind_ != Kind::Int || flag_ || mag_ > std::numeric_limits<std::uint64_t>::max())
    return std::nullopt;
  return static_cast<std::uint64_t>(mag_);
}

std::optional<std::int64_t> Value::to_i64() const {
  if (kind_ != Kind::Int) return std::nullopt;
  constexpr auto kMax = static_cast<unsigned __int128>(std::numeric_limits<std::int64_t>::max());
  if (!flag_) {
    if (mag_ > kMax) return std::nullopt;
    return static_cast<std::int64_t>(mag_);
  }
  // The negative side reaches one further, to 2^63; kMax is 128 bits wide, so the addition cannot
  // overflow.
  if (mag_ > kMax + 1) return std::nullopt;
  // Negating unsigned avoids signed overflow: magnitude 5 becomes 2^64 - 5, which converts to -5,
  // and 2^63 becomes INT64_MIN.
  return static_cast<std::int64_t>(0 - static_cast<std::uint64_t>(mag_));
}

double Value::as_f64() const {
  if (kind_ == Kind::Int) {
    double d = static_cast<double>(mag_);
    return flag_ ? -d : d;
  }
  return f64_;
}

float Value::as_f32() const {
  if (kind_ == Kind::Int) {
    // Converted straight from the magnitude, not through as_f64(): 2^60 + 2^36 + 1 rounds up to
    // 2^60 + 2^37, whereas a double would first lose the 1 and the tie would then fall to 2^60.
    float f = static_cast<float>(mag_);
    return flag_ ? -f : f;
  }
  return f32_;
}

}  // namespace velmora::ron
