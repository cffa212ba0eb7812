// ImVec2 arithmetic from imgui_internal.h (inline operators only; no ABI effect).
#define IMGUI_DEFINE_MATH_OPERATORS
#include "vl_table/table.hpp"

#include <algorithm>
#include <cmath>
#include <span>
#include <vector>

#include "kit/imgui_util.hpp"
#include "runner/frame.hpp"
#include "vl_table/columns.hpp"
#include "vl_table/input.hpp"
#include "vl_table/layout.hpp"
#include "vl_table/scroll_math.hpp"
#include "vl_table/table_frame.hpp"

namespace vl_table {

using velmora::kit::from_im;
using velmora::kit::to_im;

namespace {

float finite_non_negative(float v) {
  return std::isfinite(v) && v > 0.0f ? v : 0.0f;
}

// Whether the pointer is over the table and no other window covers it there.
bool pointer_over(const ImRect& rect) {
  if (!ImGui::IsMousePosValid()) return false;
  if (!ImGui::IsWindowHovered(ImGuiHoveredFlags_ChildWindows |
                              ImGuiHoveredFlags_AllowWhenBlockedByActiveItem))
    return false;
  return rect.Contains(ImGui::GetIO().MousePos);
}

struct Body {
  TableUi& ui;
  Region& region;
  TableConfig& config;
  TableDelegate& delegate;
  TableState& state;
  Id table_id;
  bool first_show;
  std::span<const TableColumn> cols;
  std::span<const float> col_x;
  std::vector<float> header_y;
  Vec2 fixed;
};

// The resizable columns whose handle, pressed or held last frame, completes a
// double click now. Each handle remembers its column; a handle whose column
// now has another identity counts for none.
std::vector<std::size_t> double_clicked_columns(std::span<const TableColumn> cols,
                                                const TableTemp& temp, Id table_id,
                                                const velmora::runner::FrameInput& input) {
  std::vector<std::size_t> out;
  if (input.rerun || !double_click_released(input)) return out;
  for (const auto& [hid, h] : temp.handles) {
    if (!h.pressed_or_held || h.column >= cols.size()) continue;
    const TableColumn& c = cols[h.column];
    if (c.resizable && derive_id(table_id, Salt::Handle, column_identity(c, h.column)) == hid)
      out.push_back(h.column);
  }
  std::sort(out.begin(), out.end());
  return out;
}

ImRect table_show_body(Body& b) {
  velmora::runner::Frame& frame = b.ui.frame;
  velmora::runner::FrameInput& input = frame.input();
  TableTemp& temp = b.ui.memory.temp(b.table_id);
  const std::span<const TableColumn> cols = b.cols;
  const std::size_t n = cols.size();
  const std::size_t s = static_cast<std::size_t>(b.config.num_sticky_cols);

  if (!b.config.column_set || b.config.column_set->any_auto_size()) {
    for (const TableColumn& c : cols) {
      if (c.auto_size_this_frame) frame.request_discard("sizing the table's columns");
    }
  }

  ImGuiContext* ctx = ImGui::GetCurrentContext();
  auto row_top = [&](std::uint64_t r) { return b.delegate.row_top(ctx, b.table_id, r); };

  // Geometry: the scroll area covers the table; its scroll bars take room
  // from the viewport, which is what the scroll range is measured against.
  const double body_height = row_top(b.config.num_rows);
  const Vec2 avail = from_im(b.region.available());
  const Vec2 outer{std::max(finite_non_negative(avail.x) - b.fixed.x, 0.0f),
                   std::max(finite_non_negative(avail.y) - b.fixed.y, 0.0f)};
  const Vec2 size{std::max(1.0f, std::floor(b.fixed.x + outer.x)),
                  std::max(1.0f, std::floor(b.fixed.y + outer.y))};
  const float scrolled_width = b.col_x[n] - b.col_x[s];
  const float bar = ImGui::GetStyle().ScrollbarSize;
  const double capped =
      std::min(std::isfinite(body_height) && body_height > 0 ? body_height : 0.0, kCappedHeight);
  const Vec2 content{b.fixed.x + scrolled_width, b.fixed.y + static_cast<float>(capped)};
  const ScrollBars bars = predict_scroll_bars(size, content, bar, b.config.scroll_area_flag);
  const Vec2 inner{size.x - (bars.y ? bar : 0.0f), size.y - (bars.x ? bar : 0.0f)};
  const ScrollExtent extent = scroll_extent(body_height, inner.y - b.fixed.y, inner.x - b.fixed.x);

  ScrollMemory& sm = temp.scroll;
  Vec2 area = sm.area.value_or(Vec2{});
  const ImRect over_rect =
      intersect(ImRect(b.region.cursor(), b.region.cursor() + to_im(avail)), b.region.clip_rect());
  const ScrollInput in = scroll_input(input, pointer_over(over_rect));
  const float max_area_x = std::max(scrolled_width - static_cast<float>(extent.viewport_w), 0.0f);
  const InputStep step = scroll_input_step(extent, max_area_x, in, sm, area);
  if (step.wheel_taken) input.wheel = {};
  // Coasting advances on frames the runner would not otherwise draw.
  if (step.coasting) frame.request_repaint();

  RequestGeometry geo;
  geo.extent = extent;
  geo.col_x = b.col_x;
  geo.sticky = s;
  geo.fixed = b.fixed;
  geo.inner = inner;
  geo.item_spacing_y = ImGui::GetStyle().ItemSpacing.y;
  // Requests are carried out before the layout, so this frame shows them.
  apply_scroll_requests(b.config, geo, extent.capped_input(), sm, area, row_top);
  resolve_leftover_requests(b.config, geo, area, row_top);

  TableFrame tf(b.delegate, b.config, cols, b.state, b.table_id, temp);
  if (extent.capped())
    tf.true_offset = std::clamp(sm.true_offset.value_or(0.0), 0.0, extent.max_true);
  tf.col_x = b.col_x;
  tf.header_y = b.header_y;
  tf.show_all_columns = b.first_show;
  tf.handles_interactive = !in.alt && !b.region.disabled() && !b.region.invisible();

  SplitScroll p;
  p.table_id = b.table_id;
  p.fixed = b.fixed;
  p.size = size;
  p.content = Vec2{scrolled_width, static_cast<float>(capped)};
  p.always_bars = b.config.scroll_area_flag;
  p.keep_written_y = extent.capped_input();
  SplitResult r = split_scroll_body(b.region, p, area, tf);
  sm.area = area;
  temp.vertical_bar = r.bars_y;
  // A body that grows past the cap goes on from where the area was.
  if (!extent.capped()) sm.true_offset = area.y;
  // A scroll-bar drag is adopted by the next show, and a wrong guess of the
  // bars (a new area shows none in its first frame) is put right by it.
  if (r.user_moved || r.bars_x != bars.x || r.bars_y != bars.y) frame.request_repaint();
  return r.rect;
}

}  // namespace

Id table_id(const Region& region, Id id_salt) {
  return derive_id(region.id(), Salt::Table, id_salt);
}

ImRect table_show(TableUi& ui, Region& region, TableConfig& config, TableDelegate& delegate) {
  sanitize_config(config);
  const Id id = table_id(region, config.id_salt);

  std::optional<TableState> loaded = ui.memory.load_table_state(id);
  const bool first_show = !loaded;
  TableState state = loaded ? std::move(*loaded) : TableState{};
  TableTemp& temp = ui.memory.temp(id);
  const float available = finite_non_negative(region.available().x);

  // Auto-size: a double click completed on a handle that was pressed last frame.
  const std::vector<std::size_t> double_clicked =
      double_clicked_columns(config.column_set ? config.column_set->columns()
                                               : std::span<const TableColumn>(config.columns),
                             temp, id, ui.frame.input());
  // A column set is shown as it is unless this show changes a column.
  if (config.column_set && (first_show || config.sizing_mode != ColumnSizingMode::Off ||
                            !state.col_widths.empty() || !double_clicked.empty())) {
    const std::span<const TableColumn> shared = config.column_set->columns();
    config.columns.assign(shared.begin(), shared.end());
    config.column_set.reset();
  }
  if (config.column_set) {
    state.parent_width = available;
  } else {
    settle_widths(config.columns, state, first_show, config.sizing_mode, available);
    for (std::size_t c : double_clicked)
      config.columns[c].auto_size_this_frame = true;
  }
  const std::span<const TableColumn> cols = config.column_set
                                                ? config.column_set->columns()
                                                : std::span<const TableColumn>(config.columns);

  // ImGui places child windows on whole points; the table starts where its
  // scroll area will.
  const ImVec2 origin(std::floor(region.cursor().x), std::floor(region.cursor().y));
  const std::uint8_t flags =
      first_show ? Region::kDisabled | Region::kInvisible | Region::kSizingPass : 0;
  Region table_region =
      region.child(derive_id(id, Salt::TableRegion), ImRect(origin, region.max_rect().Max),
                   region.clip_rect(), flags);
  table_region.set_cursor(origin);
  if (first_show) ui.frame.request_discard("sizing the whole table");

  Body body{ui, table_region, config, delegate, state, id, first_show, cols, {}, {}, {}};
  std::vector<float> own_edges;
  if (config.column_set) {
    // The same set at the same origin has the same edges: a show of a very
    // wide table does not walk its columns.
    EdgeCache& e = temp.edges;
    if (e.set != config.column_set || e.x0 != origin.x || e.col_x.empty()) {
      e.set = config.column_set;
      e.x0 = origin.x;
      column_edges_into(e.col_x, origin.x, cols);
    }
    body.col_x = e.col_x;
  } else {
    temp.edges = EdgeCache{};
    own_edges = column_edges(origin.x, cols);
    body.col_x = own_edges;
  }
  body.header_y = header_edges(origin.y, config.headers);
  const std::size_t s = static_cast<std::size_t>(config.num_sticky_cols);
  body.fixed = Vec2{body.col_x[s] - body.col_x[0], body.header_y.back() - body.header_y[0]};

  if (table_region.disabled()) ImGui::BeginDisabled(true);
  ImRect rect = table_show_body(body);
  if (table_region.disabled()) ImGui::EndDisabled();

  ui.memory.save_table_state(id, state);
  region.mark_used(rect);
  region.set_cursor(ImVec2(region.cursor().x, std::max(region.cursor().y, rect.Max.y)));
  return rect;
}

}  // namespace vl_table
