#pragma once
// Typed reading and writing of records on top of the value tree.
//
// Reading: wrap the parsed root in an `In`, then ask each value for what the
// field holds. Records are read through `Fields`, which matches names byte for
// byte, rejects a known field given twice, skips unknown ones and reports
// missing required fields:
//
//   constexpr std::array<std::string_view, 2> kColRef = {"name", "ordinal"};
//   Result<ColRef> read_col_ref(const ron::In& in) {
//     auto f = in.record("ColRef", kColRef);
//     if (!f) return tl::unexpected(f.error());
//     ColRef c;
//     f->req(0, c.name, ron::read_str);
//     f->req(1, c.ordinal, ron::read_u64);
//     if (auto done = f->done(); !done) return tl::unexpected(done.error());
//     return c;
//   }
//
// Writing: build the value with Value::record().field(...) in declaration
// order and hand it to ron::write.
//
// Lifetimes: an In points into its Document; Fields and Variant also keep the
// record name and name table they were given, so pass names that outlive
// them (string literals, constexpr arrays).

#include <array>
#include <cstddef>
#include <cstdint>
#include <iterator>
#include <limits>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

#include "core/result.hpp"
#include "ron/parse.hpp"
#include "ron/value.hpp"

namespace velmora::ron {

class Fields;
class Variant;

using Names = std::span<const std::string_view>;

// A value being read, together with the extensions of its document (which
// must outlive it).
class In {
 public:
  In(const Value& v, const Extensions& ext) : v_(&v), ext_(&ext) {}

  const Value& value() const { return *v_; }
  const Extensions& ext() const { return *ext_; }
  In at(const Value& child) const { return In(child, *ext_); }

  // An error located at this value: "line L, column C: message".
  Error error(std::string_view message) const;
  tl::unexpected<Error> fail(std::string_view message) const {
    return tl::unexpected<Error>(error(message));
  }

  Result<bool> boolean() const;
  // An integer literal (never a float) between 0 and `max`; "-0" is 0.
  Result<std::uint64_t> u64(std::uint64_t max = std::numeric_limits<std::uint64_t>::max()) const;
  template <class T>
  Result<T> uint() const {
    auto r = u64(std::numeric_limits<T>::max());
    if (!r) return tl::unexpected(r.error());
    return static_cast<T>(*r);
  }
  Result<std::int64_t> i64() const;
  // A float literal or an integer literal, read at the width asked for.
  Result<double> f64() const;
  Result<float> f32() const;
  // A quoted or raw string.
  Result<std::string> str() const;

  // An unnamed tuple of exactly `n` members.
  Result<std::vector<In>> tuple(std::size_t n) const;
  Result<std::vector<In>> list() const;
  Result<std::vector<std::pair<In, In>>> map() const;
  // None, Some(x) or, when the text enables implicit Some, x itself.
  Result<std::optional<In>> option() const;

  // A bare identifier among `names`; returns its position.
  Result<std::size_t> unit_variant(Names names) const;
  // An enum value of any shape whose name is among `names`.
  Result<Variant> variant(Names names) const;
  // A record: an optional name that must equal `name` (required when the
  // text enables explicit struct names), then the fields in any order.
  Result<Fields> record(std::string_view name, Names fields) const;

 private:
  friend class Variant;
  const Value* v_;
  const Extensions* ext_;
  // The body of `Name(a: 1)` read as the record a newtype variant holds.
  bool bare_record_ = false;
};

// The fields of one record by position in its name table.
class Fields {
 public:
  Fields(In self, std::string_view record, Names names)
      : self_(self), record_(record), names_(names), vals_(names.size()) {}

  const std::optional<In>& get(std::size_t i) const { return vals_[i]; }
  bool has(std::size_t i) const { return vals_[i].has_value(); }
  Error missing(std::size_t i) const;

  // Reads field `i` with `read` (a callable In -> Result<T>) into `out`.
  // req: a missing field is an error. opt: `out` keeps its value when the
  // field is missing. After the first error the calls do nothing.
  template <class T, class F>
  void req(std::size_t i, T& out, F&& read) {
    if (error_) return;
    if (!vals_[i]) {
      error_ = missing(i);
      return;
    }
    take(read(*vals_[i]), out);
  }
  template <class T, class F>
  void opt(std::size_t i, T& out, F&& read) {
    if (error_ || !vals_[i]) return;
    take(read(*vals_[i]), out);
  }
  // The first error of req/opt, if any.
  Result<void> done() const {
    if (error_) return tl::unexpected<Error>(*error_);
    return {};
  }

 private:
  friend class In;
  template <class R, class T>
  void take(R&& r, T& out) {
    if (!r)
      error_ = std::move(r.error());
    else
      out = std::move(*r);
  }

  In self_;
  std::string_view record_;
  Names names_;
  std::vector<std::optional<In>> vals_;
  std::optional<Error> error_;
};

// An enum value whose variant name has been matched; its shape is checked by
// the accessor the caller picks.
class Variant {
 public:
  Variant(In in, std::size_t index, std::string_view name) : in_(in), index_(index), name_(name) {}

  std::size_t index() const { return index_; }
  std::string_view name() const { return name_; }
  const In& in() const { return in_; }

  // `Name` alone; `Name()` is an error.
  Result<void> unit() const;
  // `Name(x)` with exactly one member. When the text enables unwrapped
  // variant newtypes, `Name(a: 1)` yields its body as the record x.
  Result<In> newtype() const;
  // `Name(a, b)` with exactly `n` members.
  Result<std::vector<In>> tuple(std::size_t n) const;
  // `Name(field: value, ...)`; `Name()` has no fields.
  Result<Fields> fields(Names names) const;

 private:
  In in_;
  std::size_t index_;
  std::string_view name_;
};

// Readers for Fields::req/opt and the combinators below.
inline constexpr auto read_bool = [](const In& in) { return in.boolean(); };
inline constexpr auto read_u64 = [](const In& in) { return in.u64(); };
inline constexpr auto read_i64 = [](const In& in) { return in.i64(); };
inline constexpr auto read_f64 = [](const In& in) { return in.f64(); };
inline constexpr auto read_f32 = [](const In& in) { return in.f32(); };
inline constexpr auto read_str = [](const In& in) { return in.str(); };
template <class T>
inline constexpr auto read_uint = [](const In& in) { return in.uint<T>(); };

template <class F>
using read_result_t = typename std::invoke_result_t<const std::decay_t<F>&, const In&>::value_type;

// A list whose elements `read` reads.
template <class F>
auto list_of(F read) {
  return [read](const In& in) -> Result<std::vector<read_result_t<F>>> {
    auto items = in.list();
    if (!items) return tl::unexpected(items.error());
    std::vector<read_result_t<F>> out;
    out.reserve(items->size());
    for (const In& item : *items) {
      auto r = read(item);
      if (!r) return tl::unexpected(r.error());
      out.push_back(std::move(*r));
    }
    return out;
  };
}

// An Option whose value `read` reads.
template <class F>
auto option_of(F read) {
  return [read](const In& in) -> Result<std::optional<read_result_t<F>>> {
    auto o = in.option();
    if (!o) return tl::unexpected(o.error());
    if (!*o) return std::optional<read_result_t<F>>();
    auto r = read(**o);
    if (!r) return tl::unexpected(r.error());
    return std::optional<read_result_t<F>>(std::move(*r));
  };
}

// A unit-variant enum whose variant names, in code order, are `names`.
template <class E, std::size_t N>
auto enum_of(const std::array<std::string_view, N>& names) {
  return [names](const In& in) -> Result<E> {
    auto i = in.unit_variant(names);
    if (!i) return tl::unexpected(i.error());
    return static_cast<E>(*i);
  };
}

// Parses `text` and reads its single value with `read`.
template <class F>
auto read_text(std::string_view text, F&& read) -> Result<read_result_t<F>> {
  auto doc = parse(text);
  if (!doc) return tl::unexpected(doc.error());
  return read(In(doc->root, doc->ext));
}

// Writing helpers.
template <class E, std::size_t N>
Value enum_ident(E e, const std::array<std::string_view, N>& names) {
  return Value::ident(std::string(names[static_cast<std::size_t>(e)]));
}

template <class C, class F>
Value list_from(const C& items, F&& make) {
  std::vector<Value> out;
  out.reserve(std::size(items));  // a wide table's column order has an entry per column
  for (const auto& item : items)
    out.push_back(make(item));
  return Value::list(std::move(out));
}

template <class T, class F>
Value option_from(const std::optional<T>& v, F&& make) {
  return v ? Value::some(make(*v)) : Value::none();
}

}  // namespace velmora::ron
