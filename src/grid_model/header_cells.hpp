#pragma once
// Geometry and rules of the grid's column header cells, so the header
// painter only reads state and calls these: the rule colour of a column,
// the split of a header into grip, label and sort areas, the column drop
// reorder, column selection by click and drag, the sort indicator and the
// rounded-number mark. Pure; main thread.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "grid_model/auto_widths.hpp"
#include "grid_model/number_display.hpp"
#include "grid_state/grid_state.hpp"
#include "style/color.hpp"
#include "style/style.hpp"
#include "view/rules.hpp"

namespace velmora::grid {

// Glyphs of the icon font used by header and group rows.
inline constexpr char32_t kGlyphGrip = 0xE0EB;
inline constexpr char32_t kGlyphChevronUp = 0xE070;    // ascending
inline constexpr char32_t kGlyphChevronDown = 0xE06D;  // descending
inline constexpr char32_t kGlyphChevronLeft = 0xE06E;
inline constexpr char32_t kGlyphChevronRight = 0xE06F;

// The rules that can tint a header, in the order they win.
enum class HeaderRule : std::uint8_t { None, Group, Sort, Filter };

// The first enabled rule naming data column `col`: group-by, then sort, then
// filter. `group_by` is the delegate's group-by key list (the applied one).
HeaderRule header_rule(std::span<const view::GroupKey> group_by,
                       std::span<const view::SortKey> sorts,
                       std::span<const view::FilterRule> filters, std::size_t col);

// Palette colour of a rule: 16 group-by, 19 sort, 13 filter; none for None.
std::optional<ui::Rgba> rule_color(const ui::Palette& palette, HeaderRule rule);

// Header fill: window fill (colour 2) with one sixth of the rule colour mixed
// in per channel (rounded down, opaque) for a highlighted column.
ui::Rgba header_background(const ui::Palette& palette, HeaderRule rule);

// Hover fill of the label and sort areas: the rule colour at alpha 55 for a
// highlighted column, else colour 12.
ui::Rgba header_hover_color(const ui::Palette& palette, HeaderRule rule);

// Column separator: colour 14 when the column is highlighted and is the
// marked column, else colour 7.
ui::Rgba header_separator_color(const ui::Palette& palette, bool highlighted, bool marked);

// x of the 1-point column separator at the cell's right edge, snapped to the
// pixel grid (p pixels per point). Shared with body cells.
float column_separator_x(float max_x, float pixels_per_point);

// The whole pixels the separator covers, in points: the pixel whose centre is
// column_separator_x and, at more than 1.5 pixels per point, those left of it
// up to the line's 1-point width. It ends on the cell's last pixel.
struct SeparatorSpan {
  float left = 0.0f, right = 0.0f;
  bool operator==(const SeparatorSpan&) const = default;
};
SeparatorSpan column_separator_span(float max_x, float pixels_per_point);

// The split of a data column's header cell.
struct HeaderLayout {
  bool narrow = false;  // w < 34 s + 6 + 3 ch: grip stacked above the sort arrows
  float sort_width = 0.0f;
  float sort_left = 0.0f;
  float grip_width = 0.0f;
  std::optional<Rect> grip;  // drag handle; never for a group-by column
  Rect sort_hit;             // the sort toggle before pulling in its right end
  Rect sort_visual;          // where the sort indicator is painted
  Rect label;                // selection area and label
  float grip_glyph_size = 0.0f;
  bool operator==(const HeaderLayout&) const = default;
};

HeaderLayout header_layout(const Rect& cell, float scale, float ch, bool group_by_column);

// The sort toggle's hit area with its right end pulled in by the table's
// resize-grab distance, so the column's resize handle stays usable.
Rect sort_toggle_hit(const HeaderLayout& layout, const Rect& cell, float grab_distance);

// Where a dragged column lands: after this column when the pointer is on its
// right half (or its position is unknown), before it otherwise.
bool drop_after(std::optional<float> pointer_x, const Rect& cell);

// x of the 2-point insert line drawn while a column is dragged over a cell.
float drop_line_x(const Rect& cell, bool after);

// Moves data column `dragged` just after (or before) `target` in the column
// order. A drop on itself is no drop and changes nothing; otherwise
// `order_changed` is raised for the job pump even when `dragged` is missing
// from the order and stays put.
// Returns whether the order changed.
bool reorder_on_drop(std::vector<std::size_t>& col_order, std::size_t dragged, std::size_t target,
                     bool after, bool& order_changed);

// A header click: whole visible column j over `row_count` row positions
// becomes the selection, the cursor goes to its top. Nothing without rows.
void select_column(GridState& state, std::uint64_t j, std::uint64_t row_count);

// Start of a header drag: drag-selecting on, then the column selected.
void start_column_drag(GridState& state, std::uint64_t j, std::uint64_t row_count);

// A column drag passing over header j: the selection spans every column
// between the cursor's and j. Only while drag-selecting columns with a
// cursor and rows.
void drag_over_column(GridState& state, std::uint64_t j, std::uint64_t row_count);

// What the sort area shows for one column.
struct SortIndicator {
  bool sorted = false;  // the column has a sort key (enabled or not)
  view::SortDir dir = view::SortDir::Asc;
  std::optional<std::uint64_t> rank;  // 1-based, shown with two or more keys, not when narrow
  bool operator==(const SortIndicator&) const = default;
};

SortIndicator sort_indicator(std::span<const view::SortKey> sorts, std::size_t col, bool narrow);

// A glyph of the sort area, centred on (x, y).
struct PlacedGlyph {
  char32_t glyph = 0;
  float x = 0.0f;
  float y = 0.0f;
  float size = 0.0f;
  bool operator==(const PlacedGlyph&) const = default;
};

// The glyphs of the indicator in the area: both arrows, 3 s above and below
// the centre, for an unsorted column; the direction arrow, shifted 3 s left
// when a rank is shown, for a sorted one. The rank text is centred 5 s right
// of the arrow (see rank_center_x).
std::vector<PlacedGlyph> sort_glyphs(const SortIndicator& ind, const Rect& area, float scale);
float rank_center_x(const PlacedGlyph& arrow, float scale);

// Sorted fill: accent (colour 19) at alpha 41. Sorted glyphs: the accent made
// readable on colour 2. Unsorted glyphs: colour 6.
ui::Rgba sort_fill_color(const ui::Palette& palette);
ui::Rgba sort_glyph_color(const ui::Palette& palette, bool sorted);

inline constexpr std::uint8_t kNumericClassText = 2;

// A numeric column (ColumnDisplayInfo::kind, 2 = text) in the default mode
// showing fewer decimals than its data has: the header shows "≈" and its
// label area a hover text. No info or no spec: not rounded.
bool shows_rounded(const ColumnDisplayInfo* info);

inline constexpr std::string_view kRoundedMark = "≈";
inline constexpr std::string_view kRoundedHoverText =
    "Values are shown rounded to fit this column.";

// How the column name is laid out: in the bold monospace family, at most
// `header_lines` rows cut with "…", breaking anywhere; numeric columns are
// right-aligned. The spaces are laid out in reading order around the name.
struct HeaderLabel {
  float wrap_width = 1.0f;
  std::uint64_t max_rows = 1;
  bool right_aligned = false;
  float space_before = 0.0f;
  float space_after = 0.0f;
  bool operator==(const HeaderLabel&) const = default;
};

HeaderLabel header_label(const Rect& cell, const HeaderLayout& layout, bool numeric,
                         std::uint64_t header_lines);

// The busy spinner's square at the cell's top right (12 s, 3 points in).
Rect busy_spinner_box(const Rect& cell, float scale);

}  // namespace velmora::grid
