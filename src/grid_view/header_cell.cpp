// The header cells of the grid: the gutter's "#" and, per visible column, the
// rule-tinted background, the drag grip, the drop target, the selection
// area with its menu, the sort toggle and indicator, the name, the rounded
// mark and the busy spinner.

#include <algorithm>

#include "frame/types.hpp"
#include "grid_view/cell_delegate.hpp"
#include "grid_view/cell_text.hpp"
#include "grid_view/grid_paint.hpp"
#include "kit/text_paint.hpp"
#include "kit/tooltip.hpp"
#include "kit/widgets.hpp"
#include "view/rule_ops.hpp"

namespace velmora::grid {

namespace {

kit::Rect kit_rect(const Rect& b) {
  return {{b.min.x, b.min.y}, {b.max.x, b.max.y}};
}

// The fill goes down before the glyphs so that they stay readable. Hover tints only an unsorted
// column, as a sorted one has a fill of its own. The rank is written beside each glyph, and only
// when the sort has one.
void paint_sort_indicator(GridCellDelegate& d, ImDrawList* dl, const SortIndicator& ind,
                          const HeaderLayout& layout, bool toggle_hovered, ui::Rgba hover) {
  const ui::Palette& pal = d.dc.palette;
  const Rect& area = layout.sort_visual;
  if (!ind.sorted && toggle_hovered) fill_rect(dl, area, hover, 4.0f);
  if (ind.sorted) fill_rect(dl, area, sort_fill_color(pal), 4.0f);
  const ui::Rgba color = sort_glyph_color(pal, ind.sorted);
  for (const PlacedGlyph& g : sort_glyphs(ind, area, d.scale)) {
    paint_text_centered(d.dc.kit, dl, utf8_of(g.glyph), kit::Family::Lucide, g.size, color, g.x,
                        g.y);
    if (ind.sorted && ind.rank)
      paint_text_centered(d.dc.kit, dl, std::to_string(*ind.rank), kit::Family::Monospace,
                          8.5f * d.scale, color, rank_center_x(g, d.scale), area.center().y);
  }
}

}  // namespace

// Column 0 is the gutter and column k shows visible[k - 1], so k = 3 reads visible[2]. Besides
// painting, the cell records its edges in the delegate, where the group bands read them to place
// labels and to find the table's used width. Input is handled before the name and the sort
// indicator are painted, because hover fills must lie beneath them.
void GridCellDelegate::header_cell(vl_table::Region& cell, const vl_table::HeaderCellInfo& info) {
  const Rect box = box_of(cell.max_rect());
  const std::uint64_t k = info.col_range.start;
  const bool shown = !cell.clip_empty();
  // A fully clipped cell leaves the recorded edges alone. The rightmost edge only ever grows here,
  // so a sizing pass is kept out of it: a provisional width would otherwise stick.
  if (shown) {
    col_left.set(k, box.min.x);
    if (k == 0) gutter_header_right = box.max.x;
    if (!cell.sizing_pass()) header_right = std::max(header_right, box.max.x);
  }
  const ui::Palette& pal = dc.palette;
  kit::Kit& kit = dc.kit;
  ImDrawList* dl = cell.painter();
  const SeparatorSpan sep = column_separator_span(box.max.x, pixels_per_point);

  if (k == 0) {
    fill_rect(dl, box, pal[ui::pal::kWindowFill]);
    fill_separator(dl, sep, box.min.y, box.max.y, pal[ui::pal::kBorder]);
    kit::TextFormat f;
    f.family = kit::Family::Monospace;
    f.size = 12.0f * scale;
    f.color = pal[ui::pal::kRowNumber];
    add_text_layout_label(kit, cell, kit::LayoutJob::simple("#", f), true);
    return;
  }
  // The table may ask for a column beyond the visible list; such a cell stays blank.
  if (k - 1 >= visible.size()) return;
  const std::uint64_t j = k - 1;
  const std::size_t col = visible[j];
  const buffer::TableBuffer& table = tab.buffer;
  const HeaderRule rule =
      header_rule(tab.applied_group_keys, tab.view.sorts, tab.view.filters, col);
  const bool highlighted = rule != HeaderRule::None;
  fill_rect(dl, box, header_background(pal, rule));
  const bool marked = marked_column && *marked_column == col;
  fill_separator(dl, sep, box.min.y, box.max.y, header_separator_color(pal, highlighted, marked));

  const bool group_col = is_group_column(col);
  const HeaderLayout layout = header_layout(box, scale, ch, group_col);
  const ui::Rgba hover = header_hover_color(pal, rule);
  const std::optional<ColumnDisplayInfo> display_of = display_info(j);
  const ColumnDisplayInfo* display = display_of ? &*display_of : nullptr;
  const bool rounded = shows_rounded(display);

  vl_table::ClipScope clip(cell.clip_rect());
  // Cells that are clipped away or only being measured register no hit targets.
  const bool interactive = shown && !cell.sizing_pass();
  // Drag grip: a drag moves the column to where it is dropped.
  if (layout.grip && interactive && !alt) {
    // The ids of grip, selection area and sort toggle are built from the source column rather than
    // its position, so they stay with the column when the order changes.
    kit::Response grip = kit::interact(kit, grid_widget_id(kTagColDrag, salt, col),
                                       kit_rect(*layout.grip), kit::Sense::Drag);
    if (grip.drag_started) drag_started_column = col;
    paint_drag_grip(kit, dl, grip.hovered || grip.dragged, pal, layout.grip->center().x,
                    layout.grip->center().y, layout.grip_glyph_size);
  }
  // Drop target: the insert line while another column is dragged over it.
  if (interactive && !group_col && dragged_column && *dragged_column != col) {
    const ImGuiIO& io = ImGui::GetIO();
    const ImRect hit = vl_table::intersect(cell.max_rect(), cell.clip_rect());
    const bool valid = ImGui::IsMousePosValid();
    if (valid && hit.Contains(io.MousePos)) {
      // The insert line and the reorder use the same side, so the column lands where the line was
      // shown.
      const bool after = drop_after(io.MousePos.x, box);
      const float x = drop_line_x(box, after);
      stroke_line(dl, x, box.min.y, x, box.max.y, pal[ui::pal::kAccent], 2.0f);
      if (pointer_released) {
        reorder_on_drop(tab.view.col_order, *dragged_column, col, after,
                        tab.grid.column_order_changed);
        drop_done = true;
        dc.kit.request_repaint();
      }
    }
  }
  // Selection area: selects whole columns, opens the header menu.
  if (interactive && !alt) {
    kit::Response sel = kit::interact(kit, grid_widget_id(kTagColSel, salt, col),
                                      kit_rect(layout.label), kit::Sense::ClickAndDrag);
    if (sel.hovered) fill_rect(dl, layout.label, hover);
    if (rounded) kit::show_tooltip_text(kit, sel, kRoundedHoverText);
    // At most one of these happens in a frame, with the start of a drag ahead of a click. The last
    // branch runs whenever the pointer is over the label, also when no drag is under way. The
    // secondary click is tested apart from the chain.
    if (sel.drag_started) {
      start_column_drag(tab.grid, j, row_count);
    } else if (sel.clicked) {
      select_column(tab.grid, j, row_count);
    } else if (sel.contains_pointer) {
      drag_over_column(tab.grid, j, row_count);
    }
    if (sel.secondary_clicked) menu = MenuRequest{MenuRequest::Kind::Header, col};
  }
  // Sort toggle, its right end kept clear of the column's resize handle.
  bool toggle_hovered = false;
  // Unlike the grip and the selection area, the sort toggle stays active while Alt is held. Its
  // hover is kept for the indicator, which is painted after the name.
  if (interactive) {
    kit::Response sort =
        kit::interact(kit, grid_widget_id(kTagColSort, salt, col),
                      kit_rect(sort_toggle_hit(layout, box, resize_grab)), kit::Sense::Click);
    toggle_hovered = sort.hovered;
    if (sort.clicked) {
      view::toggle_header_sort(tab.view, col, shift, tab.grid.view_changed);
      dc.kit.request_repaint();
    }
  }
  // The name.
  const std::string_view name = col < table.names.size() ? std::string_view(table.names[col]) : "";
  const bool numeric = table.frame && col < table.frame->width() &&
                       frame::is_numeric(table.frame->column(col).type());
  const HeaderLabel label = header_label(box, layout, numeric, header_lines);
  kit::TextFormat f;
  f.family = kit::Family::MonoBold;
  f.size = 12.0f * scale;
  f.color = pal[ui::pal::kSecondaryText];
  kit::LayoutJob job = kit::LayoutJob::simple(name, f, label.wrap_width);
  job.wrap.max_rows = static_cast<std::size_t>(label.max_rows);
  // Breaking at any character lets a long name without spaces fill the allowed rows.
  job.wrap.break_anywhere = true;
  auto galley = kit.layout(job);
  // Numeric columns align the name to the right edge, others to the left.
  const float x =
      numeric ? box.max.x - label.space_after - galley->width : box.min.x + label.space_before;
  // The name is centred vertically, but one taller than the cell starts at the top edge: in a cell
  // 24 high, a galley of 14 is moved down by 5 and one of 30 by 0.
  const float y = box.min.y + std::max(0.0f, (box.height() - galley->height) * 0.5f);
  if (cell.painting()) {
    const ImRect c = vl_table::intersect(cell.max_rect(), cell.clip_rect());
    dl->PushClipRect(c.Min, c.Max, true);
    kit::paint_galley(kit, dl, {x, y}, *galley);
    dl->PopClipRect();
  }
  // Sort indicator.
  paint_sort_indicator(*this, dl, sort_indicator(tab.view.sorts, col, layout.narrow), layout,
                       toggle_hovered, hover);
  if (!shown) return;
  if (rounded) {
    auto mark = kit.layout(kit::LayoutJob::simple(
        kRoundedMark,
        kit::TextFormat{kit::Family::Monospace, 11.0f * scale,
                        ui::ensure_contrast(pal[ui::pal::kWindowFill], pal[ui::pal::kOrange])}));
    kit::paint_galley(kit, dl, {box.min.x + 3.0f, box.max.y - 1.0f - mark->height}, *mark);
  }
  // The repaint request keeps the spinner turning for as long as this column is busy and its
  // header is in view.
  if (busy_column && *busy_column == col) {
    const Rect b = busy_spinner_box(box, scale);
    kit::paint_spinner(dl, kit_rect(b), pal[ui::pal::kAccent], kit.time());
    kit.request_repaint();
  }
}

}  // namespace velmora::grid
