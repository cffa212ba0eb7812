#pragma once
// Rules of the grid's body cells, so the cell painter only reads state and
// calls these: which row a display row shows, stripes, selection tint,
// the selection handle, separator colours, the partial-display (tooltip)
// test, the current-hit outline, the row-number text and the effects of
// clicks and drags on cells and on the row-number gutter. Pure; main thread.
//
// Rows here are row positions (data rows of the display order), except
// where a parameter says display row; columns are visible positions
// j = widget column - 1.

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <variant>

#include "compute/grouping.hpp"
#include "frame/types.hpp"
#include "grid_model/header_cells.hpp"
#include "grid_model/row_height_index.hpp"
#include "grid_state/grid_state.hpp"
#include "style/color.hpp"
#include "style/style.hpp"

namespace velmora::grid {

// A display row that is a group header row: the group-row painter draws it;
// a click on a data cell of it toggles the group.
struct GroupHeaderRow {
  std::uint64_t header = 0;
  bool operator==(const GroupHeaderRow&) const = default;
};
// A display row that shows row position `position`.
struct MemberRow {
  std::uint64_t position = 0;
  bool operator==(const MemberRow&) const = default;
};
using BodyRow = std::variant<GroupHeaderRow, MemberRow>;

// What display row `row` is. Grouped (more than one offset): the last header
// at or above the row (by bisection) either is the row or owns it as a member
// row; ungrouped, the display row is the row position. A row above the first
// header counts as a member of nothing and maps to position `row`.
BodyRow locate_body_row(std::span<const std::uint32_t> offsets,
                        std::span<const compute::GroupHeader> headers, std::uint64_t row);

// Stripes follow the row position: colour 8 for even, 9 for odd.
ui::Rgba stripe_color(const ui::Palette& palette, std::uint64_t position);

// Whether (position, j) lies in the normalised selection snapshot.
bool cell_in_selection(const std::optional<CellRect>& selection, std::uint64_t position,
                       std::uint64_t j);

// The fill of selected cells: the light tint for row and column
// selections, the stronger one for cell selections.
ui::Rgba selection_fill(const ui::Palette& palette, SelectionKind kind);

// The intersection of two rectangles, when not empty (the pixel selection).
std::optional<Rect> box_intersection(const Rect& a, const Rect& b);

// The round handle at the cursor's corner of the selection.
struct SelectionHandle {
  float cx = 0.0f;
  float cy = 0.0f;
  float radius = 0.0f;
  Rect hit;  // the square that starts a handle drag
  bool operator==(const SelectionHandle&) const = default;
};

// The handle when the cursor is on cell (position, j) and a selection
// exists: at the corner of the cell that faces away from the selection
// (right or bottom when the cursor is at the selection's far column or row
// of a wider selection), radius max(3.5 scale, 3).
std::optional<SelectionHandle> selection_handle(const GridState& state,
                                                const std::optional<CellRect>& selection,
                                                std::uint64_t position, std::uint64_t j,
                                                const Rect& cell, float scale);

// Separator of a data cell: colour 14 in the marked column; the mean of the
// accent and colour 7 between two selected columns; colour 7 otherwise.
ui::Rgba body_separator_color(const ui::Palette& palette, bool marked,
                              const std::optional<CellRect>& selection, std::uint64_t position,
                              std::uint64_t j, std::uint64_t visible_columns);

// Numeric columns (integer and float types) are right-aligned.
bool cell_right_aligned(frame::DataType type);

// Text lines of a display row: from the built index (its window while it is
// uniform), at least 1; else `default_lines`.
std::uint64_t cell_line_count(const RowHeightIndex* index, std::uint64_t display_row,
                              std::uint64_t default_lines);

// Whether a cell shows less than its raw text, which makes the raw text its
// tooltip. A formatted number: when the mode is not the default or the data
// has more fraction digits than shown. Plain text of `chars` characters:
// wrapped (wraps and n >= 2), more characters than the rows hold; one line,
// wider than the cell less its inset. A number shown as the overflow marker
// because it does not fit: always. Empty text: never.
struct PartialDisplayInput {
  bool empty = true;
  bool overflow_marker = false;  // the marker stands in for a number too wide for the cell
  bool formatted_number = false;
  const ColumnDisplayInfo* info = nullptr;  // required for a formatted number
  std::uint64_t chars = 0;
  bool wraps = false;
  std::uint64_t lines = 1;
  float cell_width = 0.0f;
  float ch = 0.0f;
};
bool partial_display(const PartialDisplayInput& in);

// The search highlight: colour 18 at alpha 184 on the current hit, 102 elsewhere.
ui::Rgba match_highlight(const ui::Palette& palette, bool current_hit);

enum class TooltipKind : std::uint8_t { None, Plain, Matches };
// A partially shown cell offers its raw text, with the matches when the
// raw text has any; a group-by column's cell never has a tooltip.
TooltipKind cell_tooltip(bool partial, bool group_by_column, bool raw_has_spans);

// The current-hit outline on one cell: a full-row band (lines at top and
// bottom, sides only on the first and last visible columns) for row-wise
// search, the cell's outline for cell-wise search.
struct HitOutline {
  bool row_wise = false;
  bool left = false;
  bool right = false;
  bool operator==(const HitOutline&) const = default;
};
std::optional<HitOutline> hit_outline(const std::optional<SearchHit>& hit, bool by_row,
                                      std::uint64_t position, std::uint64_t data_column,
                                      std::uint64_t j, std::uint64_t visible_columns);

// Selects cell (position, j) as a click does: Cells kind; with `extend` and
// a cursor the rectangle from the cursor, which stays; else cursor and
// selection on the cell.
void click_cell(GridState& state, std::uint64_t position, std::uint64_t j, bool extend);

// Start of a drag on a cell: drag-selecting on, then selected as a click.
void start_cell_drag(GridState& state, std::uint64_t position, std::uint64_t j, bool extend);

// The pointer over a cell while no click or drag start happened on it: a
// cell drag extends the selection to it; a handle drag to another cell
// posts TranslateBy with the row and column deltas (the selection itself is
// left to the command).
void hover_cell(GridState& state, std::uint64_t position, std::uint64_t j);

// A click on the row-number gutter of row `position`: Rows kind, the whole
// row (with Shift and a cursor, every row from the cursor's, which stays).
// Nothing without visible columns.
void click_row(GridState& state, std::uint64_t position, std::uint64_t visible_columns, bool shift);
void start_row_drag(GridState& state, std::uint64_t position, std::uint64_t visible_columns,
                    bool shift);
// A row drag passing over row `position`.
void drag_over_row(GridState& state, std::uint64_t position, std::uint64_t visible_columns);

// Gutter fill under a row: colour 10, and the accent at alpha 71 over it
// when the row lies in a row selection.
struct GutterFill {
  ui::Rgba base;
  std::optional<ui::Rgba> selected;
  bool operator==(const GutterFill&) const = default;
};
GutterFill gutter_fill(const ui::Palette& palette, const GridState& state,
                       const std::optional<CellRect>& selection, std::uint64_t position);

// Members are numbered from 1 through every group, skipping header rows.
std::string row_number_text(std::uint64_t position);

}  // namespace velmora::grid
