/*
 * Answers the painter's per-cell questions about the grid body and turns clicks and drags into
 * changes of GridState. The first functions just compute: a display row is resolved to a header or
 * a row position, which the colour, selection, handle and outline tests then take. The later ones
 * write GridState with the cursor as the fixed anchor: plain clicks move it, while extending
 * reshapes the selection rectangle around it, normalised so that r1 <= r2 and c1 <= c2. Drag
 * starts set drag_selecting, which hover_cell and drag_over_row check before extending.
 */
#include "grid_model/body_cells.hpp"

#include <algorithm>
#include <cmath>
#include <limits>

#include "core/sat_cast.hpp"

namespace velmora::grid {
namespace {

// The sum is taken in unsigned, so it cannot wrap at 255; 255 and 0 give 127.
std::uint8_t mean(std::uint8_t a, std::uint8_t b) {
  return static_cast<std::uint8_t>((static_cast<unsigned>(a) + b) / 2u);
}

}  // namespace

BodyRow locate_body_row(std::span<const std::uint32_t> offsets,
                        std::span<const compute::GroupHeader> headers, std::uint64_t row) {
  if (offsets.size() <= 1) return MemberRow{row};
  // Last i with offsets[i] <= row; hidden headers share the offset of the
  // visible header after them, so upper_bound lands on the visible one.
  const auto it = std::upper_bound(offsets.begin(), offsets.end(), row,
                                   [](std::uint64_t r, std::uint32_t o) { return r < o; });
  // No header lies at or above the row, and the index below would wrap.
  if (it == offsets.begin()) return MemberRow{row};
  const auto i = static_cast<std::size_t>(it - offsets.begin()) - 1;
  if (offsets[i] == row) return GroupHeaderRow{i};
  // Offsets may outnumber headers, so a row after the extra offset has no header to read from.
  if (i >= headers.size()) return MemberRow{row};
  // The extra 1 is the header's own display row. With offsets {0, 4, 9}, row 6 finds i = 1 and
  // gives headers[1].start + 1, the group's second member.
  return MemberRow{headers[i].start + (row - offsets[i] - 1)};
}

ui::Rgba stripe_color(const ui::Palette& palette, std::uint64_t position) {
  return palette[position % 2 == 0 ? ui::pal::kExtremeBg : ui::pal::kFaintBg];
}

bool cell_in_selection(const std::optional<CellRect>& selection, std::uint64_t position,
                       std::uint64_t j) {
  return selection && selection->r1 <= position && position <= selection->r2 &&
         selection->c1 <= j && j <= selection->c2;
}

ui::Rgba selection_fill(const ui::Palette& palette, SelectionKind kind) {
  return kind == SelectionKind::Cells ? ui::hover_tint(palette) : ui::selection_tint(palette);
}

std::optional<Rect> box_intersection(const Rect& a, const Rect& b) {
  const Rect c{std::max(a.min.x, b.min.x), std::max(a.min.y, b.min.y), std::min(a.max.x, b.max.x),
               std::min(a.max.y, b.max.y)};
  if (!c.is_positive()) return std::nullopt;
  return c;
}

std::optional<SelectionHandle> selection_handle(const GridState& state,
                                                const std::optional<CellRect>& selection,
                                                std::uint64_t position, std::uint64_t j,
                                                const Rect& cell, float scale) {
  if (!state.cursor || !selection) return std::nullopt;
  const CellPos c = *state.cursor;
  if (c.row != position || c.col != j) return std::nullopt;
  const CellRect& s = *selection;
  SelectionHandle h;
  h.radius = std::max(3.5f * scale, 3.0f);
  const float inset = 2.0f + h.radius;
  // A selection one column wide keeps the handle at the left. With columns 2 to 5 selected, a
  // cursor in column 2 puts it left and one in column 5 right.
  h.cx = (c.col == s.c2 && s.c1 != s.c2) ? cell.max.x - inset : cell.min.x + inset;
  h.cy = (c.row == s.r2 && s.r1 != s.r2) ? cell.max.y - inset : cell.min.y + inset;
  // At scale 1 the radius is 3.5 and the inset 5.5, so the hit square is 15 wide and reaches 2
  // past the cell's edges at that corner.
  const float half = h.radius + 4.0f;
  h.hit = {h.cx - half, h.cy - half, h.cx + half, h.cy + half};
  return h;
}

ui::Rgba body_separator_color(const ui::Palette& palette, bool marked,
                              const std::optional<CellRect>& selection, std::uint64_t position,
                              std::uint64_t j, std::uint64_t visible_columns) {
  if (marked) return palette[ui::pal::kOrange];
  // The blend needs a selected cell on both sides, so the last selected column is left out, as is
  // the last visible one. With columns 2 to 4 selected, separators 2 and 3 are blended.
  if (cell_in_selection(selection, position, j) && j != selection->c2 && j + 1 != visible_columns) {
    const ui::Rgba a = palette[ui::pal::kAccent];
    const ui::Rgba b = palette[ui::pal::kBorder];
    return {mean(a.r, b.r), mean(a.g, b.g), mean(a.b, b.b), 255};
  }
  return palette[ui::pal::kBorder];
}

bool cell_right_aligned(frame::DataType type) {
  return frame::is_numeric(type);
}

std::uint64_t cell_line_count(const RowHeightIndex* index, std::uint64_t display_row,
                              std::uint64_t default_lines) {
  if (index == nullptr || !index->built) return default_lines;
  // Nonzero default_lines marks a uniform index. Its window must be tried first, since the uniform
  // answer below would hide the window's own counts.
  if (index->window && index->default_lines != 0) {
    const RowHeightWindow& w = *index->window;
    if (display_row >= w.window_first && display_row - w.window_first < w.window_lines.size())
      return std::max<std::uint64_t>(w.window_lines[display_row - w.window_first], 1);
  }
  if (index->default_lines != 0)
    return display_row < index->row_count ? index->default_lines : default_lines;
  if (display_row < index->lines.size())
    return std::max<std::uint64_t>(index->lines[display_row], 1);
  return default_lines;
}

bool partial_display(const PartialDisplayInput& in) {
  if (in.empty) return false;
  if (in.overflow_marker) return true;
  if (in.formatted_number) {
    if (in.info == nullptr || !in.info->spec) return false;
    if (in.info->spec->mode() != NumberFormatKind::Default) return true;
    return static_cast<std::int64_t>(in.info->frac_digits) >
           static_cast<std::int64_t>(in.info->spec->decimals());
  }
  if (in.wraps && in.lines >= 2) {
    // Width 112 and ch 7 leave 100 after both insets, so 14 characters per row; 3 lines hold 42,
    // and a 43rd makes the cell partial.
    const double per_row = std::floor(std::max(in.cell_width - 12.0f, 0.0f) / in.ch);
    const std::uint64_t fit = std::max<std::uint64_t>(sat_cast<std::uint64_t>(per_row), 1);
    if (in.lines > 0 && fit > std::numeric_limits<std::uint64_t>::max() / in.lines) return false;
    return in.chars > fit * in.lines;
  }
  // One line loses a single inset: width 112 and ch 7 leave 106, so 15 characters (105) fit and 16
  // (112) do not.
  return static_cast<double>(in.ch) * static_cast<double>(in.chars) >
         std::max(static_cast<double>(in.cell_width) - 6.0, 0.0);
}

ui::Rgba match_highlight(const ui::Palette& palette, bool current_hit) {
  return ui::with_alpha(palette[ui::pal::kYellow], current_hit ? 184 : 102);
}

TooltipKind cell_tooltip(bool partial, bool group_by_column, bool raw_has_spans) {
  if (!partial || group_by_column) return TooltipKind::None;
  return raw_has_spans ? TooltipKind::Matches : TooltipKind::Plain;
}

std::optional<HitOutline> hit_outline(const std::optional<SearchHit>& hit, bool by_row,
                                      std::uint64_t position, std::uint64_t data_column,
                                      std::uint64_t j, std::uint64_t visible_columns) {
  if (!hit || hit->row != position) return std::nullopt;
  if (by_row) return HitOutline{true, j == 0, j + 1 == visible_columns};
  // The hit names a data column, so it is compared with data_column; j serves the band's ends
  // above.
  if (hit->column != data_column) return std::nullopt;
  return HitOutline{false, true, true};
}

namespace {

// Leaves selection_kind to the caller. Extending from cursor (5, 2) to (3, 4) selects rows 3 to 5
// and columns 2 to 4; without a cursor, extending acts as a plain click.
void select_cell(GridState& state, std::uint64_t p, std::uint64_t j, bool extend) {
  if (extend && state.cursor) {
    const CellPos c = *state.cursor;
    state.selection =
        CellRect{std::min(p, c.row), std::min(j, c.col), std::max(p, c.row), std::max(j, c.col)};
    return;
  }
  state.cursor = CellPos{p, j};
  state.selection = CellRect{p, j, p, j};
}

void select_row(GridState& state, std::uint64_t p, std::uint64_t visible_columns, bool shift) {
  // Must come first: visible_columns - 1 below would wrap at 0. The selection kind stays unchanged
  // too.
  if (visible_columns == 0) return;
  state.selection_kind = SelectionKind::Rows;
  std::uint64_t anchor = p;
  if (shift && state.cursor) {
    anchor = state.cursor->row;
  } else {
    state.cursor = CellPos{p, 0};
  }
  state.selection = CellRect{std::min(p, anchor), 0, std::max(p, anchor), visible_columns - 1};
}

}  // namespace

void click_cell(GridState& state, std::uint64_t position, std::uint64_t j, bool extend) {
  state.selection_kind = SelectionKind::Cells;
  select_cell(state, position, j, extend);
}

void start_cell_drag(GridState& state, std::uint64_t position, std::uint64_t j, bool extend) {
  state.drag_selecting = true;
  click_cell(state, position, j, extend);
}

void hover_cell(GridState& state, std::uint64_t position, std::uint64_t j) {
  // The kind test keeps a row drag that strays over cells from becoming a cell selection, since
  // click_cell sets the kind to Cells.
  if (state.drag_selecting && state.selection_kind == SelectionKind::Cells && state.cursor) {
    click_cell(state, position, j, true);
    return;
  }
  if (state.handle_dragging && state.cursor) {
    const CellPos c = *state.cursor;
    if (c.row == position && c.col == j) return;
    NavCommand cmd;
    cmd.code = NavCode::TranslateBy;
    // Cursor (5, 2) and pointer (3, 4) give deltas -2 and +2. The cursor does not move here, so
    // the next hover replaces the command with a new total instead of adding to it.
    cmd.row_delta = static_cast<std::int64_t>(position) - static_cast<std::int64_t>(c.row);
    cmd.col_delta = static_cast<std::int64_t>(j) - static_cast<std::int64_t>(c.col);
    state.nav_command = cmd;
  }
}

void click_row(GridState& state, std::uint64_t position, std::uint64_t visible_columns,
               bool shift) {
  select_row(state, position, visible_columns, shift);
}

void start_row_drag(GridState& state, std::uint64_t position, std::uint64_t visible_columns,
                    bool shift) {
  state.drag_selecting = true;
  select_row(state, position, visible_columns, shift);
}

void drag_over_row(GridState& state, std::uint64_t position, std::uint64_t visible_columns) {
  if (!state.drag_selecting || state.selection_kind != SelectionKind::Rows ||
      visible_columns == 0 || !state.cursor)
    return;
  // The cursor's row stays the fixed end, so a drag can turn back across it: from row 5, positions
  // 2 and 8 give rows 2 to 5 and 5 to 8.
  const std::uint64_t a = state.cursor->row;
  state.selection = CellRect{std::min(position, a), 0, std::max(position, a), visible_columns - 1};
}

GutterFill gutter_fill(const ui::Palette& palette, const GridState& state,
                       const std::optional<CellRect>& selection, std::uint64_t position) {
  GutterFill f{palette[ui::pal::kGutterFill], std::nullopt};
  if (state.selection_kind == SelectionKind::Rows && selection && selection->r1 <= position &&
      position <= selection->r2)
    f.selected = ui::with_alpha(palette[ui::pal::kAccent], 71);
  return f;
}

std::string row_number_text(std::uint64_t position) {
  // The last position (2^64 - 1) would wrap; it cannot occur in a real order.
  return std::to_string(position == std::numeric_limits<std::uint64_t>::max() ? position
                                                                              : position + 1);
}

}  // namespace velmora::grid
