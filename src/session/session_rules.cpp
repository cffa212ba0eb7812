// Column references and the saved sort, filter, group and wrap rules.

#include <array>
#include <string_view>

#include "core/unicode.hpp"
#include "session/session_codec.hpp"

namespace velmora::session::codec {

namespace {

using ron::Value;

// As in every field table here, a name's position is the number its reader passes to req: "name"
// is 0 and "ordinal" is 1. Moving a name without its call would read one field's value into
// another member.
constexpr std::array<std::string_view, 2> kColRefFields = {"name", "ordinal"};
constexpr std::array<std::string_view, 3> kSortFields = {"col", "dir", "enabled"};
constexpr std::array<std::string_view, 4> kFilterFields = {"col", "op", "value", "enabled"};
constexpr std::array<std::string_view, 2> kGroupFields = {"col", "enabled"};
constexpr std::array<std::string_view, 2> kWrapFields = {"col", "on"};

constexpr std::array<std::string_view, 2> kSortDirs = {"Asc", "Desc"};
// The only link between the saved operator names and SessionFilterOp, in both directions, so the
// order has to follow the enum's and a new operator needs its name at the matching place.
constexpr std::array<std::string_view, 13> kFilterOps = {
    "Eq",       "NotEq",       "Lt",         "Lte",      "Gt",     "Gte",      "Between",
    "Contains", "NotContains", "StartsWith", "EndsWith", "IsNull", "IsNotNull"};
// read_filter_operand switches on the position in this table, while filter_operand_value switches
// on the variant's own index and spells the names out. The two agree because both run number,
// text, range, nothing.
constexpr std::array<std::string_view, 4> kFilterValues = {"Num", "Str", "Range", "None"};

Value filter_operand_value(const SessionFilterValue& fv) {
  switch (fv.v.index()) {
    case 0:
      return Value::newtype_variant("Num", Value::f64(std::get<0>(fv.v)));
    case 1:
      return Value::newtype_variant("Str", text_value(std::get<1>(fv.v)));
    case 2: {
      const SessionRange& r = std::get<2>(fv.v);
      return Value::tuple_variant("Range", {Value::f64(r.first), Value::f64(r.second)});
    }
    default:
      return Value::unit_variant("None");
  }
}

// Each case asks for the shape its name was written with: one wrapped value for Num and Str, two
// for Range, none for None. Range(1.5, 4.0) has index 2, gives two items and becomes
// SessionRange{1.5, 4.0}, the lower position first. The first part that fails ends the read with
// its error.
Result<SessionFilterValue> read_filter_operand(const ron::In& in) {
  auto var = in.variant(kFilterValues);
  if (!var) return tl::unexpected(var.error());
  SessionFilterValue out;
  switch (var->index()) {
    case 0: {
      auto body = var->newtype();
      if (!body) return tl::unexpected(body.error());
      auto x = body->f64();
      if (!x) return tl::unexpected(x.error());
      out.v = *x;
      break;
    }
    case 1: {
      auto body = var->newtype();
      if (!body) return tl::unexpected(body.error());
      auto s = read_text_value(*body);
      if (!s) return tl::unexpected(s.error());
      out.v = std::move(*s);
      break;
    }
    case 2: {
      auto items = var->tuple(2);
      if (!items) return tl::unexpected(items.error());
      auto a = (*items)[0].f64();
      if (!a) return tl::unexpected(a.error());
      auto b = (*items)[1].f64();
      if (!b) return tl::unexpected(b.error());
      out.v = SessionRange{*a, *b};
      break;
    }
    default:
      // Called for its error alone, as None has no data to take.
      if (auto u = var->unit(); !u) return tl::unexpected(u.error());
      out.v = std::monostate{};
      break;
  }
  return out;
}

}  // namespace

// A text consisting of the single byte 0xFF, for instance, is not valid UTF-8 and goes out as a
// byte string.
Value text_value(const std::string& text) {
  return is_valid_utf8(text) ? Value::str(text) : Value::bytes(text);
}

// Byte strings are returned as they are, with no UTF-8 check, so callers must be ready for any
// bytes. One that happens to be valid UTF-8 is accepted too, although text_value would have
// written it as a string.
Result<std::string> read_text_value(const ron::In& in) {
  if (in.value().is(ron::Kind::Bytes)) return in.value().text();
  return in.str();
}

Value col_ref_value(const ColRef& c) {
  return Value::record().field("name", text_value(c.name)).field("ordinal", Value::u64(c.ordinal));
}

// The name goes through read_text_value because a column name may have been saved as bytes; the
// plain string reader would not match what col_ref_value writes. Both fields are required, and
// every rule below depends on this reader for its column.
Result<ColRef> read_col_ref(const ron::In& in) {
  auto f = in.record("ColRef", kColRefFields);
  if (!f) return tl::unexpected(f.error());
  ColRef c;
  f->req(0, c.name, read_text_value);
  f->req(1, c.ordinal, ron::read_u64);
  if (auto d = f->done(); !d) return tl::unexpected(d.error());
  return c;
}

Value sort_value(const SessionSort& s) {
  return Value::record()
      .field("col", col_ref_value(s.col))
      .field("dir", ron::enum_ident(s.dir, kSortDirs))
      .field("enabled", Value::boolean(s.enabled));
}

// All three fields are required. Errors from the nested column reference and from the direction
// name surface at done(), so s is returned only when everything was read.
Result<SessionSort> read_sort(const ron::In& in) {
  auto f = in.record("SessionSort", kSortFields);
  if (!f) return tl::unexpected(f.error());
  SessionSort s;
  f->req(0, s.col, read_col_ref);
  f->req(1, s.dir, ron::enum_of<SessionSortDir>(kSortDirs));
  f->req(2, s.enabled, ron::read_bool);
  if (auto d = f->done(); !d) return tl::unexpected(d.error());
  return s;
}

Value filter_value(const SessionFilter& x) {
  return Value::record()
      .field("col", col_ref_value(x.col))
      .field("op", ron::enum_ident(x.op, kFilterOps))
      .field("value", filter_operand_value(x.value))
      .field("enabled", Value::boolean(x.enabled));
}

// The operator and the operand are read independently of each other, and the disabled state is
// kept with them, so a filter that is switched off is saved in full.
Result<SessionFilter> read_filter(const ron::In& in) {
  auto f = in.record("SessionFilter", kFilterFields);
  if (!f) return tl::unexpected(f.error());
  SessionFilter x;
  f->req(0, x.col, read_col_ref);
  f->req(1, x.op, ron::enum_of<SessionFilterOp>(kFilterOps));
  f->req(2, x.value, read_filter_operand);
  f->req(3, x.enabled, ron::read_bool);
  if (auto d = f->done(); !d) return tl::unexpected(d.error());
  return x;
}

Value group_value(const SessionGroup& g) {
  return Value::record()
      .field("col", col_ref_value(g.col))
      .field("enabled", Value::boolean(g.enabled));
}

Result<SessionGroup> read_group(const ron::In& in) {
  auto f = in.record("SessionGroup", kGroupFields);
  if (!f) return tl::unexpected(f.error());
  SessionGroup g;
  f->req(0, g.col, read_col_ref);
  f->req(1, g.enabled, ron::read_bool);
  if (auto d = f->done(); !d) return tl::unexpected(d.error());
  return g;
}

Value wrap_value(const SessionWrap& w) {
  return Value::record().field("col", col_ref_value(w.col)).field("on", Value::boolean(w.on));
}

// The flag is stored explicitly, so a column listed with false is a different record from a column
// that is not listed.
Result<SessionWrap> read_wrap(const ron::In& in) {
  auto f = in.record("SessionWrap", kWrapFields);
  if (!f) return tl::unexpected(f.error());
  SessionWrap w;
  f->req(0, w.col, read_col_ref);
  f->req(1, w.on, ron::read_bool);
  if (auto d = f->done(); !d) return tl::unexpected(d.error());
  return w;
}

}  // namespace velmora::session::codec
