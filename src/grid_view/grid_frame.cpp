// The grid frame: the per-frame driver of a tab's table. It fits widths,
// keeps the row heights, runs the posted commands, turns scroll wishes into
// the widget's anchors, shows the table through the delegate and then reads
// back anchors, border drags and what the cells recorded for the overlays.

#define IMGUI_DEFINE_MATH_OPERATORS
#include "grid_view/grid_frame.hpp"

#include <algorithm>
#include <cmath>
#include <utility>

#include <imgui_internal.h>

#include "core/background_drop.hpp"
#include "engine/pump.hpp"
#include "grid_model/auto_widths.hpp"
#include "grid_model/cells_ahead.hpp"
#include "grid_model/column_layout.hpp"
#include "grid_model/gutter.hpp"
#include "grid_model/navigation.hpp"
#include "grid_model/row_geometry.hpp"
#include "grid_model/scroll_animation.hpp"
#include "grid_model/width_job.hpp"
#include "grid_view/cell_delegate.hpp"
#include "grid_view/grid_menus.hpp"
#include "grid_view/grid_overlays.hpp"
#include "grid_view/grid_paint.hpp"
#include "kit/utf8.hpp"
#include "search/query.hpp"
#include "view/column_settings.hpp"
#include "view/rule_ops.hpp"
#include "vl_table/input.hpp"
#include "vl_table/table.hpp"

namespace velmora::grid {

namespace {

constexpr vl_table::Id kColWidthTag = 0x766c5f636f6c5f77;  // "vl_col_w"

vl_table::ScrollAlign to_table_align(ScrollAlignment a) {
  switch (a) {
    case ScrollAlignment::Start:
      return vl_table::ScrollAlign::Start;
    case ScrollAlignment::End:
      return vl_table::ScrollAlign::End;
    case ScrollAlignment::MakeVisible:
      break;
  }
  return vl_table::ScrollAlign::MakeVisible;
}

// The positions in the visible order of the data columns the widget drew in
// the show `viewport` describes (widget column k shows position k - 1), one
// more on each side; all of them before any show.
std::pair<std::size_t, std::size_t> drawn_positions(const std::optional<TableViewport>& viewport,
                                                    std::size_t visible_count) {
  if (!viewport) return {0, visible_count};
  const std::uint64_t first = viewport->col_begin > 1 ? viewport->col_begin - 2 : 0;
  const std::uint64_t end = viewport->col_end;
  return {static_cast<std::size_t>(std::min<std::uint64_t>(first, visible_count)),
          static_cast<std::size_t>(std::min<std::uint64_t>(end, visible_count))};
}

// On the width job: the widget's list for `columns` data columns and the
// gutter, its pages touched there.
std::shared_ptr<void> widget_column_storage(std::size_t columns) {
  auto list = std::make_shared<std::vector<vl_table::TableColumn>>(columns + 1);
  list->clear();
  return list;
}

}  // namespace

vl_table::Id column_width_id(std::uint64_t column) {
  const vl_table::Id id = vl_table::derive_id(kColWidthTag, vl_table::Salt::ColumnIndex, column);
  return id == 0 ? 1 : id;
}

void reset_table_state_widths(vl_table::TableState& state) {
  state.col_widths.clear();
}

void reset_table_state_widths(vl_table::TableMemory& tables, vl_table::Id table_id) {
  vl_table::TableState state = tables.load_table_state(table_id).value_or(vl_table::TableState{});
  reset_table_state_widths(state);
  tables.save_table_state(table_id, state);
}

std::shared_ptr<const vl_table::ColumnSet> widget_columns(vl_table::TableMemory& tables,
                                                          vl_table::Id table_id,
                                                          const ColumnLayout& layout,
                                                          std::span<const std::size_t> visible,
                                                          float gutter_width, float min_width,
                                                          std::shared_ptr<void>* spare) {
  if (const vl_table::TableTemp* t = tables.find_temp(table_id);
      t != nullptr && t->edges.set && t->edges.set->tag() == layout.serial)
    return t->edges.set;
  // The new list goes into the old one's memory: the widget gets the new
  // set this frame and would only drop the old one.
  std::vector<vl_table::TableColumn> columns;
  if (tables.find_temp(table_id) != nullptr)
    columns = vl_table::ColumnSet::take_storage(std::move(tables.temp(table_id).edges.set));
  if (spare != nullptr && *spare) {
    auto& list = *std::static_pointer_cast<std::vector<vl_table::TableColumn>>(*spare);
    if (list.capacity() > columns.capacity()) std::swap(columns, list);
    drop_in_background(std::exchange(*spare, nullptr));
  }
  columns.clear();
  columns.reserve(visible.size() + 1);
  vl_table::TableColumn gutter;
  gutter.width_min = 4.0f;
  gutter.width = gutter_width;
  gutter.resizable = false;
  columns.push_back(gutter);
  const std::size_t n = std::min(visible.size(), layout.widths.size());
  for (std::size_t i = 0; i < n; ++i) {
    vl_table::TableColumn c;
    c.width_min = min_width;
    c.id = column_width_id(visible[i]);
    c.width = layout.widths[i];
    columns.push_back(c);
  }
  return std::make_shared<const vl_table::ColumnSet>(std::move(columns), layout.serial);
}

GridFrameResult show_grid_table(kit::DrawContext& dc, vl_table::TableMemory& tables,
                                engine::TabDocument& tab, vl_table::Region& region,
                                const GridDisplayPrefs& prefs, const PaneTableInputs& inputs) {
  GridFrameResult result;
  GridState& g = tab.grid;
  const buffer::TableBuffer& table = tab.buffer;
  runner::FrameInput& input = dc.frame.input();
  const std::size_t ncols = table.column_count();
  const compute::RowList empty_rows;
  const compute::RowList& order = tab.display_rows ? *tab.display_rows : empty_rows;
  const std::uint64_t n_rows = order.size();
  const float scale = finite_scale(prefs.cell_font_scale);

  // 1. Grouping.
  const std::vector<std::size_t> applied_groups =
      view::enabled_group_columns(tab.applied_group_keys);
  // The layout always belongs to the shown headers (one offset per header
  // plus one); anything else is drawn ungrouped rather than indexed past.
  const bool grouped = !applied_groups.empty() && !tab.group_headers->empty() &&
                       tab.grouped_layout.offsets.size() == tab.group_headers->size() + 1;
  const std::uint64_t display_count = grouped ? tab.grouped_layout.row_count : n_rows;
  const std::span<const std::uint32_t> offsets =
      grouped ? std::span<const std::uint32_t>(tab.grouped_layout.offsets)
              : std::span<const std::uint32_t>();
  const std::span<const compute::GroupHeader> headers =
      grouped ? std::span<const compute::GroupHeader>(*tab.group_headers)
              : std::span<const compute::GroupHeader>();

  // 2. Drag flags end with the button. One let go in this frame ends them
  // after the show, so the cells still take the move that came with it.
  const auto end_drags = [&g] {
    g.drag_selecting = false;
    g.handle_dragging = false;
  };
  if (!input.pointer.down[0] && !vl_table::primary_released(input)) end_drags();

  // 3, 4. Visible order and measures.
  // Held for the whole frame: the cells and menus may edit the order.
  const std::shared_ptr<const std::vector<std::size_t>> visible_held =
      tab.layout_cache.shown_order.shared(tab.view, ncols, tab.applied_group_keys);
  const std::vector<std::size_t>& visible = *visible_held;
  const float ch = digit_advance_width(dc.measure, scale);
  const float avail_w = std::max(region.available().x, 1.0f);
  const float avail_h = std::max(region.available().y, 0.0f);

  // 5. Widths.
  const bool had_statistics = statistics_current(tab.layout_cache, tab.data_version);
  GutterInputs gin;
  gin.loading = inputs.loading;
  gin.rows = n_rows;
  gin.file_size = tab.file_size;
  if (tab.first_chunk_stats) {
    gin.first_chunk_rows = tab.first_chunk_stats->rows;
    gin.first_chunk_bytes = tab.first_chunk_stats->bytes;
  }
  gin.scale = scale;
  const float gutter_w = update_gutter(tab.layout_cache, gin);
  const vl_table::Id salt = tab.tab_id;
  const vl_table::Id table_id = vl_table::table_id(region, salt);
  // The widths leave room for the vertical scroll bar the table drew last
  // frame; a change of it is seen after the show below.
  const vl_table::TableTemp* shown_temp = tables.find_temp(table_id);
  const bool bar_at_fit = shown_temp != nullptr && shown_temp->vertical_bar;
  FitParams fit;
  fit.available_width = avail_w;
  fit.gutter_width = gutter_w;
  fit.ch = ch;
  fit.scale = scale;
  fit.compact_numbers = prefs.compact_numbers;
  fit.auto_wrap = prefs.auto_wrap;
  fit.pixels_per_point = dc.frame.pixels_per_point();
  fit.scroll_bar = bar_at_fit ? ImGui::GetStyle().ScrollbarSize : 0.0f;
  WidthJobInputs wj;
  wj.table = &table;
  wj.data_version = tab.data_version;
  if (auto& h = tab.head_width_sample; h && h->data_version == tab.data_version) {
    wj.head = &h->samples;
    wj.head_rows = h->row_count;
  }
  wj.fit = fit;
  wj.widget_columns = widget_column_storage;
  wj.spawner = tab.gui_context.spawner;
  wj.repaint = tab.gui_context.repaint;
  const StatisticsState stats_state =
      ensure_width_statistics_in_background(tab.layout_cache, tab.fitted_widths, wj);
  if (!had_statistics && tab.layout_cache.statistics) engine::check_widths_against_scan(tab);
  // While the job builds them the widths stay as they are. A table shown
  // for the first time waits for them: its lists are mapped by the job.
  const bool fit_pending = stats_state == StatisticsState::Pending;
  if (fit_pending) {
    note_width_without_fit(tab.layout_cache, fit);
    if (!tab.layout_cache.columns.valid) return result;
  } else {
    update_fitted_widths(tab.fitted_widths, tab.layout_cache, g, tab.table_viewport, display_count,
                         visible.size(), fit);
  }
  reset_table_state_widths(tables, table_id);

  // 6. Per-column layout (widths, wrap flags, header lines, line estimate),
  // derived again only when what it comes from changed; row geometry.
  ColumnLayoutInputs lin;
  lin.visible = visible;
  lin.order_serial = tab.layout_cache.shown_order.serial();
  lin.fitted = &tab.fitted_widths;
  lin.fit_serial = tab.layout_cache.fit_serial;
  lin.data_version = tab.data_version;
  lin.ch = ch;
  lin.scale = scale;
  lin.gutter_width = gutter_w;
  lin.hold = fit_pending;
  refresh_column_layout(tab.layout_cache.columns, tab.view, table, lin);
  const ColumnLayout& layout = tab.layout_cache.columns;
  const std::span<const float> widths = layout.widths;
  const std::uint8_t estimate = layout.line_estimate;
  const std::uint64_t header_lines = layout.header_lines;
  const RowGeometry geo = row_geometry(scale, prefs.density == ui::Density::Comfortable);
  const float default_row_h = geo.row_height(estimate);
  const float header_h = header_height(geo, static_cast<std::uint8_t>(header_lines));

  // 7. Widget columns: the list the widget kept from the last show when it
  // was built from this layout, else a new one.
  vl_table::TableConfig config;
  WidthJob& width_job = tab.layout_cache.width_job;
  config.column_set = widget_columns(tables, table_id, layout, visible, gutter_w,
                                     min_column_width(scale, ch), &width_job.spare_columns);
  if (width_job.spare_edges.capacity() > 0) {
    std::vector<float>& edges = tables.temp(table_id).edges.col_x;
    if (width_job.spare_edges.capacity() > edges.capacity())
      std::swap(edges, width_job.spare_edges);
    drop_in_background(std::exchange(width_job.spare_edges, {}));
  }
  config.headers.push_back(vl_table::HeaderRow{header_h, {}});
  config.num_sticky_cols = 1;
  config.num_rows = display_count;
  config.id_salt = salt;

  // 8. Wrap request and row heights.
  const std::uint8_t max_lines =
      max_line_count(tab.view.row_lines, g.resizing_column, avail_h, geo);
  if (grouped || layout.wrap_columns.empty()) {
    g.wrap_request.reset();
  } else {
    g.wrap_request = WrapRequest{layout.wrap_columns, max_lines};
  }
  RowHeightIndex frame_local;
  RowHeightUpkeep up;
  up.grouped = grouped;
  up.row_count = n_rows;
  up.estimate = estimate;
  up.max_lines = max_lines;
  up.uniform_height = tab.view.uniform_height;
  up.wrap = g.wrap_request ? &*g.wrap_request : nullptr;
  if (tab.table_viewport)
    up.visible_rows = std::make_pair(tab.table_viewport->row_begin, tab.table_viewport->row_end);
  const RowHeightIndex* heights =
      upkeep_row_heights(tab.row_heights, up, WindowSource{table, order}, frame_local);

  // 9, 10. Search and the delegate.
  GridCellDelegate del(dc, tab);
  if (g.selection) {
    const CellRect& s = *g.selection;
    del.selection_snapshot = CellRect{std::min(s.r1, s.r2), std::min(s.c1, s.c2),
                                      std::max(s.r1, s.r2), std::max(s.c1, s.c2)};
  }
  del.visible = visible;
  del.display_rows = order;
  del.row_count = n_rows;
  del.group_headers = headers;
  del.group_header_rows = offsets;
  del.group_by_column.assign(ncols, false);
  for (std::size_t c : applied_groups)
    if (c < ncols) del.group_by_column[c] = true;
  del.wrap = layout.wrap;
  del.widths = widths;
  del.fitted = &tab.fitted_widths;
  if (g.search.open && g.search.mode == SearchMode::Find) {
    search::SearchMatcher m =
        search::build_search_matcher(g.search.query, g.search.case_sensitive, g.search.regex);
    if (search::can_match(m)) {
      del.matcher = std::move(m);
      del.search_scope.assign(ncols, false);
      for (std::size_t c : search::scoped_columns(g.search.scope, visible))
        if (c < ncols) del.search_scope[c] = true;
    }
  }
  del.salt = salt;
  del.heights = heights;
  del.auto_wrap_aspect = prefs.auto_wrap_aspect;
  del.fit_wrap_aspect = prefs.fit_wrap_aspect;
  del.width_scan = inputs.width_scan;
  del.busy_column = inputs.busy_column;
  del.header_lines = header_lines;
  del.default_row_lines = estimate;
  del.marked_column = tab.layout_cache.marked_column;
  del.default_row_height_ = default_row_h;
  del.line_height = geo.line_height;
  del.row_pad = geo.row_pad;
  del.scale = scale;
  del.ch = ch;
  del.pixels_per_point = dc.frame.pixels_per_point();
  del.resize_grab = 4.0f;
  del.alt = input.mods.alt;
  del.shift = input.mods.shift;
  del.dragged_column = dragged_header_column(tab.tab_id);
  for (const runner::PointerButtonEvent& e : input.pointer.buttons)
    if (e.button == runner::PointerButton::Primary && !e.down) del.pointer_released = true;
  del.rows.reserve(64);

  // 11. Commands.
  RowTops tops{heights, geo, default_row_h};
  NavContext nav;
  nav.row_count = n_rows;
  nav.visible = visible;
  nav.offsets = offsets;
  nav.headers = headers;
  nav.last_visible = tab.table_viewport;
  nav.display_rows = display_count;
  nav.tops = tops;
  const std::uint64_t max_depth = grouped ? tab.grouped_layout.max_depth : 0;
  nav.pinned_rows = grouped ? max_depth + 1 : 0;
  nav.layout_pending = g.layout_changed || !tab.layout_slot.empty();
  if (run_grid_commands(g, nav)) dc.kit.request_repaint();
  keep_top_row_on_resize(g, RowSizes{geo.line_height, geo.row_pad, default_row_h});

  // 12. Scrolling.
  ScrollFrame sf;
  sf.tops = tops;
  sf.display_rows = display_count;
  sf.col_widths = widths;
  sf.available_height = avail_h;
  sf.header_height = header_h;
  sf.available_width = std::max(avail_w - gutter_w, 1.0f);
  sf.dt = static_cast<float>(input.dt);
  sf.group_offsets = offsets;
  sf.group_headers = headers;
  sf.max_depth = max_depth;
  const ScrollInstructions si = consume_scroll_requests(g, sf);
  if (si.repaint) dc.kit.request_repaint();
  del.pixel_selection = si.pixel_selection;
  if (si.row_anchor)
    config.row_anchor = vl_table::RowAnchor{si.row_anchor->row, si.row_anchor->offset};
  if (si.column_anchor)
    config.column_anchor = vl_table::ColumnAnchor{si.column_anchor->col, si.column_anchor->offset};
  if (si.scroll_to_rows)
    config.scroll_to_rows =
        vl_table::ScrollToRows{si.scroll_to_rows->index, si.scroll_to_rows->index,
                               to_table_align(si.scroll_to_rows->align)};
  if (si.scroll_to_columns)
    config.scroll_to_columns =
        vl_table::ScrollToColumns{si.scroll_to_columns->index, si.scroll_to_columns->index,
                                  to_table_align(si.scroll_to_columns->align)};

  // A double click completes on a handle pressed in an earlier frame: the
  // show below overwrites that record with this frame's (released) state.
  // Only columns the widget drew have handles: those of its last viewport.
  const auto [pressed_first, pressed_end] = drawn_positions(tab.table_viewport, visible.size());
  std::vector<bool> handle_was_pressed(pressed_end - pressed_first, false);
  if (const vl_table::TableTemp* temp = tables.find_temp(table_id)) {
    for (std::size_t i = pressed_first; i < pressed_end; ++i) {
      const vl_table::Id hid =
          vl_table::derive_id(table_id, vl_table::Salt::Handle, column_width_id(visible[i]));
      if (auto it = temp->handles.find(hid); it != temp->handles.end())
        handle_was_pressed[i - pressed_first] = it->second.pressed_or_held;
    }
  }

  // 13. Show.
  tab.cell_cache.begin_frame();
  vl_table::TableUi ui{dc.frame, tables};
  const ImRect rect = vl_table::table_show(ui, region, config, del);
  if (!input.pointer.down[0]) end_drags();
  const Rect table_box = box_of(rect);
  const float body_top = rect.Min.y + header_h;
  result.rows_drawn = del.rows_drawn;
  // The vertical bar came or went: the next frame fits the widths to it.
  if (const vl_table::TableTemp* t = tables.find_temp(table_id); t && t->vertical_bar != bar_at_fit)
    dc.kit.request_repaint();

  // 14, 15. Anchors for the next frame.
  const auto row_top_fn = [&](std::uint64_t r) { return tops.top(r); };
  if (!g.resizing_column) {
    if (tab.table_viewport) {
      const std::uint64_t first = tab.table_viewport->row_begin;
      if (auto y = del.rows.nearest(first, row_top_fn))
        g.top_anchor = RowAnchor{first, *y - body_top};
    }
  } else if (tab.view.row_lines == kFitRowLines) {
    g.restore_scroll = g.top_anchor;
  }
  if (auto& vp = tab.table_viewport) {
    const std::uint64_t first = vp->row_begin;
    vp->top_row = first;
    if (auto y = del.rows.nearest(first, row_top_fn))
      vp->top_row =
          top_row_of_view(first, vp->row_end, *y - body_top, tops.top(first + 1) - tops.top(first));
  }
  if (tab.table_viewport) {
    const std::uint64_t c = tab.table_viewport->col_begin + tab.table_viewport->num_sticky_cols;
    if (const std::optional<float> left = del.col_left.at(c); left && c <= visible.size())
      g.col_anchor = ColAnchor{c, *left - (rect.Min.x + gutter_w)};
  }
  // The cells around the view, for the read-ahead job: those the delegate
  // reads, in the columns on screen (a page step keeps them).
  tab.cells_ahead.clear();
  if (tab.table_viewport) {
    std::vector<std::size_t> read_columns;
    const auto [first, end] = drawn_positions(tab.table_viewport, visible.size());
    for (std::size_t i = first; i < end; ++i) {
      const std::size_t c = visible[i];
      if (!del.is_group_column(c) || (c < tab.view.heat.size() && tab.view.heat[c]))
        read_columns.push_back(c);
    }
    tab.cells_ahead =
        cells_around_view(offsets, headers, order, display_count, tab.table_viewport->row_begin,
                          tab.table_viewport->row_end, read_columns);
  }
  // 16. Body rectangle.
  if (del.widest_row) {
    const ImRect& w = *del.widest_row;
    g.body_rect = Rect::from_size({w.Min.x, w.Min.y}, {w.GetWidth(), w.GetHeight()});
  }

  // 18. Pan cursor.
  if (input.mods.alt && ImGui::IsMousePosValid()) {
    const ImRect over = vl_table::intersect(rect, region.clip_rect());
    if (over.Contains(ImGui::GetIO().MousePos) &&
        ImGui::IsWindowHovered(ImGuiHoveredFlags_ChildWindows))
      dc.frame.set_cursor(std::any_of(input.pointer.down.begin(), input.pointer.down.end(),
                                      [](bool d) { return d; })
                              ? runner::Cursor::Grabbing
                              : runner::Cursor::Grab);
  }

  // 19. Border drags and double clicks.
  {
    std::optional<vl_table::TableState> state = tables.load_table_state(table_id);
    const vl_table::TableTemp* temp = tables.find_temp(table_id);
    std::vector<BorderHandle> handles;
    const bool double_released = vl_table::double_click_released(input);
    // The handles this show recorded lie in its viewport, and so does every
    // column the border rules can act on.
    const auto [first, end] = drawn_positions(tab.table_viewport, visible.size());
    for (std::size_t i = first; i < end; ++i) {
      BorderHandle h;
      h.column = visible[i];
      const vl_table::Id cid = column_width_id(visible[i]);
      if (state) {
        if (auto it = state->col_widths.find(cid); it != state->col_widths.end())
          h.stored_width = it->second;
      }
      if (temp) {
        const vl_table::Id hid = vl_table::derive_id(table_id, vl_table::Salt::Handle, cid);
        if (auto it = temp->handles.find(hid); it != temp->handles.end()) {
          h.dragged = it->second.drag_start.has_value() || it->second.drag_ended;
          h.double_clicked = double_released && i >= pressed_first && i < pressed_end &&
                             handle_was_pressed[i - pressed_first];
          if (it->second.rect) h.handle_center_x = it->second.rect->center().x;
        }
      }
      handles.push_back(h);
    }
    std::optional<float> pointer_x;
    if (input.pointer.pos) pointer_x = input.pointer.pos->x;
    if (apply_border_handles(tab.view, g, tab.layout_cache, state.has_value(), handles, pointer_x,
                             ch, scale))
      dc.kit.request_repaint();
  }

  // 17, 20-25. Overlays.
  OverlayFrame of{dc, tab, del};
  of.table = table_box;
  of.region_clip = box_of(region.clip_rect());
  of.region_id = region.id();
  of.header_height = header_h;
  of.gutter_width = gutter_w;
  of.default_row_height = default_row_h;
  of.scale = scale;
  of.visible = visible;
  of.display_count = display_count;
  of.row_count = n_rows;
  of.offsets = offsets;
  of.headers = headers;
  of.tops = tops;
  of.grouped = grouped;
  of.reshape = inputs.reshape;
  of.aggregates_pending = inputs.aggregates_pending;
  of.dt = sf.dt;
  paint_grid_overlays(of);

  // Menus and the column drag, outside the table's windows.
  update_header_drag(tab.tab_id, del.drag_started_column, del.drop_done, input.pointer.down[0]);
  result.copy_requested = show_grid_menus(dc, tab, del.menu, visible, scale, ch, prefs);
  return result;
}

}  // namespace velmora::grid
