/*
 * Builds the saved record of an open tab by copying its live view, search bar and file facts and
 * replacing column indexes with name-based references. snapshot_tab makes one name index up front
 * and passes the columns through its ref helper, while the small converters turn single settings
 * into their session types. Optional per-column settings are written only where they are set, so a
 * missing entry means the default on restore. The conversions mirror those that rebuild a view
 * from the record, and the two have to change together.
 */
#include "rebind/snapshot.hpp"

#include <algorithm>
#include <string_view>
#include <variant>

#include "rebind/col_ref.hpp"

namespace velmora::rebind {

namespace {

// Byte order, shorter first on a common prefix (a prefix path before its
// extensions).
bool path_less(const std::vector<std::string>& a, const std::vector<std::string>& b) {
  return std::lexicographical_compare(
      a.begin(), a.end(), b.begin(), b.end(), [](const std::string& x, const std::string& y) {
        // The inner comparison orders two labels, the outer one whole paths, so the first
        // differing label decides: {"a", "z"} comes before {"b"}, and {"a"} before {"a", "z"}.
        return std::lexicographical_compare(
            x.begin(), x.end(), y.begin(), y.end(), [](char p, char q) {
              // Where plain char is signed, a byte such as 0xC3 would be negative and sort ahead
              // of ASCII letters; the casts make the order the same on every platform.
              return static_cast<unsigned char>(p) < static_cast<unsigned char>(q);
            });
      });
}

// Switches on the alternative's position in view::FilterValue, so the cases must follow the order
// in which that variant lists its types.
session::SessionFilterValue filter_operand(const view::FilterValue& v) {
  switch (v.index()) {
    case 0:
      return {std::get<0>(v)};
    case 1:
      return {std::get<1>(v)};
    case 2:
      return {session::SessionRange{std::get<2>(v).lo, std::get<2>(v).hi}};
    default:
      return {std::monostate{}};
  }
}

// The order red, green, blue matters, because restoring reads the components back by position.
session::SessionRgb rgb(const view::Rgb& c) {
  return {c.r, c.g, c.b};
}

session::SessionHeat heat(session::ColRef col, const view::HeatSpec& h) {
  session::SessionHeat out;
  out.col = std::move(col);
  out.mode = static_cast<session::SessionHeatMode>(h.mode);
  out.color = static_cast<session::SessionHeatColor>(h.color);
  out.min = h.min;
  out.max = h.max;
  out.mid = h.mid;
  out.custom_min = rgb(h.custom_min);
  out.custom_mid = rgb(h.custom_mid);
  out.custom_max = rgb(h.custom_max);
  out.rows = h.rows;
  return out;
}

session::SessionAggGroup agg_choice(const agg::AggGroupChoice& c) {
  // A preset is stored by its name alone, a custom choice as its full function list; restoring
  // tells them apart by which alternative is held.
  if (c.kind == agg::AggGroupChoice::Kind::Preset) return {c.group};
  return {c.fns};
}

session::SessionColTypeOverride col_type(const view::ColTypeOverride& o) {
  if (const auto* n = std::get_if<view::ColTypeNumber>(&o)) {
    session::SessionNumInterp interp;
    interp.radix = n->format.decimal;
    // The separator is copied only when the format uses one; an absent group is what tells the
    // restoring side that there is none.
    if (n->format.has_thousands) interp.group = n->format.thousands;
    return interp;
  }
  return session::SessionColTypeText{};
}

}  // namespace

session::ColRef column_ref(const std::vector<std::string>& names, std::uint64_t index) {
  session::ColRef r;
  if (index < names.size()) r.name = names[index];
  // For names a, b, a and index 2, end is 2 and one earlier "a" is counted, so the ordinal is 1.
  // For index 5, end stops at 3, the name is empty and the count covers columns with an empty
  // name.
  std::size_t end = static_cast<std::size_t>(std::min<std::uint64_t>(index, names.size()));
  r.ordinal = static_cast<std::uint64_t>(std::count(names.begin(), names.begin() + end, r.name));
  return r;
}

std::optional<session::SessionTab> snapshot_tab(const engine::TabDocument& tab) {
  if (tab.path.empty()) return std::nullopt;
  // Every reference names the columns as they stand now. The ordinals come
  // from one index: a view of a very wide table refers to every column (its
  // column order), and counting per reference is quadratic.
  const std::vector<std::string>& names = tab.buffer.names;
  const ColumnNameIndex index(names);
  auto ref = [&names, &index](std::uint64_t i) {
    // The name index covers existing columns only, so an index past the end takes the slower
    // counting route, which tolerates it.
    if (i >= names.size()) return column_ref(names, i);
    return session::ColRef{names[i], index.ordinal(static_cast<std::size_t>(i))};
  };
  const view::ViewSpec& v = tab.view;

  session::SessionTab t;
  t.path = tab.path.native();
  for (const view::SortKey& k : v.sorts)
    t.sorts.push_back({ref(k.col), static_cast<session::SessionSortDir>(k.dir), k.enabled});
  for (const view::FilterRule& f : v.filters)
    t.filters.push_back({ref(f.col), static_cast<session::SessionFilterOp>(f.op),
                         filter_operand(f.value), f.enabled});
  for (const view::GroupKey& g : v.group_by)
    t.group_by.push_back({ref(g.col), g.enabled});
  t.collapsed.assign(v.collapsed.begin(), v.collapsed.end());
  std::sort(t.collapsed.begin(), t.collapsed.end(), path_less);
  for (std::size_t i = 0; i < v.heat.size(); ++i)
    if (v.heat[i]) t.heat.push_back(heat(ref(i), *v.heat[i]));
  // Only hidden columns are listed; a column missing from the list comes back visible.
  for (std::size_t i = 0; i < v.col_visible.size(); ++i)
    if (!v.col_visible[i]) t.hidden_cols.push_back(ref(i));
  t.col_order.reserve(v.col_order.size());
  for (std::size_t c : v.col_order)
    t.col_order.push_back(ref(c));
  // An explicit "off" is recorded as well as an "on": the test is whether the setting exists, not
  // what it holds.
  for (std::size_t i = 0; i < v.col_wrap.size(); ++i)
    if (v.col_wrap[i]) t.wrap_cols.push_back({ref(i), *v.col_wrap[i]});
  for (std::size_t i = 0; i < v.col_widths.size(); ++i) {
    const auto& w = v.col_widths[i];
    if (w)
      t.col_widths.push_back(
          {ref(i), w->ch, static_cast<session::SessionWidthSource>(w->source), w->at_stat});
  }
  t.row_lines = v.row_lines;
  t.uniform_height = v.uniform_height;
  t.viewport_top_row = tab.first_visible_row;

  const grid::SearchSpec& s = tab.grid.search;
  t.search.open = s.open;
  t.search.mode = static_cast<session::SessionSearchMode>(s.mode);
  t.search.query = s.query;
  t.search.case_sensitive = s.case_sensitive;
  t.search.regex = s.regex;
  t.search.by_row = s.by_row;
  // An unset scope leaves the saved list empty, and so does a scope holding no columns.
  if (s.scope)
    for (std::uint64_t c : *s.scope)
      t.search.scope.push_back(ref(c));
  t.search.goto_input = s.goto_input;

  // Size and time let a later restore judge whether the file is still the one this view was made
  // for.
  t.size = tab.file_size;
  // Whole seconds since the epoch; a time before it has no saved form.
  if (tab.modified && tab.modified->seconds >= 0)
    t.mtime = static_cast<std::uint64_t>(tab.modified->seconds);

  for (std::size_t i = 0; i < v.col_agg_group.size(); ++i)
    if (v.col_agg_group[i]) t.col_agg_group.push_back({ref(i), agg_choice(*v.col_agg_group[i])});
  for (std::size_t i = 0; i < v.col_type.size(); ++i)
    if (v.col_type[i]) t.col_type.push_back({ref(i), col_type(*v.col_type[i])});
  return t;
}

}  // namespace velmora::rebind
