// The body cells of the grid: group header rows (left to the overlay, their
// clicks toggle the group), stripes, heat, selection tint and handle,
// separators, the text with its search matches, the tooltip with the raw
// text, selection by click and drag, and the row-number gutter.

#include <algorithm>

#include "compute/grouping.hpp"
#include "frame/types.hpp"
#include "grid_model/body_cells.hpp"
#include "grid_model/heat_color.hpp"
#include "grid_model/number_display.hpp"
#include "grid_view/cell_delegate.hpp"
#include "grid_view/cell_text.hpp"
#include "grid_view/grid_paint.hpp"
#include "kit/text_paint.hpp"
#include "kit/tooltip.hpp"
#include "kit/utf8.hpp"
#include "search/spans.hpp"
#include "view/rule_ops.hpp"

namespace velmora::grid {

namespace {

kit::Rect kit_rect(const Rect& b) {
  return {{b.min.x, b.min.y}, {b.max.x, b.max.y}};
}

bool numeric_column(const buffer::TableBuffer& table, std::size_t col) {
  return table.frame && col < table.frame->width() &&
         frame::is_numeric(table.frame->column(col).type());
}

// Characters of a cell's text its tooltip shows at most.
constexpr std::size_t kTooltipChars = 4000;

std::uint64_t char_count(std::string_view s) {
  std::uint64_t n = 0;
  for (unsigned char c : s)
    n += (c & 0xC0) != 0x80 ? 1 : 0;
  return n;
}

}  // namespace

void GridCellDelegate::prepare(const vl_table::PrepareInfo& info) {
  tab.table_viewport =
      TableViewport{info.table_id,         info.num_sticky_cols,    info.visible_cols.start,
                    info.visible_cols.end, info.visible_rows.start, info.visible_rows.end};
}

void GridCellDelegate::row_hook(vl_table::Region& row, std::uint64_t) {
  if (row.clip_empty()) return;
  const ImRect& c = row.clip_rect();
  if (!widest_row || c.GetWidth() > widest_row->GetWidth()) widest_row = c;
}

double GridCellDelegate::row_top(ImGuiContext*, vl_table::Id, std::uint64_t row_nr) {
  return uniform_row_top_offset(heights, line_height, row_pad, default_row_height_, row_nr);
}

void GridCellDelegate::body_cell(vl_table::Region& cell, const vl_table::CellInfo& info) {
  const Rect box = box_of(cell.max_rect());
  const std::uint64_t k = info.col_nr;
  const std::uint64_t display_row = info.row_nr;
  topmost_y = topmost_y ? std::min(*topmost_y, box.min.y) : box.min.y;
  if (k == 0) rows.record(display_row, box.min.y);

  const ui::Palette& pal = dc.palette;
  kit::Kit& kit = dc.kit;
  GridState& grid = tab.grid;
  const bool sizing = cell.sizing_pass();

  std::uint64_t position = display_row;
  if (grouped()) {
    // The cells of a row come one after another: the row is located once.
    if (!located_row || located_row->first != display_row)
      located_row.emplace(display_row,
                          locate_body_row(group_header_rows, group_headers, display_row));
    const BodyRow& located = located_row->second;
    if (const auto* header = std::get_if<GroupHeaderRow>(&located)) {
      if (k == 0 || sizing || alt || cell.clip_empty()) return;
      vl_table::ClipScope clip(cell.clip_rect());
      kit::Response r = kit::interact(kit, grid_widget_id(kTagGroupHdr, salt, header->header, k),
                                      kit_rect(box), kit::Sense::ClickAndDrag);
      if (r.hovered) hovered_group = header->header;
      if (r.clicked) {
        view::toggle_collapsed_group(
            tab.view,
            compute::group_header_path(group_headers, static_cast<std::size_t>(header->header)),
            grid.layout_changed);
        kit.request_repaint();
      }
      return;
    }
    position = std::get<MemberRow>(located).position;
  }
  if (position >= row_count) return;
  ImDrawList* dl = cell.painter();
  const SeparatorSpan sep = column_separator_span(box.max.x, pixels_per_point);

  if (k == 0) {
    ++rows_drawn;
    const GutterFill fill = gutter_fill(pal, grid, selection_snapshot, position);
    fill_rect(dl, box, fill.base);
    if (fill.selected) fill_rect(dl, box, *fill.selected);
    fill_separator(dl, sep, box.min.y, box.max.y, pal[ui::pal::kBorder]);
    if (!alt && !cell.clip_empty() && !sizing) {
      vl_table::ClipScope clip(cell.clip_rect());
      kit::Response r = kit::interact(kit, grid_widget_id(kTagRowSel, salt, position),
                                      kit_rect(box), kit::Sense::ClickAndDrag);
      if (r.hovered) fill_rect(dl, box, pal[ui::pal::kHoverFill]);
      if (r.drag_started) {
        start_row_drag(grid, position, visible.size(), shift);
      } else if (r.clicked) {
        click_row(grid, position, visible.size(), shift);
      } else if (r.contains_pointer) {
        drag_over_row(grid, position, visible.size());
      }
    }
    kit::TextFormat f;
    f.family = kit::Family::Monospace;
    f.size = 12.0f * scale;
    f.color = pal[ui::pal::kRowNumber];
    add_text_layout_label(kit, cell, kit::LayoutJob::simple(row_number_text(position), f), true);
    return;
  }

  if (k - 1 >= visible.size()) return;
  const std::uint64_t j = k - 1;
  const std::size_t col = visible[j];
  const std::size_t data_row =
      position < display_rows.size() ? display_rows[position] : static_cast<std::size_t>(position);
  const buffer::TableBuffer& table = tab.buffer;
  const bool group_col = is_group_column(col);
  const bool heated = col < tab.view.heat.size() && tab.view.heat[col];
  const std::uint64_t lines = cell_line_count(heights, display_row, default_row_lines);
  const bool wraps = j < wrap.size() && wrap[j] != 0;
  const bool in_scope = col < search_scope.size() && search_scope[col];
  const bool current_hit =
      grid.search_hit && grid.search_hit->row == position && grid.search_hit->column == col;
  const float size = 12.0f * scale;
  // What the cell can show decides how much of its text is read: a 100 KB
  // cell costs what a short one does. The current hit moves its text to its
  // first match, so it takes what search looks at.
  const std::size_t shown_chars = cell_shown_chars(box.width(), wraps ? lines : 1, size, ch);
  std::size_t text_bytes = cell_prefix_bytes(shown_chars);
  if (current_hit && matcher && in_scope) text_bytes = std::max(text_bytes, search::kSpanTextLimit);
  // Read through the tab's cache: a cell shown last frame touches no column data.
  const buffer::CellContent* content =
      heated || !group_col ? &tab.cell_cache.get(table, data_row, col, text_bytes) : nullptr;

  // Background, heat, selection.
  fill_rect(dl, box, stripe_color(pal, position));
  if (heated) {
    const buffer::ColumnRange range =
        col < table.ranges.size() ? table.ranges[col] : buffer::ColumnRange{};
    if (auto heat = cell_heat_color(*tab.view.heat[col], pal, position, range, content->number))
      fill_rect(dl, box, *heat);
  }
  const ui::Rgba tint = selection_fill(pal, grid.selection_kind);
  if (pixel_selection) {
    if (grid.selection_slide.state != SlideState::None) {
      if (auto part = box_intersection(box, grid.selection_slide.current))
        fill_rect(dl, *part, tint);
    }
  } else if (cell_in_selection(selection_snapshot, position, j)) {
    fill_rect(dl, box, tint);
  }
  const std::optional<SelectionHandle> handle =
      selection_handle(grid, selection_snapshot, position, j, box, scale);
  if (handle)
    dl->AddCircleFilled(ImVec2(handle->cx, handle->cy), handle->radius,
                        im_color(pal[ui::pal::kAccent]));
  const bool marked = marked_column && *marked_column == col;
  fill_separator(
      dl, sep, box.min.y, box.max.y,
      body_separator_color(pal, marked, selection_snapshot, position, j, visible.size()));

  // Text. `shown` views the kept text or `formatted_text`; `head` is the part
  // that decides the drawing (cell_shown_chars and one more character).
  const std::optional<ColumnDisplayInfo> display_of = display_info(j);
  const ColumnDisplayInfo* display = display_of ? &*display_of : nullptr;
  std::string_view raw;
  std::string formatted_text;
  std::string_view shown;
  bool formatted = false;
  if (!group_col) {
    raw = content->text;
    if (display == nullptr || display->kind == kNumericClassText || !display->spec) {
      shown = raw;
    } else {
      formatted = true;
      formatted_text = format_cell_number(raw, content->number, display->kind == 1, *display->spec);
      shown = formatted_text;
    }
  }
  std::string_view head = kit::utf8_prefix(shown, shown_chars + 1);
  const bool right = numeric_column(table, col);
  // A number is shown whole or not at all; only text is cut with "…".
  bool overflowed = formatted && shown == kOverflowText;
  if (right && !number_text_fits(char_count(head), box.width(), ch, wraps ? lines : 1)) {
    formatted_text = std::string(kOverflowText);
    shown = head = formatted_text;
    overflowed = true;
  }
  PartialDisplayInput partial_in;
  partial_in.empty = shown.empty();
  partial_in.overflow_marker = overflowed && !raw.empty();
  partial_in.formatted_number = formatted;
  partial_in.info = display;
  partial_in.chars = char_count(head);
  partial_in.wraps = wraps;
  partial_in.lines = lines;
  partial_in.cell_width = box.width();
  partial_in.ch = ch;
  const bool partial = partial_display(partial_in);
  // Only the current hit is shortened in front to its first match: its
  // spans are of all that search looks at, the others' of what can show.
  const bool elides = partial && current_hit;
  if (!elides) shown = head;
  std::vector<CharSpan> spans;
  if (!group_col && matcher && !shown.empty() && in_scope)
    spans = search::cell_match_spans(*matcher, shown);
  const ui::Rgba highlight = match_highlight(pal, current_hit);
  const ui::Rgba text_color = pal[ui::pal::kText];
  if (!shown.empty()) {
    if (lines < 2 || !wraps) {
      if (!spans.empty()) {
        if (elides) {
          const std::uint64_t budget = std::max<std::uint64_t>(
              static_cast<std::uint64_t>(std::max(box.width() - 12.0f, 1.0f) / ch), 1);
          if (auto elided = elide_to_first_match(shown, spans, budget)) {
            show_cell_text_label(kit, cell, elided->text, elided->spans, text_color, size,
                                 highlight, right);
          } else {
            show_cell_text_label(kit, cell, shown, spans, text_color, size, highlight, right);
          }
        } else {
          show_cell_text_label(kit, cell, shown, spans, text_color, size, highlight, right);
        }
      } else {
        kit::TextFormat f;
        f.family = kit::Family::Monospace;
        f.size = size;
        f.color = text_color;
        add_text_layout_label(kit, cell, kit::LayoutJob::simple(shown, f), right);
      }
    } else if (elides && !spans.empty()) {
      paint_cell_text_fitted(kit, cell, shown, spans, text_color, size, ch, highlight, lines);
    } else {
      paint_cell_text(kit, cell, shown, spans, text_color, size, highlight, lines);
    }
  }
  if (!sizing) {
    if (auto outline =
            hit_outline(grid.search_hit, grid.search.by_row, position, col, j, visible.size())) {
      const ImU32 c = im_color(pal[ui::pal::kYellow]);
      if (outline->row_wise) {
        dl->AddLine(ImVec2(box.min.x, box.min.y + 1), ImVec2(box.max.x, box.min.y + 1), c, 2.0f);
        dl->AddLine(ImVec2(box.min.x, box.max.y - 1), ImVec2(box.max.x, box.max.y - 1), c, 2.0f);
        if (outline->left)
          dl->AddLine(ImVec2(box.min.x + 1, box.min.y), ImVec2(box.min.x + 1, box.max.y), c, 2.0f);
        if (outline->right)
          dl->AddLine(ImVec2(box.max.x - 1, box.min.y), ImVec2(box.max.x - 1, box.max.y), c, 2.0f);
      } else {
        dl->AddRect(ImVec2(box.min.x, box.min.y), ImVec2(box.max.x, box.max.y), c, 0.0f, 0, 2.0f);
      }
    }
  }

  // Interaction.
  if (alt || sizing || cell.clip_empty()) return;
  vl_table::ClipScope clip(cell.clip_rect());
  // The handle before the cell under it: the first item over a point takes
  // the pointer, and inside its square a press moves the selection.
  if (handle) {
    kit::Response h = kit::interact(kit, grid_widget_id(kTagPivot, salt), kit_rect(handle->hit),
                                    kit::Sense::Drag);
    if (h.hovered || h.dragged) dc.frame.set_cursor(runner::Cursor::Grab);
    if (h.drag_started) grid.handle_dragging = true;
  }
  kit::Response r = kit::interact(kit, grid_widget_id(kTagCellSel, salt, position, col),
                                  kit_rect(box), kit::Sense::ClickAndDrag);
  if (partial && !group_col) {
    kit::TooltipFrame frame{pal[ui::pal::kCellTooltipFill],
                            ui::Stroke{1.0f, pal[ui::pal::kCellTooltipOutline]}};
    if (kit::begin_tooltip(kit, r, frame)) {
      // The tooltip shows a long text's start; the whole cell goes by a copy.
      // Its text is read for it (the cell's kept text may hold less): the
      // views above are not used past this point.
      const std::string_view full =
          tab.cell_cache.get(table, data_row, col, cell_prefix_bytes(kTooltipChars)).text;
      std::string tip(kit::utf8_prefix(full, kTooltipChars));
      if (tip.size() < full.size()) tip += "\u2026";
      const std::vector<CharSpan> raw_spans =
          matcher && in_scope ? search::cell_match_spans(*matcher, tip) : std::vector<CharSpan>{};
      kit::LayoutJob job = build_match_text_layout(tip, raw_spans, text_color, size, highlight);
      job.wrap.max_width = std::max(ImGui::GetContentRegionAvail().x, 360.0f);
      kit::label(kit, *kit.layout(job));
      const ImVec2 wmin = ImGui::GetWindowPos();
      const ImVec2 wmax(wmin.x + ImGui::GetWindowWidth(), wmin.y + 2.0f);
      ImGui::GetWindowDrawList()->AddRectFilled(wmin, wmax, im_color(pal[ui::pal::kAccent]));
      kit::end_tooltip(kit);
    }
  }
  if (r.drag_started) {
    start_cell_drag(grid, position, j, shift);
  } else if (r.clicked) {
    click_cell(grid, position, j, shift);
  } else if (r.contains_pointer) {
    hover_cell(grid, position, j);
  }
  if (r.secondary_clicked) menu = MenuRequest{MenuRequest::Kind::Cell, col};
}

kit::WidgetId grid_widget_id(std::uint64_t tag, std::uint64_t salt, std::uint64_t a,
                             std::uint64_t b) {
  return vl_table::fold_id(vl_table::derive_id(vl_table::derive_id(tag, vl_table::Salt::Cell, salt),
                                               vl_table::Salt::Cell, a, b));
}

}  // namespace velmora::grid
