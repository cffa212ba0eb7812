/*
 * Works out how a column header looks and what a click, drag or drop on it does. The colour
 * functions start from the rule that header_rule finds for a column. The geometry starts from
 * header_layout, whose result feeds sort_toggle_hit and header_label, so both must be given the
 * layout of the same cell. The selection functions share the grid state: a drag has to begin with
 * start_column_drag, which sets the flag and the cursor that drag_over_column relies on.
 */
#include "grid_model/header_cells.hpp"

#include <algorithm>
#include <cmath>

namespace velmora::grid {
namespace {

float round_to_32nd(float v) {
  return std::round(v * 32.0f) / 32.0f;
}

// Weighted mean in unsigned arithmetic: base 240 with rule 60 gives 1260 / 6 = 210. The largest
// sum, 1530, gives 255, so the cast loses nothing.
std::uint8_t mix_5_to_1(std::uint8_t base, std::uint8_t rule) {
  return static_cast<std::uint8_t>((5u * base + rule) / 6u);
}

}  // namespace

HeaderRule header_rule(std::span<const view::GroupKey> group_by,
                       std::span<const view::SortKey> sorts,
                       std::span<const view::FilterRule> filters, std::size_t col) {
  // The order of the three loops is the precedence; a disabled rule is passed over, so a
  // lower-ranked enabled one can still win.
  for (const auto& k : group_by)
    if (k.enabled && k.col == col) return HeaderRule::Group;
  for (const auto& k : sorts)
    if (k.enabled && k.col == col) return HeaderRule::Sort;
  for (const auto& r : filters)
    if (r.enabled && r.col == col) return HeaderRule::Filter;
  return HeaderRule::None;
}

std::optional<ui::Rgba> rule_color(const ui::Palette& palette, HeaderRule rule) {
  switch (rule) {
    case HeaderRule::Group:
      return palette[ui::pal::kPurple];
    case HeaderRule::Sort:
      return palette[ui::pal::kAccent];
    case HeaderRule::Filter:
      return palette[ui::pal::kGreen];
    case HeaderRule::None:
      break;
  }
  return std::nullopt;
}

ui::Rgba header_background(const ui::Palette& palette, HeaderRule rule) {
  const ui::Rgba base = palette[ui::pal::kWindowFill];
  const auto tint = rule_color(palette, rule);
  if (!tint) return base;
  return {mix_5_to_1(base.r, tint->r), mix_5_to_1(base.g, tint->g), mix_5_to_1(base.b, tint->b),
          255};
}

ui::Rgba header_hover_color(const ui::Palette& palette, HeaderRule rule) {
  if (const auto tint = rule_color(palette, rule)) return ui::with_alpha(*tint, 55);
  return palette[ui::pal::kHoverFill];
}

ui::Rgba header_separator_color(const ui::Palette& palette, bool highlighted, bool marked) {
  return highlighted && marked ? palette[ui::pal::kOrange] : palette[ui::pal::kBorder];
}

float column_separator_x(float max_x, float pixels_per_point) {
  // The half pixel puts x on a pixel centre: max_x 100.3 at 2 pixels per point floors to 200, and
  // 199.5 / 2 gives 99.75.
  return (std::floor(max_x * pixels_per_point) - 0.5f) / pixels_per_point;
}

SeparatorSpan column_separator_span(float max_x, float pixels_per_point) {
  const float p = pixels_per_point;
  const float right = std::floor(max_x * p);
  // At least one pixel remains even where a scale below 0.5 would round to zero.
  const float pixels = std::max(1.0f, std::round(p));
  return {(right - pixels) / p, right / p};
}

HeaderLayout header_layout(const Rect& cell, float scale, float ch, bool group_by_column) {
  HeaderLayout l;
  const float w = cell.width();
  // The 34 is the wide sort strip (20) plus the grip (14). With scale 1 and ch 8 the limit is 64
  // points.
  const float full_width = 34.0f * scale + 6.0f + 3.0f * ch;
  l.narrow = w < full_width;
  l.sort_width = std::min(w, (l.narrow ? 14.0f : 20.0f) * scale);
  l.sort_left = std::max(cell.min.x, cell.max.x - l.sort_width);
  // Zero in a narrow cell although a grip exists there: it sits above the sort toggle and takes no
  // width from the label, and header_label subtracts this value.
  l.grip_width = (group_by_column || l.narrow)
                     ? 0.0f
                     : std::min(14.0f * scale, std::max(w - l.sort_width, 0.0f));
  l.grip_glyph_size = (l.narrow ? 9.0f : 12.0f) * scale;

  const Rect strip{l.sort_left, cell.min.y, cell.max.x, cell.max.y};
  if (group_by_column) {
    l.sort_hit = strip;
    l.sort_visual = strip;
    l.label = {cell.min.x, cell.min.y, l.sort_left, cell.max.y};
  } else if (l.narrow) {
    const float mid = cell.center().y;
    l.grip = Rect{l.sort_left, cell.min.y, cell.max.x, mid};
    l.sort_hit = {l.sort_left, mid, cell.max.x, cell.max.y};
    l.sort_visual = l.sort_hit;
    l.label = {cell.min.x, cell.min.y, l.sort_left, cell.max.y};
  } else {
    // A 100-point cell starting at 0, at scale 1 and ch 8, splits into grip 0 to 14, label 14 to
    // 80 and sort 80 to 100.
    const float grip_right = std::min(l.sort_left, cell.min.x + l.grip_width);
    if (l.grip_width > 0.0f) l.grip = Rect{cell.min.x, cell.min.y, grip_right, cell.max.y};
    l.sort_hit = strip;
    l.sort_visual = strip;
    l.label = {grip_right, cell.min.y, l.sort_left, cell.max.y};
  }
  return l;
}

Rect sort_toggle_hit(const HeaderLayout& layout, const Rect& cell, float grab_distance) {
  Rect b = layout.sort_hit;
  // The lower bound keeps the area from turning inside out when the grab distance exceeds the
  // strip's width.
  b.max.x = std::max(layout.sort_left, cell.max.x - grab_distance);
  return b;
}

bool drop_after(std::optional<float> pointer_x, const Rect& cell) {
  return !pointer_x || *pointer_x >= cell.center().x;
}

float drop_line_x(const Rect& cell, bool after) {
  return after ? cell.max.x : cell.min.x;
}

bool reorder_on_drop(std::vector<std::size_t>& col_order, std::size_t dragged, std::size_t target,
                     bool after, bool& order_changed) {
  if (dragged == target) return false;
  order_changed = true;
  const auto from = std::find(col_order.begin(), col_order.end(), dragged);
  if (from == col_order.end()) return false;
  // Taken before the erase, which invalidates the iterator; it is also the slot the column returns
  // to when the target is not in the order.
  const auto from_index = static_cast<std::size_t>(from - col_order.begin());
  const std::vector<std::size_t> before = col_order;
  col_order.erase(from);
  // Searched after the erase, so the index already allows for the removed entry: in [0, 1, 2, 3],
  // moving 0 after 2 finds 2 at index 1, inserts at 2 and gives [1, 2, 0, 3].
  const auto to = std::find(col_order.begin(), col_order.end(), target);
  const std::size_t insert_at =
      to == col_order.end() ? from_index
                            : static_cast<std::size_t>(to - col_order.begin()) + (after ? 1 : 0);
  col_order.insert(col_order.begin() + static_cast<std::ptrdiff_t>(insert_at), dragged);
  // Compared as a whole because a valid drop can restore the same order, such as moving 0 to just
  // before 1; order_changed is raised even then.
  return col_order != before;
}

void select_column(GridState& state, std::uint64_t j, std::uint64_t row_count) {
  // Also keeps row_count - 1 below from wrapping around.
  if (row_count == 0) return;
  state.selection_kind = SelectionKind::Columns;
  state.cursor = CellPos{0, j};
  state.selection = CellRect{0, j, row_count - 1, j};
}

void start_column_drag(GridState& state, std::uint64_t j, std::uint64_t row_count) {
  state.drag_selecting = true;
  select_column(state, j, row_count);
}

void drag_over_column(GridState& state, std::uint64_t j, std::uint64_t row_count) {
  if (!state.drag_selecting || state.selection_kind != SelectionKind::Columns || row_count == 0 ||
      !state.cursor)
    return;
  // The cursor's column is the fixed end of the drag and is not moved here. With the cursor on 3,
  // passing over 1 selects columns 1 to 3, and going back to 5 selects 3 to 5.
  const std::uint64_t b = state.cursor->col;
  state.selection = CellRect{0, std::min(j, b), row_count - 1, std::max(j, b)};
}

SortIndicator sort_indicator(std::span<const view::SortKey> sorts, std::size_t col, bool narrow) {
  SortIndicator ind;
  for (std::size_t i = 0; i < sorts.size(); ++i) {
    if (sorts[i].col != col) continue;
    ind.sorted = true;
    ind.dir = sorts[i].dir;
    // The rank is the key's place in the whole list, so disabled keys ahead of it count too.
    if (sorts.size() > 1 && !narrow) ind.rank = i + 1;
    break;
  }
  return ind;
}

std::vector<PlacedGlyph> sort_glyphs(const SortIndicator& ind, const Rect& area, float scale) {
  const float cx = area.center().x;
  const float cy = area.center().y;
  if (!ind.sorted) {
    return {{kGlyphChevronUp, cx, cy - 3.0f * scale, 8.0f * scale},
            {kGlyphChevronDown, cx, cy + 3.0f * scale, 8.0f * scale}};
  }
  const char32_t glyph = ind.dir == view::SortDir::Desc ? kGlyphChevronDown : kGlyphChevronUp;
  const float x = ind.rank ? cx - 3.0f * scale : cx;
  return {{glyph, x, cy, 11.0f * scale}};
}

float rank_center_x(const PlacedGlyph& arrow, float scale) {
  // With the arrow already shifted 3 s left, the rank ends up 2 s right of the area's centre.
  return arrow.x + 5.0f * scale;
}

ui::Rgba sort_fill_color(const ui::Palette& palette) {
  return ui::with_alpha(palette[ui::pal::kAccent], 41);
}

ui::Rgba sort_glyph_color(const ui::Palette& palette, bool sorted) {
  if (!sorted) return palette[ui::pal::kQuietIcon];
  return ui::ensure_contrast(palette[ui::pal::kWindowFill], palette[ui::pal::kAccent]);
}

bool shows_rounded(const ColumnDisplayInfo* info) {
  // The null test must come first, since the other two read through the pointer.
  if (info == nullptr || info->kind == kNumericClassText || !info->spec) return false;
  if (info->spec->mode() != NumberFormatKind::Default) return false;
  return static_cast<std::int64_t>(info->spec->decimals()) <
         static_cast<std::int64_t>(info->frac_digits);
}

HeaderLabel header_label(const Rect& cell, const HeaderLayout& layout, bool numeric,
                         std::uint64_t header_lines) {
  HeaderLabel h;
  // A 100-point cell with a 20-point sort strip and a 14-point grip leaves 60; the floor of 1
  // keeps the width positive in tiny cells.
  h.wrap_width = std::max(cell.width() - layout.sort_width - layout.grip_width - 6.0f, 1.0f);
  h.max_rows = std::max<std::uint64_t>(header_lines, 1);
  h.right_aligned = numeric;
  if (numeric) {
    h.space_before = layout.grip_width;
    h.space_after = round_to_32nd(layout.sort_width);
  } else {
    // Left-aligned names get the 6 points reserved in wrap_width as a gap after the grip; the
    // numeric branch adds them to neither space.
    h.space_before = round_to_32nd(layout.grip_width) + 6.0f;
    h.space_after = layout.sort_width;
  }
  return h;
}

Rect busy_spinner_box(const Rect& cell, float scale) {
  // The size follows the scale but the 3-point inset does not.
  const float size = 12.0f * scale;
  return {cell.max.x - size - 3.0f, cell.min.y + 3.0f, cell.max.x - 3.0f, cell.min.y + 3.0f + size};
}

}  // namespace velmora::grid
