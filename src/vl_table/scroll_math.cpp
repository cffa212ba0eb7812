/*
 * Turns wheel, drag and coasting input, and scroll requests, into the table's scroll offsets.
 * scroll_extent gives the ranges, scroll_input_step moves the offsets, then apply_scroll_requests
 * and resolve_leftover_requests override them in that order, since the second empties whatever
 * requests the first left. State between frames sits in ScrollMemory, while the area offset is
 * passed in and out by reference. Above the height cap the 64-bit true offset leads, and set_true
 * writes it together with the area offset so that the two agree.
 */
#include "vl_table/scroll_math.hpp"

#include <algorithm>
#include <cmath>

#include "vl_table/layout.hpp"

namespace vl_table {

namespace {

double non_negative(double v) {
  return std::isnan(v) || v < 0 ? 0.0 : v;
}

float coast_axis(float v, float f, double dt, float& move) {
  // Testing against f before subtracting keeps the slowdown from reversing the direction, and a
  // zero speed ends here too. At 500 points per second and dt 0.016, f is 16, so the speed becomes
  // 484 and the move 7.744.
  if (f > std::abs(v) || kCoastMinSpeed > std::abs(v)) {
    move = 0.0f;
    return 0.0f;
  }
  v = v > 0 ? v - f : v + f;
  move = static_cast<float>(dt * v);
  return v;
}

// Needs e.max_true above 0, as it is the divisor; the callers check this. With max_true 16776000
// and max_capped 8388000, a t of 1000 gives an area offset of 500. last_area_offset must hold
// exactly what was written, because scroll_input_step takes a later difference for a scroll-bar
// move.
void set_true(const ScrollExtent& e, double t, ScrollMemory& m, Vec2& area) {
  t = std::clamp(t, 0.0, e.max_true);
  area.y = static_cast<float>(t / e.max_true * e.max_capped);
  m.true_offset = t;
  m.last_area_offset = area.y;
}

// The area offset that puts body offset `top` at the viewport's top. It
// rounds up where the float cannot hold `top`: rounded down, a sliver of the
// row above would stay in view and count as the first visible row.
float offset_for_top(double top) {
  const auto f = static_cast<float>(top);
  return static_cast<double>(f) < top ? std::nextafter(f, INFINITY) : f;
}

}  // namespace

ScrollExtent scroll_extent(double body_height, double viewport_h, double viewport_w) {
  ScrollExtent e;
  e.body_height = non_negative(body_height);
  e.viewport_h = non_negative(viewport_h);
  e.viewport_w = non_negative(viewport_w);
  e.capped_height = std::min(e.body_height, kCappedHeight);
  e.max_true = std::max(e.body_height - e.viewport_h, 0.0);
  e.max_capped = std::max(e.capped_height - e.viewport_h, 0.0);
  return e;
}

CoastStep coast_step(Vec2 v, double dt) {
  // With the cap, f is at most 100 and a long frame cannot throw the content far. With dt 0
  // nothing moves and a speed of 20 or more is kept.
  dt = std::min(non_negative(dt), kMaxCoastStep);
  float f = static_cast<float>(kCoastDeceleration * dt);
  CoastStep s;
  s.velocity.x = coast_axis(v.x, f, dt, s.move.x);
  s.velocity.y = coast_axis(v.y, f, dt, s.move.y);
  return s;
}

InputStep scroll_input_step(const ScrollExtent& e, float max_area_x, const ScrollInput& in,
                            ScrollMemory& m, Vec2& area) {
  InputStep out;
  float wheel_y = 0.0f, wheel_x = 0.0f;
  Vec2 d;
  bool panning = false;
  if (in.over_table) {
    wheel_y = in.wheel_y;
    wheel_x = in.wheel_x;
    // This is tested only over the table, so leaving it ends a pan just as a release does.
    if (in.primary_down && in.alt) {
      panning = true;
      d = in.pointer_delta;
    }
  }
  out.wheel_taken = wheel_y != 0.0f || wheel_x != 0.0f;

  // Velocity: none while panning; the pointer's on release; else coasting.
  Vec2 v;
  Vec2 move;
  if (!panning) {
    v = m.was_panning.value_or(false) ? in.pointer_velocity : m.velocity.value_or(Vec2{});
    CoastStep c = coast_step(v, in.dt);
    v = c.velocity;
    move = c.move;
  }
  m.was_panning = panning;

  const Vec2 before = area;
  const double true_before = m.true_offset.value_or(0.0);
  if (e.capped_input()) {
    // Clamped first, as the range may have shrunk since the offset was stored.
    double t = std::clamp(m.true_offset.value_or(0.0), 0.0, e.max_true);
    if (m.last_area_offset && std::abs(area.y - *m.last_area_offset) > kScrollBarMoveThreshold)
      t = std::clamp(area.y / e.max_capped * e.max_true, 0.0, e.max_true);
    double next = t - wheel_y - d.y - move.y;
    double clamped = std::clamp(next, 0.0, e.max_true);
    // At either end the speed is dropped, or the step would go on reporting coasting against the
    // edge.
    if (clamped != next) v.y = 0.0f;
    set_true(e, clamped, m, area);
    float dx = d.x + move.x;
    if (dx != 0.0f) area.x -= dx;
    area.x += wheel_x;
  } else {
    // The scroll area's own wheel, drag and coasting.
    float next_y = area.y - wheel_y - d.y - move.y;
    float clamped_y = std::clamp(next_y, 0.0f, static_cast<float>(e.max_true));
    if (clamped_y != next_y) v.y = 0.0f;
    float next_x = area.x + wheel_x - d.x - move.x;
    float clamped_x = std::clamp(next_x, 0.0f, std::max(max_area_x, 0.0f));
    if (clamped_x != next_x) v.x = 0.0f;
    area = {clamped_x, clamped_y};
  }
  m.velocity = v;
  out.coasting = v.x != 0.0f || v.y != 0.0f;
  // In capped mode a small true movement can round to the same float area offset, so both are
  // compared.
  out.moved = !(area == before) || m.true_offset.value_or(0.0) != true_before;
  return out;
}

double capped_row_target(double top, double bottom, double cur, double viewport_h,
                         ScrollAlign align, float item_spacing_y) {
  switch (align) {
    case ScrollAlign::Start:
      return top - item_spacing_y;
    case ScrollAlign::Center:
      return (top + bottom) / 2 - viewport_h / 2;
    case ScrollAlign::End:
      return bottom - viewport_h;
    case ScrollAlign::MakeVisible:
      if (cur > top) return top;
      // Rows from 160 to 180 with cur 100 and a viewport of 50 reach past 150, so the target is
      // 130. A range below cur that is taller than the viewport shows its end, whereas into_view
      // shows its start.
      if (bottom > cur + viewport_h) return bottom - viewport_h;
      return cur;
  }
  return cur;
}

double into_view(double lo, double hi, double view_lo, double view_size, ScrollAlign align) {
  switch (align) {
    case ScrollAlign::Start:
      return lo;
    case ScrollAlign::Center:
      return (lo + hi) / 2 - view_size / 2;
    case ScrollAlign::End:
      return hi - view_size;
    case ScrollAlign::MakeVisible:
      if (lo < view_lo || hi - lo > view_size) return lo;
      if (hi > view_lo + view_size) return hi - view_size;
      return view_lo;
  }
  return view_lo;
}

void apply_scroll_requests(TableConfig& config, const RequestGeometry& g, bool capped_ran,
                           ScrollMemory& m, Vec2& area, const RowTopFn& row_top) {
  const ScrollExtent& e = g.extent;
  const bool capped_scroll = e.capped() && e.max_true > 0;
  // Column positions count from the first scrolling column, where area.x is 0. With edges 10, 60,
  // 110, 160 and one sticky column, column 2 starts at 50.
  const float sticky_x = g.col_x.empty() ? 0.0f : g.col_x[std::min(g.sticky, g.col_x.size() - 1)];
  auto col_start = [&](std::uint64_t c) { return g.col_x[c] - sticky_x; };

  if (config.scroll_to_rows) {
    const ScrollToRows r = *config.scroll_to_rows;
    if (capped_scroll) {
      double top = row_top(r.first);
      double bottom = row_top(next_row(r.last));
      double cur = capped_ran ? m.true_offset.value_or(0.0) : 0.0;
      set_true(e, capped_row_target(top, bottom, cur, e.viewport_h, r.align, g.item_spacing_y), m,
               area);
      // Capped mode consumes every alignment here, which also lets a column request go ahead
      // below.
      config.scroll_to_rows.reset();
    } else if (!config.scroll_to_columns) {
      if (r.align == ScrollAlign::Start) {
        area.y = offset_for_top(row_top(r.first));
        config.scroll_to_rows.reset();
      } else if (r.align == ScrollAlign::End) {
        area.y = static_cast<float>(row_top(next_row(r.last)) - e.viewport_h);
        config.scroll_to_rows.reset();
      }
    }
  }

  // An anchor comes after the row requests carried out above and so wins over them; a request left
  // for resolve_leftover_requests still overrides it.
  if (config.row_anchor) {
    double y = row_top(config.row_anchor->row) - config.row_anchor->offset;
    if (capped_scroll) {
      set_true(e, y, m, area);
    } else {
      area.y = offset_for_top(y);
    }
    config.row_anchor.reset();
  }

  if (config.scroll_to_columns && !config.scroll_to_rows) {
    const ScrollToColumns c = *config.scroll_to_columns;
    if (c.align == ScrollAlign::Start) {
      area.x = col_start(c.first);
      config.scroll_to_columns.reset();
    } else if (c.align == ScrollAlign::End) {
      area.x = col_start(c.last + 1) - static_cast<float>(std::max(e.viewport_w, 0.0));
      config.scroll_to_columns.reset();
    }
  }

  if (config.column_anchor) {
    area.x = col_start(config.column_anchor->column) - config.column_anchor->offset;
    config.column_anchor.reset();
  }
}

void resolve_leftover_requests(TableConfig& config, const RequestGeometry& g, Vec2& area,
                               const RowTopFn& row_top) {
  const auto& cols = config.scroll_to_columns;
  const auto& rows = config.scroll_to_rows;
  if (!cols && !rows) return;
  ScrollAlign align;
  // The last branch can read cols unchecked: without rows, the early return has made sure it is
  // set.
  if (cols && cols->align != ScrollAlign::MakeVisible) {
    align = cols->align;
  } else if (rows) {
    align = rows->align;
  } else {
    align = cols->align;
  }
  if (cols) {
    const float sticky_x = g.col_x[std::min(g.sticky, g.col_x.size() - 1)];
    // With fixed.x 50, columns from 50 to 100, inner.x 120 and area.x 0, the range is 50 to 150.
    // MakeVisible then gives 30, which puts the columns' right edge at 120, just inside the view.
    double lo = g.col_x[cols->first] - sticky_x;
    double hi = g.fixed.x + (g.col_x[cols->last + 1] - sticky_x);
    area.x = static_cast<float>(into_view(lo, hi, area.x, g.inner.x, align));
  }
  if (rows) {
    double lo = row_top(rows->first);
    double hi = g.fixed.y + row_top(next_row(rows->last));
    const double y = into_view(lo, hi, area.y, g.inner.y, align);
    // Only a view that starts at a row's top needs the rounding up that keeps the row above out.
    area.y = y == lo ? offset_for_top(y) : static_cast<float>(y);
  }
  config.scroll_to_columns.reset();
  config.scroll_to_rows.reset();
}

ScrollBars predict_scroll_bars(Vec2 size, Vec2 content, float bar_size, bool always) {
  ScrollBars b;
  // The vertical bar is settled first because it narrows the room for the width. With size 200 by
  // 100, content 195 by 150 and bars of 14, it appears, and 195 against 186 brings in the
  // horizontal one.
  b.y = always || content.y > size.y;
  b.x = always || content.x > size.x - (b.y ? bar_size : 0.0f);
  return b;
}

}  // namespace vl_table
