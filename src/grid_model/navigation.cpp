#include "grid_model/navigation.hpp"

#include <algorithm>
#include <cmath>
#include <utility>

#include "grid_model/group_rows.hpp"

namespace velmora::grid {

std::uint64_t clamp_index(std::int64_t a, std::uint64_t len) {
  if (len == 0 || a <= 0) return 0;
  return std::min(static_cast<std::uint64_t>(a), len - 1);
}

std::optional<std::uint64_t> display_row_of(std::span<const std::uint32_t> offsets,
                                            std::span<const compute::GroupHeader> headers,
                                            std::uint64_t row) {
  if (offsets.size() < 2) return row;
  // Asked every frame a selection is drawn: a search, never a pass over
  // every header.
  const std::optional<std::size_t> i = member_group_of(offsets, headers, row);
  if (!i) return std::nullopt;
  return row - headers[*i].start + offsets[*i] + 1;
}

ScrollTarget locate_scroll_target(std::span<const std::uint32_t> offsets,
                                  std::span<const compute::GroupHeader> headers,
                                  std::span<const std::size_t> visible_order,
                                  std::optional<std::uint64_t> row,
                                  std::optional<std::uint64_t> data_column,
                                  const std::optional<TableViewport>& last_visible, bool force,
                                  std::uint64_t pinned_rows) {
  ScrollTarget t;
  if (row) {
    if (const std::optional<std::uint64_t> dr = display_row_of(offsets, headers, *row)) {
      const bool inside = last_visible && last_visible->row_begin + pinned_rows < *dr &&
                          *dr + 1 < last_visible->row_end;
      t.scroll_row = force || !inside;
      t.row = *dr;
    }
  }
  if (data_column) {
    const auto it = std::find(visible_order.begin(), visible_order.end(), *data_column);
    if (it != visible_order.end()) {
      const std::uint64_t k = static_cast<std::uint64_t>(it - visible_order.begin());
      t.col = k + 1;
      t.scroll_col =
          !last_visible || k + 1 <= last_visible->col_begin || k + 2 >= last_visible->col_end;
    }
  }
  return t;
}

void write_scroll_target(GridState& g, const ScrollTarget& t) {
  g.scroll_to_row = t.scroll_row ? std::optional<std::uint64_t>(t.row) : std::nullopt;
  g.scroll_to_col = t.scroll_col ? std::optional<std::uint64_t>(t.col) : std::nullopt;
}

namespace {

// A target in a group that the layout on screen still shows collapsed,
// while the layout that opens it is on its way: the scroll waits for it,
// as the old layout has no row to scroll to.
bool waits_for_layout(const NavContext& ctx, std::optional<std::uint64_t> row) {
  return ctx.layout_pending && row && !display_row_of(ctx.offsets, ctx.headers, *row);
}

}  // namespace

bool run_search_jump(GridState& g, const NavContext& ctx) {
  if (!g.search_jump) return false;
  if (g.search_hit && waits_for_layout(ctx, g.search_hit->row)) return true;
  g.search_jump = false;
  if (!g.search_hit) return false;
  write_scroll_target(
      g, locate_scroll_target(ctx.offsets, ctx.headers, ctx.visible, g.search_hit->row,
                              g.search_hit->column, ctx.last_visible, false, ctx.pinned_rows));
  return false;
}

namespace {

// The display row to put at the top so that display row `d` lands in the
// middle of a view as tall as the last frame's visible rows. Grouped views
// count the rows shown (group header rows included), so a row above in a
// collapsed group never swallows the scroll.
std::uint64_t centred_top_row(const NavContext& ctx, std::uint64_t d) {
  const TableViewport& v = *ctx.last_visible;
  if (ctx.offsets.size() >= 2) {  // grouped: no row-height index, count rows
    if (v.row_end < v.row_begin) return d;
    const std::uint64_t half = (v.row_end - v.row_begin) / 2;
    return d > half ? d - half : 0;
  }
  const double h = ctx.tops.top(v.row_end) - ctx.tops.top(v.row_begin);
  const double t = ctx.tops.top(d) - h / 2.0;
  if (d == 0 || !(t > 0.0)) return 0;
  return ctx.tops.last_row_at_or_above(t, d);
}

}  // namespace

bool run_goto_request(GridState& g, const NavContext& ctx) {
  if (!g.goto_request) return false;
  if (waits_for_layout(ctx, g.goto_request->row)) return true;
  const GotoRequest req = *std::exchange(g.goto_request, std::nullopt);
  const bool centre_wanted = std::exchange(g.center_on_scroll, false);
  const bool centring = centre_wanted && ctx.last_visible && req.row.has_value();
  ScrollTarget t = locate_scroll_target(ctx.offsets, ctx.headers, ctx.visible, req.row, req.column,
                                        ctx.last_visible, centring, ctx.pinned_rows);
  if (centring && t.scroll_row) t.row = centred_top_row(ctx, t.row);
  write_scroll_target(g, t);
  if (centring) g.align_top = true;
  return false;
}

bool run_viewport_command(GridState& g, const NavContext& ctx) {
  const ViewportCommand cmd = std::exchange(g.viewport_command, ViewportCommand{});
  if (cmd.code == ViewportCode::None || !ctx.last_visible) return false;
  const TableViewport& v = *ctx.last_visible;
  const std::int64_t cols = static_cast<std::int64_t>(ctx.visible.size());  // widget columns - 1
  const std::int64_t cs = static_cast<std::int64_t>(v.col_begin);
  const std::int64_t ce = static_cast<std::int64_t>(v.col_end);
  // The gutter is never scrolled to; without data columns nothing is.
  const auto set_col = [&](std::int64_t k) {
    if (cols == 0) return false;
    g.scroll_to_col = static_cast<std::uint64_t>(std::clamp<std::int64_t>(k, 1, cols));
    return true;
  };
  switch (cmd.code) {
    case ViewportCode::PanUp:
      g.scroll_to_row = v.row_begin == 0 ? 0 : v.row_begin - 1;
      g.align_top = true;
      g.keyboard_step = true;
      break;
    case ViewportCode::PanDown:
      g.scroll_to_row = ctx.display_rows == 0 ? 0 : std::min(v.row_end, ctx.display_rows - 1);
      g.align_bottom = true;
      g.keyboard_step = true;
      break;
    case ViewportCode::PanLeft:
      if (set_col(std::max<std::int64_t>(cs - 1, 1))) g.keyboard_step = true;
      break;
    case ViewportCode::PanRight:
      if (set_col(std::min(ce, cols))) {
        g.align_bottom = true;
        g.keyboard_step = true;
      }
      break;
    case ViewportCode::PageLeft: {
      const std::int64_t n = ce - cs;
      set_col(n > 0 ? std::max<std::int64_t>(cs - n, 1) : std::max<std::int64_t>(cs - 1, 1));
      break;
    }
    case ViewportCode::PageRight:
      set_col(ce > cs ? std::min(ce, cols) : std::min(cs + 1, cols));
      break;
    case ViewportCode::JumpToColumn:
      if (cmd.payload < ctx.visible.size()) {
        g.scroll_to_col = cmd.payload + 1;
        g.keyboard_step = true;
      }
      break;
    default:
      return false;
  }
  return true;
}

namespace {

// The table counts a row whose top lies on the body's bottom edge as
// visible, though it shows nothing (less than half a point). Commands that
// go by the rows in view leave it out: with it a page would skip a row, and
// a pan in a view that ends on a row's bottom would move two rows.
NavContext rows_in_view(const GridState& g, NavContext ctx) {
  if (!ctx.last_visible || !g.top_anchor || !g.body_rect) return ctx;
  TableViewport& v = *ctx.last_visible;
  if (v.row_end <= v.row_begin + 1 || g.top_anchor->row != v.row_begin) return ctx;
  const double bottom = ctx.tops.top(g.top_anchor->row) - g.top_anchor->offset +
                        static_cast<double>(g.body_rect->height());
  if (ctx.tops.top(v.row_end - 1) >= bottom - 0.5) --v.row_end;
  return ctx;
}

}  // namespace

bool run_grid_commands(GridState& g, const NavContext& ctx) {
  const NavContext shown = rows_in_view(g, ctx);
  const bool jump_waits = run_search_jump(g, shown);
  const bool goto_waits = run_goto_request(g, shown);
  const bool nav = run_nav_command(g, shown);
  const bool viewport = run_viewport_command(g, shown);
  return jump_waits || goto_waits || nav || viewport;
}

}  // namespace velmora::grid
