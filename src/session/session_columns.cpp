// The saved per-column settings: heat maps, width overrides, aggregate
// choices and type overrides.

#include <array>
#include <cstring>
#include <string_view>

#include "session/agg_fn_list.hpp"
#include "session/session_codec.hpp"

namespace velmora::session {

namespace {

// Compares the stored bytes instead of using ==, so a NaN equals a NaN with the same bits, while
// 0.0 and -0.0 differ. With == a setting holding a NaN would never equal its own copy.
bool same_bits(double a, double b) {
  return std::memcmp(&a, &b, sizeof a) == 0;
}

// One side empty is a difference and both empty is a match. Checking has_value() first is what
// lets the last line dereference b after testing only a.
bool same_bits(const std::optional<double>& a, const std::optional<double>& b) {
  if (a.has_value() != b.has_value()) return false;
  return !a || same_bits(*a, *b);
}

}  // namespace

// The alternatives must match before anything is fetched, since std::get throws when asked for an
// alternative the variant does not hold. Numbers go by bits, so a range with a NaN end still
// equals its copy. The default case covers the operand that carries no data, where equal indexes
// already settle it.
bool operator==(const SessionFilterValue& a, const SessionFilterValue& b) {
  if (a.v.index() != b.v.index()) return false;
  switch (a.v.index()) {
    case 0:
      return same_bits(std::get<0>(a.v), std::get<0>(b.v));
    case 1:
      return std::get<1>(a.v) == std::get<1>(b.v);
    case 2:
      return same_bits(std::get<2>(a.v).first, std::get<2>(b.v).first) &&
             same_bits(std::get<2>(a.v).second, std::get<2>(b.v).second);
    default:
      return true;
  }
}

// Only the three optional limits need the bitwise comparison; the other members compare with their
// own ==. A member added to SessionHeat has to be added here too, or two heat maps differing only
// in it will count as equal.
bool operator==(const SessionHeat& a, const SessionHeat& b) {
  return a.col == b.col && a.mode == b.mode && a.color == b.color && same_bits(a.min, b.min) &&
         same_bits(a.max, b.max) && same_bits(a.mid, b.mid) && a.custom_min == b.custom_min &&
         a.custom_mid == b.custom_mid && a.custom_max == b.custom_max && a.rows == b.rows;
}

// The width is compared by bits, like the doubles above. at_stat counts only for a Fit width: two
// Manual widths with at_stat 3 and 7 are equal. This agrees with col_width_value, which writes
// at_stat for Fit alone, so the value that is lost in saving cannot make a restored width look
// changed.
bool operator==(const SessionColWidth& a, const SessionColWidth& b) {
  if (!(a.col == b.col) || std::memcmp(&a.ch, &b.ch, sizeof a.ch) != 0 || a.source != b.source)
    return false;
  return a.source != SessionWidthSource::Fit || a.at_stat == b.at_stat;
}

namespace codec {

namespace {

using ron::Value;

// A name's position is the number that read_heat passes to req and opt ("col" is 0, "rows" is 9),
// so inserting or moving a name means renumbering those calls. The same holds for the other field
// tables here.
constexpr std::array<std::string_view, 10> kHeatFields = {
    "col", "mode", "color", "min", "max", "mid", "custom_min", "custom_mid", "custom_max", "rows"};
// These names are the only link between the text and the enumerators, for writing and reading
// alike, so their order has to follow the enum's.
constexpr std::array<std::string_view, 3> kHeatModes = {"Linear", "Log", "Diverging"};
constexpr std::array<std::string_view, 7> kHeatColors = {"Accent", "Green",   "Orange", "Red",
                                                         "Purple", "Viridis", "Custom"};
constexpr std::array<std::string_view, 3> kWidthFields = {"col", "ch", "source"};
// read_width_source casts the position found here straight to SessionWidthSource, so "Fit" at 1
// must stay the enumerator with value 1.
constexpr std::array<std::string_view, 3> kWidthSources = {"Manual", "Fit", "Minimum"};
constexpr std::array<std::string_view, 1> kFitFields = {"at_stat"};
constexpr std::array<std::string_view, 2> kAggGroupFields = {"col", "group"};
// read_agg_group takes position 0 as the preset and anything else as the custom list; swapping the
// two would send each payload to the wrong reader.
constexpr std::array<std::string_view, 2> kAggGroupVariants = {"Preset", "Custom"};
constexpr std::array<std::string_view, 2> kColTypeFields = {"col", "kind"};
constexpr std::array<std::string_view, 2> kColTypeVariants = {"Number", "Text"};
constexpr std::array<std::string_view, 2> kNumInterpFields = {"radix", "group"};

Value rgb_value(const SessionRgb& c) {
  return Value::tuple({Value::u64(c[0]), Value::u64(c[1]), Value::u64(c[2])});
}

// The first component that does not read as an 8-bit number ends the read with its error, so a
// partly filled colour is never returned.
Result<SessionRgb> read_rgb(const ron::In& in) {
  auto items = in.tuple(3);
  if (!items) return tl::unexpected(items.error());
  SessionRgb c{};
  for (std::size_t i = 0; i < 3; ++i) {
    auto b = (*items)[i].uint<std::uint8_t>();
    if (!b) return tl::unexpected(b.error());
    c[i] = *b;
  }
  return c;
}

Result<std::pair<std::uint64_t, std::uint64_t>> read_row_range(const ron::In& in) {
  auto items = in.tuple(2);
  if (!items) return tl::unexpected(items.error());
  auto first = (*items)[0].u64();
  if (!first) return tl::unexpected(first.error());
  auto last = (*items)[1].u64();
  if (!last) return tl::unexpected(last.error());
  return std::pair{*first, *last};
}

Value opt_f64(const std::optional<double>& v) {
  return ron::option_from(v, [](double x) { return Value::f64(x); });
}

// A free function around the member call, so that it can be handed to req and to option_of as a
// reader.
Result<std::uint8_t> read_u8(const ron::In& in) {
  return in.uint<std::uint8_t>();
}

Value num_interp_value(const SessionNumInterp& n) {
  return Value::record()
      .field("radix", Value::u64(n.radix))
      .field("group", ron::option_from(n.group, [](std::uint8_t g) { return Value::u64(g); }));
}

// req and opt give no result to test at the call; a failure comes out of done(). Until done() has
// passed, n may still hold defaults and must not be used. Every record reader here follows this
// pattern.
Result<SessionNumInterp> read_num_interp(const ron::In& in) {
  auto f = in.record("SessionNumInterp", kNumInterpFields);
  if (!f) return tl::unexpected(f.error());
  SessionNumInterp n;
  f->req(0, n.radix, read_u8);
  f->opt(1, n.group, ron::option_of(read_u8));
  if (auto d = f->done(); !d) return tl::unexpected(d.error());
  return n;
}

// Both variants wrap exactly one value, so the body is unwrapped before the choice is made. A
// preset's body is a bare name looked up in agg_group_names(); a custom one's is a list of
// functions.
Result<SessionAggGroup> read_agg_group(const ron::In& in) {
  auto var = in.variant(kAggGroupVariants);
  if (!var) return tl::unexpected(var.error());
  auto body = var->newtype();
  if (!body) return tl::unexpected(body.error());
  SessionAggGroup out;
  if (var->index() == 0) {
    auto g = body->unit_variant(agg_group_names());
    if (!g) return tl::unexpected(g.error());
    // The cast holds only while agg_group_names() lists the names in the order of AggGroup's
    // values.
    out.v = static_cast<agg::AggGroup>(*g);
  } else {
    auto fns = read_agg_fn_list(*body);
    if (!fns) return tl::unexpected(fns.error());
    out.v = std::move(*fns);
  }
  return out;
}

Result<SessionColTypeOverride> read_col_type_kind(const ron::In& in) {
  auto var = in.variant(kColTypeVariants);
  if (!var) return tl::unexpected(var.error());
  if (var->index() == 1) {
    // Nothing is taken from unit(); it is called for its error, so that a Text which does not read
    // as a bare name fails the column type.
    if (auto u = var->unit(); !u) return tl::unexpected(u.error());
    return SessionColTypeText{};
  }
  auto body = var->newtype();
  if (!body) return tl::unexpected(body.error());
  auto n = read_num_interp(*body);
  if (!n) return tl::unexpected(n.error());
  return *n;
}

// Takes the width with col and ch already filled in and returns it completed. For Fit(at_stat: 7)
// the variant index is 1, which becomes Fit, and at_stat becomes 7. Manual and Minimum carry no
// data, so at_stat keeps the value it came with, which operator== ignores for them.
Result<SessionColWidth> read_width_source(const ron::In& in, SessionColWidth w) {
  auto var = in.variant(kWidthSources);
  if (!var) return tl::unexpected(var.error());
  w.source = static_cast<SessionWidthSource>(var->index());
  if (w.source != SessionWidthSource::Fit) {
    if (auto u = var->unit(); !u) return tl::unexpected(u.error());
    return w;
  }
  auto f = var->fields(kFitFields);
  if (!f) return tl::unexpected(f.error());
  f->req(0, w.at_stat, ron::read_uint<std::uint32_t>);
  if (auto d = f->done(); !d) return tl::unexpected(d.error());
  return w;
}

}  // namespace

Value heat_value(const SessionHeat& h) {
  return Value::record()
      .field("col", col_ref_value(h.col))
      .field("mode", ron::enum_ident(h.mode, kHeatModes))
      .field("color", ron::enum_ident(h.color, kHeatColors))
      .field("min", opt_f64(h.min))
      .field("max", opt_f64(h.max))
      .field("mid", opt_f64(h.mid))
      .field("custom_min", rgb_value(h.custom_min))
      .field("custom_mid", rgb_value(h.custom_mid))
      .field("custom_max", rgb_value(h.custom_max))
      .field("rows", ron::option_from(h.rows, [](const auto& r) {
               return Value::tuple({Value::u64(r.first), Value::u64(r.second)});
             }));
}

// The limits and the row range may be missing and then stay as SessionHeat initialises them. The
// mode, the colour and the three custom colours are required, even when the chosen colour is not
// Custom.
Result<SessionHeat> read_heat(const ron::In& in) {
  auto f = in.record("SessionHeat", kHeatFields);
  if (!f) return tl::unexpected(f.error());
  SessionHeat h;
  f->req(0, h.col, read_col_ref);
  f->req(1, h.mode, ron::enum_of<SessionHeatMode>(kHeatModes));
  f->req(2, h.color, ron::enum_of<SessionHeatColor>(kHeatColors));
  f->opt(3, h.min, ron::option_of(ron::read_f64));
  f->opt(4, h.max, ron::option_of(ron::read_f64));
  f->opt(5, h.mid, ron::option_of(ron::read_f64));
  f->req(6, h.custom_min, read_rgb);
  f->req(7, h.custom_mid, read_rgb);
  f->req(8, h.custom_max, read_rgb);
  f->opt(9, h.rows, ron::option_of(read_row_range));
  if (auto d = f->done(); !d) return tl::unexpected(d.error());
  return h;
}

Value col_width_value(const SessionColWidth& w) {
  Value source = ron::enum_ident(w.source, kWidthSources);
  // Fit is the one source with data, so its bare name is replaced by a struct variant. The literal
  // "Fit" must stay spelled as in kWidthSources, or the reader will not find it.
  if (w.source == SessionWidthSource::Fit)
    source = Value::struct_variant("Fit").field("at_stat", Value::u64(w.at_stat));
  return Value::record()
      .field("col", col_ref_value(w.col))
      .field("ch", Value::f32(w.ch))
      .field("source", std::move(source));
}

Result<SessionColWidth> read_col_width(const ron::In& in) {
  auto f = in.record("SessionColWidth", kWidthFields);
  if (!f) return tl::unexpected(f.error());
  SessionColWidth w;
  f->req(0, w.col, read_col_ref);
  f->req(1, w.ch, ron::read_f32);
  if (auto d = f->done(); !d) return tl::unexpected(d.error());
  if (!f->has(2)) return w;  // an absent source is a manual width
  // Read by hand after done(), not through req, because this reader completes w instead of
  // producing a value of its own; col and ch have to be in w before it is moved.
  return read_width_source(*f->get(2), std::move(w));
}

Value col_agg_group_value(const SessionColAggGroup& g) {
  Value group;
  // A group that is not a preset must hold the function list, otherwise std::get throws.
  // read_agg_group sets only these two alternatives.
  if (const auto* preset = std::get_if<agg::AggGroup>(&g.group.v))
    group = Value::newtype_variant("Preset", ron::enum_ident(*preset, agg_group_names()));
  else
    group = Value::newtype_variant("Custom",
                                   write_agg_fn_list(std::get<std::vector<agg::AggFn>>(g.group.v)));
  return Value::record().field("col", col_ref_value(g.col)).field("group", std::move(group));
}

Result<SessionColAggGroup> read_col_agg_group(const ron::In& in) {
  auto f = in.record("SessionColAggGroup", kAggGroupFields);
  if (!f) return tl::unexpected(f.error());
  SessionColAggGroup g;
  f->req(0, g.col, read_col_ref);
  f->req(1, g.group, read_agg_group);
  if (auto d = f->done(); !d) return tl::unexpected(d.error());
  return g;
}

Value col_type_value(const SessionColType& t) {
  Value kind = Value::unit_variant("Text");
  // The kind starts as Text and is replaced only when the variant holds a number interpretation,
  // so an alternative added later would be saved as Text unless it is handled here.
  if (const auto* n = std::get_if<SessionNumInterp>(&t.kind))
    kind = Value::newtype_variant("Number", num_interp_value(*n));
  return Value::record().field("col", col_ref_value(t.col)).field("kind", std::move(kind));
}

Result<SessionColType> read_col_type(const ron::In& in) {
  auto f = in.record("SessionColType", kColTypeFields);
  if (!f) return tl::unexpected(f.error());
  SessionColType t;
  f->req(0, t.col, read_col_ref);
  f->req(1, t.kind, read_col_type_kind);
  if (auto d = f->done(); !d) return tl::unexpected(d.error());
  return t;
}

}  // namespace codec

}  // namespace velmora::session
