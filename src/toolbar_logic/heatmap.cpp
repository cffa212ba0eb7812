/*
 * Works out which numeric columns a heat-map action covers and writes the panel's settings into
 * the tab's per-column heat list. The pick actions first store their choice in the panel state and
 * then share one apply step that copies the whole state, so picking a colour also writes the
 * current bounds and mode. Writing raises an edit counter in that state, which the caller hands to
 * the facts cache so that it notices changed entries. The remaining functions turn the scope and
 * colours into text, grid hints and swatch fills.
 */
#include "toolbar_logic/heatmap.hpp"

#include <algorithm>
#include <charconv>
#include <cmath>

#include <fmt/format.h>

#include "core/unicode.hpp"
#include "grid_model/heat_color.hpp"
#include "toolbar_logic/format_toolbar.hpp"

namespace velmora::ui {
namespace {

bool is_numeric(const engine::TabDocument& tab, std::uint64_t c) {
  // The frame can be absent, and the width test must come before column(c); a position past the
  // table counts as not numeric.
  const auto& f = tab.buffer.frame;
  return f && c < f->width() &&
         numparse::column_kind(f->column(c).type()) == numparse::ColumnKind::Number;
}

bool multi_cell(const std::optional<grid::CellRect>& s) {
  return s && (s->r1 != s->r2 || s->c1 != s->c2);
}

bool has_heat(const view::ViewSpec& v, std::uint64_t c) {
  return c < v.heat.size() && v.heat[c].has_value();
}

Rgba opaque(view::Rgb c) {
  return Rgba{c.r, c.g, c.b, 255};
}

}  // namespace

std::vector<std::uint64_t> heatmap_scope_columns(const engine::TabDocument* tab) {
  return panel_scope_columns(tab, [&](std::uint64_t c) { return is_numeric(*tab, c); });
}

HeatScopeFacts heat_scope_facts(const engine::TabDocument* tab) {
  HeatScopeFacts f;
  if (!tab || !tab->buffer.has_data()) return f;
  const std::size_t width = tab->buffer.frame->width();
  // Counted over the whole table even when a selection narrows the scope, because the scope line
  // compares the two numbers.
  for (std::uint64_t c = 0; c < width; ++c)
    if (is_numeric(*tab, c)) ++f.numeric;
  // Applies the same numeric test as heatmap_scope_columns but only tallies, so no column list is
  // built for the whole-table case.
  auto take = [&](std::uint64_t c) {
    if (!is_numeric(*tab, c)) return;
    if (!f.first) f.first = c;
    ++f.size;
    f.active = f.active || has_heat(tab->view, c);
  };
  if (multi_cell(tab->grid.selection)) {
    const PanelScopeKey k = panel_scope_key(tab);
    for (std::uint64_t c : k.under)
      take(c);
  } else {
    for (std::uint64_t c = 0; c < width; ++c)
      take(c);
  }
  return f;
}

const HeatScopeFacts& HeatScopeCache::get(const engine::TabDocument* tab,
                                          std::uint64_t heat_edits) {
  // The address is only compared, never read through; it reveals that another list has taken the
  // place of the one last examined.
  const void* list = tab ? static_cast<const void*>(tab->view.heat.data()) : nullptr;
  const std::size_t size = tab ? tab->view.heat.size() : 0;
  const std::uint64_t generation = tab ? tab->compute_generation : 0;
  // The scope key knows nothing of heat-maps, so the edit count, list and generation are compared
  // as well. These cheap tests run first and the key check last.
  if (valid_ && heat_edits == heat_edits_ && list == heat_list_ && size == heat_size_ &&
      generation == generation_ && panel_scope_key_holds(key_, tab)) {
    return facts_;
  }
  key_ = panel_scope_key(tab);
  heat_list_ = list;
  heat_size_ = size;
  generation_ = generation;
  heat_edits_ = heat_edits;
  facts_ = heat_scope_facts(tab);
  valid_ = true;
  ++builds_;
  return facts_;
}

std::optional<double> parse_heat_bound(std::string_view text) {
  text = trim_white_space(text);
  if (text.empty()) return std::nullopt;
  double v = 0;
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), v);
  // The number must use up the whole text, so "12abc" gives no bound. An out-of-range "1e999"
  // fails through ec, while "inf" parses and is stopped by the finite test.
  if (ec != std::errc() || end != text.data() + text.size() || !std::isfinite(v)) {
    return std::nullopt;
  }
  return v;
}

std::optional<std::pair<std::uint64_t, std::uint64_t>> heat_row_range(
    const engine::TabDocument& tab) {
  const std::uint64_t n = tab.display_rows ? tab.display_rows->size() : 0;
  // The n == 0 test also protects the n - 1 below from wrapping around.
  if (!multi_cell(tab.grid.selection) || n == 0) return std::nullopt;
  const grid::CellRect s = normalized(*tab.grid.selection);
  // With 100 rows, a selection of rows 0 to 120 covers them all and gives no range, while 10 to
  // 250 gives 10 to 99.
  if (s.r1 == 0 && s.r2 >= n - 1) return std::nullopt;
  return std::pair{s.r1, std::min(s.r2, n - 1)};
}

void heatmap_apply_to_selection(engine::TabDocument* tab, HeatPanelState& state, bool create) {
  const std::vector<std::uint64_t> scope = heatmap_scope_columns(tab);
  if (scope.empty()) return;
  // Raised once per call with a non-empty scope, even if no entry ends up written; that costs the
  // cache one extra rebuild at most.
  ++state.heat_edits;
  const std::optional<double> lo = parse_heat_bound(state.min_text);
  const std::optional<double> hi = parse_heat_bound(state.max_text);
  const std::optional<double> mid = parse_heat_bound(state.mid_text);
  const auto rows = heat_row_range(*tab);
  for (std::uint64_t c : scope) {
    if (c >= tab->view.heat.size()) continue;
    std::optional<view::HeatSpec>& entry = tab->view.heat[c];
    if (!entry && !create) continue;
    const bool was_absent = !entry;
    // Starting from the existing entry keeps whatever is not overwritten below, notably its row
    // range; only a new entry takes its rows from the current selection.
    view::HeatSpec spec = entry.value_or(view::HeatSpec{});
    spec.min = lo;
    spec.max = hi;
    spec.mid = mid;
    spec.mode = state.scale_mode;
    spec.color = state.scale_color;
    spec.custom_min = state.custom_min;
    spec.custom_mid = state.custom_mid;
    spec.custom_max = state.custom_max;
    if (was_absent) spec.rows = rows;
    entry = spec;
  }
}

void heatmap_toggle(engine::TabDocument* tab, HeatPanelState& state) {
  const std::vector<std::uint64_t> scope = heatmap_scope_columns(tab);
  if (scope.empty()) return;
  ++state.heat_edits;
  // One column without a heat-map is enough to make the click apply to the entire scope, which
  // also overwrites the settings of columns that already had one. The removal below can index the
  // list directly because has_heat has checked each column against its size.
  const bool all_have = std::all_of(scope.begin(), scope.end(),
                                    [&](std::uint64_t c) { return has_heat(tab->view, c); });
  if (!all_have) {
    heatmap_apply_to_selection(tab, state, true);
    return;
  }
  for (std::uint64_t c : scope)
    tab->view.heat[c].reset();
}

void heatmap_apply_custom_scale(engine::TabDocument* tab, HeatPanelState& state) {
  const CustomScale current{state.custom_min, state.custom_mid, state.custom_max};
  // Erasing before inserting moves a repeated scale to the front instead of listing it twice. With
  // five stored, a sixth different scale pushes out the oldest.
  std::erase(state.recent_scales, current);
  state.recent_scales.insert(state.recent_scales.begin(), current);
  if (state.recent_scales.size() > kMaxRecentScales) state.recent_scales.resize(kMaxRecentScales);
  state.scale_color = view::HeatColor::Custom;
  heatmap_apply_to_selection(tab, state, true);
}

void heatmap_use_recent_scale(engine::TabDocument* tab, HeatPanelState& state, std::size_t index) {
  if (index >= state.recent_scales.size()) return;
  const CustomScale s = state.recent_scales[index];
  state.custom_min = s.low;
  state.custom_mid = s.mid;
  state.custom_max = s.high;
  state.scale_color = view::HeatColor::Custom;
  heatmap_apply_to_selection(tab, state, true);
}

void heatmap_pick_color(engine::TabDocument* tab, HeatPanelState& state, view::HeatColor color) {
  state.scale_color = color;
  heatmap_apply_to_selection(tab, state, true);
}

void heatmap_toggle_custom(HeatPanelState& state) {
  state.custom_open = !state.custom_open;
  // Closing the block leaves Custom as the chosen colour.
  if (state.custom_open) state.scale_color = view::HeatColor::Custom;
}

void heatmap_pick_mode(engine::TabDocument* tab, HeatPanelState& state, view::HeatMode mode) {
  state.scale_mode = mode;
  heatmap_apply_to_selection(tab, state, true);
}

std::string heatmap_scope_line(const engine::TabDocument& tab, const HeatScopeFacts& scope) {
  if (scope.size == 0) return "Scope: no numeric columns";
  // Tested before the single-column case, so a table with just one numeric column reads "all
  // numeric columns" instead of its name.
  if (scope.size >= scope.numeric || !tab.grid.selection) return "Scope: all numeric columns";
  if (scope.size == 1) {
    // A non-zero size guarantees that first is set, since heat_scope_facts fills both together.
    const std::uint64_t c = *scope.first;
    return fmt::format("Scope: {}", c < tab.buffer.names.size() ? tab.buffer.names[c] : "");
  }
  return fmt::format("Scope: {} columns", scope.size);
}

grid::HighlightTarget heatmap_hover_hint(const engine::TabDocument& tab) {
  std::vector<std::uint64_t> scope = heatmap_scope_columns(&tab);
  if (scope.empty()) return grid::highlight::None{};
  if (!multi_cell(tab.grid.selection)) return grid::highlight::Columns{std::move(scope)};
  const grid::CellRect s = normalized(*tab.grid.selection);
  return grid::highlight::Cells{std::move(scope), s.r1, s.r2, 0};
}

const grid::HighlightTarget& HeatHintCache::get(const engine::TabDocument& tab) {
  // The hint depends on the columns and the selection but not on heat-map settings, so unlike
  // HeatScopeCache the key alone decides.
  if (valid_ && panel_scope_key_holds(key_, &tab)) return hint_;
  key_ = panel_scope_key(&tab);
  hint_ = heatmap_hover_hint(tab);
  valid_ = true;
  ++builds_;
  return hint_;
}

std::string_view heat_color_name(view::HeatColor color) {
  switch (color) {
    case view::HeatColor::Accent:
      return "Accent";
    case view::HeatColor::Green:
      return "Green";
    case view::HeatColor::Orange:
      return "Orange";
    case view::HeatColor::Red:
      return "Red";
    case view::HeatColor::Purple:
      return "Purple";
    case view::HeatColor::Viridis:
      return "Viridis";
    case view::HeatColor::Custom:
      return "Custom";
  }
  return "";
}

std::vector<Rgba> heat_swatch_colors(view::HeatColor color, const Palette& palette,
                                     const HeatPanelState& state) {
  switch (color) {
    case view::HeatColor::Accent:
      return {palette[pal::kAccent]};
    case view::HeatColor::Green:
      return {palette[pal::kGreen]};
    case view::HeatColor::Orange:
      return {palette[pal::kOrange]};
    case view::HeatColor::Red:
      return {palette[pal::kRed]};
    case view::HeatColor::Purple:
      return {palette[pal::kPurple]};
    case view::HeatColor::Viridis:
      return {rgb_hex(0x440154), rgb_hex(0x3B528B), rgb_hex(0x21918C), rgb_hex(0xC8DC32)};
    case view::HeatColor::Custom:
      return {opaque(state.custom_min), opaque(state.custom_mid), opaque(state.custom_max)};
  }
  return {};
}

std::vector<Rgba> swatch_segment_colors(const std::vector<Rgba>& colors) {
  // Interpolation needs a pair of neighbours, and the size() - 1 and size() - 2 below rely on at
  // least two colours.
  if (colors.size() < 2) {
    if (colors.empty()) return {};
    return {colors.front()};
  }
  const double n1 = static_cast<double>(colors.size() - 1);
  std::vector<Rgba> out;
  out.reserve(32);
  for (int i = 0; i < 32; ++i) {
    // Samples each segment at its middle and scales to the gaps between stops. With four colours,
    // segment 16 gives 16.5 / 32 * 3 = 1.547, which is about 55% of the way from colour 1 to
    // colour 2.
    const double t = std::min((i + 0.5) / 32.0, 1.0) * n1;
    // Capping k at the second-last colour keeps k + 1 inside the list.
    const std::size_t k = std::min(static_cast<std::size_t>(t), colors.size() - 2);
    out.push_back(grid::lerp_color(colors[k], colors[k + 1], static_cast<float>(t - k)));
  }
  return out;
}

}  // namespace velmora::ui
