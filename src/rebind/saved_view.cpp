/*
 * Converts a saved tab record into a live view and a search state by matching stored column
 * references against the current column names. build_view_spec starts from an emptied spec,
 * resolves the saved items through one shared name index, skips those without a match and finally
 * completes the display order. The small converters translate single settings and drop or bound
 * unusable values. file_looks_unchanged is separate: it compares size and time so a caller can
 * tell whether the record still fits the file.
 */
#include "rebind/saved_view.hpp"

#include <algorithm>
#include <cmath>
#include <variant>

#include "rebind/col_ref.hpp"
#include "view/column_settings.hpp"

namespace velmora::rebind {
namespace {

// Dispatches on the position of the alternative in the session variant: 0 and 1 pass their value
// through, 2 is a range, and anything else becomes an operand without a value. Reordering the
// alternatives changes what each case reads.
view::FilterValue filter_value(const session::SessionFilterValue& v) {
  switch (v.v.index()) {
    case 0:
      return std::get<0>(v.v);
    case 1:
      return std::get<1>(v.v);
    case 2: {
      const session::SessionRange& r = std::get<2>(v.v);
      return view::FilterRange{r.first, r.second};
    }
    default:
      return std::monostate{};
  }
}

view::Rgb rgb(const session::SessionRgb& c) {
  return {c[0], c[1], c[2]};
}

std::optional<double> finite_or_none(const std::optional<double>& v) {
  if (v && std::isfinite(*v)) return v;
  return std::nullopt;
}

view::HeatSpec heat_spec(const session::SessionHeat& h) {
  view::HeatSpec out;
  // Enums cross between the session and view types by number, here and in the other casts, so both
  // sides must keep equal values for the same choice.
  out.mode = static_cast<view::HeatMode>(h.mode);
  out.color = static_cast<view::HeatColor>(h.color);
  out.min = finite_or_none(h.min);
  out.max = finite_or_none(h.max);
  out.mid = finite_or_none(h.mid);
  out.custom_min = rgb(h.custom_min);
  out.custom_mid = rgb(h.custom_mid);
  out.custom_max = rgb(h.custom_max);
  out.rows = h.rows;
  return out;
}

std::optional<view::ColumnWidth> column_width(const session::SessionColWidth& w) {
  // std::clamp would hand NaN back unchanged, because its comparisons with NaN are false.
  // Infinities need no such test: they end up on one of the two bounds, and a width of 0.25
  // becomes 1.
  if (std::isnan(w.ch)) return std::nullopt;
  view::ColumnWidth out;
  out.source = static_cast<view::WidthSource>(w.source);
  // at_stat is carried over for fitted widths alone; with another source the saved number is
  // ignored and 0 stored.
  out.at_stat = w.source == session::SessionWidthSource::Fit ? w.at_stat : 0;
  out.ch = std::clamp(w.ch, kMinRestoredWidth, kMaxRestoredWidth);
  return out;
}

agg::AggGroupChoice agg_choice(const session::SessionAggGroup& g) {
  if (const auto* preset = std::get_if<agg::AggGroup>(&g.v))
    return agg::AggGroupChoice::preset(*preset);
  return agg::AggGroupChoice::custom(std::get<std::vector<agg::AggFn>>(g.v));
}

// Anything but a number interpretation becomes a Text override. An unusable number format gives no
// override at all, so the column is left as if none had been saved.
std::optional<view::ColTypeOverride> col_type(const session::SessionColTypeOverride& t) {
  const auto* n = std::get_if<session::SessionNumInterp>(&t);
  if (!n) return view::ColTypeText{};
  numparse::NumberFormat f;
  f.decimal = n->radix;
  if (n->group) {
    f.has_thousands = true;
    f.thousands = *n->group;
  }
  // A stored format whose separator the grammar reads as part of a number
  // would read texts as other numbers.
  if (!numparse::is_usable_format(f)) return std::nullopt;
  return view::ColTypeNumber{f};
}

}  // namespace

view::ViewSpec build_view_spec(const session::SessionTab& saved, std::span<const std::string> names,
                               view::ViewSpec reused) {
  const std::size_t n = names.size();
  view::ViewSpec v = view::empty_view_keeping_lists(std::move(reused));
  // Has to precede the loops below, which write to the per-column lists by resolved index and so
  // need n entries in them.
  view::reset_column_settings(v, n);
  const ColumnNameIndex index(names);
  auto resolve = [&index](const session::ColRef& r) { return index.resolve(r); };

  v.row_lines = saved.row_lines;
  v.uniform_height = saved.uniform_height;

  for (const session::SessionColAggGroup& a : saved.col_agg_group)
    if (auto c = resolve(a.col)) v.col_agg_group[*c] = agg_choice(a.group);
  for (const session::SessionColType& t : saved.col_type)
    if (auto c = resolve(t.col)) v.col_type[*c] = col_type(t.kind);

  for (const session::SessionSort& s : saved.sorts)
    if (auto c = resolve(s.col))
      v.sorts.push_back({*c, static_cast<view::SortDir>(s.dir), s.enabled});
  for (const session::SessionFilter& f : saved.filters)
    if (auto c = resolve(f.col))
      v.filters.push_back(
          {*c, static_cast<view::FilterOp>(f.op), filter_value(f.value), f.enabled});
  // A disabled group key that fails to resolve clears this flag too.
  bool every_group_resolved = true;
  for (const session::SessionGroup& g : saved.group_by) {
    if (auto c = resolve(g.col)) {
      v.group_by.push_back({*c, g.enabled});
    } else {
      every_group_resolved = false;
    }
  }
  // Collapsed paths are label paths of the saved grouping levels: with a
  // level gone they would name other groups.
  if (every_group_resolved) v.collapsed.insert(saved.collapsed.begin(), saved.collapsed.end());

  for (const session::SessionHeat& h : saved.heat)
    if (auto c = resolve(h.col)) v.heat[*c] = heat_spec(h);
  for (const session::ColRef& r : saved.hidden_cols)
    if (auto c = resolve(r)) v.col_visible[*c] = false;
  for (const session::SessionWrap& w : saved.wrap_cols)
    if (auto c = resolve(w.col)) v.col_wrap[*c] = w.on;
  for (const session::SessionColWidth& w : saved.col_widths)
    if (auto c = resolve(w.col)) v.col_widths[*c] = column_width(w);

  // For n = 4 and a saved order resolving to 2, 0, 2, the first loop keeps 2, 0 and the second
  // adds 1, 3, so col_order becomes 2, 0, 1, 3: each column exactly once.
  std::vector<bool> listed(n, false);
  v.col_order.clear();
  v.col_order.reserve(n);
  for (std::size_t c : resolve_col_refs(index, saved.col_order)) {
    if (listed[c]) continue;
    listed[c] = true;
    v.col_order.push_back(c);
  }
  for (std::size_t c = 0; c < n; ++c)
    if (!listed[c]) v.col_order.push_back(c);
  return v;
}

grid::SearchSpec build_search_spec(const session::SessionSearch& saved,
                                   std::span<const std::string> names) {
  grid::SearchSpec s;
  s.open = saved.open;
  s.mode = static_cast<grid::SearchMode>(saved.mode);
  s.query = saved.query;
  s.case_sensitive = saved.case_sensitive;
  s.regex = saved.regex;
  s.by_row = saved.by_row;
  if (!saved.scope.empty()) {
    std::vector<std::uint64_t> scope;
    for (std::size_t c : resolve_col_refs(ColumnNameIndex(names), saved.scope))
      scope.push_back(c);
    // Set even when nothing resolved: an empty list searches no column, whereas an unset scope
    // would widen the search to every column.
    s.scope = std::move(scope);
  }
  s.goto_input = saved.goto_input;
  return s;
}

std::optional<std::uint64_t> saved_mtime(const std::optional<engine::FileTime>& t) {
  if (!t || t->seconds < 0) return std::nullopt;
  return static_cast<std::uint64_t>(t->seconds);
}

bool file_looks_unchanged(const engine::TabDocument& tab, const session::SessionTab& saved) {
  if (!tab.file_size || !saved.size || *tab.file_size != *saved.size) return false;
  // Two absent times compare equal, so a file dated before the epoch, whose record holds no time,
  // can still match on its size.
  return saved_mtime(tab.modified) == saved.mtime;
}

}  // namespace velmora::rebind
