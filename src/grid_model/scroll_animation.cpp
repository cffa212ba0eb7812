#include "grid_model/scroll_animation.hpp"

#include <algorithm>
#include <cmath>
#include <utility>

#include "grid_model/navigation.hpp"
#include "grid_model/pinned_groups.hpp"

namespace velmora::grid {
namespace {

// x(k): the left edge of widget column k within the scrolled columns.
double column_left(std::span<const float> widths, std::uint64_t k) {
  const std::uint64_t n = k == 0 ? 0 : std::min<std::uint64_t>(k - 1, widths.size());
  double x = 0.0;
  for (std::uint64_t i = 0; i < n; ++i)
    x += widths[i];
  return x;
}

double clamp_scroll(double s, double content, double view) {
  return std::clamp(s, 0.0, std::max(content - view, 0.0));
}

// One step of a running scroll; true when it moved and wants another frame.
bool step_animation(ScrollAnimation& a, float dt) {
  if (std::fabs(a.goal - a.current) <= kSnapDistance) {
    a.current = a.goal;
    a.state = ScrollState::Idle;
    return false;
  }
  a.current += (a.goal - a.current) * animation_fraction(kScrollRate, dt);
  return true;
}

double body_height(const GridState& g, const ScrollFrame& f) {
  return g.body_rect ? g.body_rect->height() : f.available_height - f.header_height;
}

// Where a row lands at the top of the body: below the pinned headers of its
// groups, as far as the body is tall enough to show the row there too.
struct RowPlace {
  double y = 0.0;       // the row's top in the body
  double row_h = 0.0;   // its height
  double bottom = 0.0;  // its offset below the body's top when at the bottom
  double top = 0.0;     // ... when at the top, below the pinned headers
};

RowPlace row_place(const ScrollFrame& f, std::uint64_t row, double h) {
  RowPlace p;
  p.y = f.tops.top(row);
  p.row_h = f.tops.top(row + 1) - p.y;
  p.bottom = std::max(h - p.row_h, 0.0);
  const auto pinned =
      static_cast<double>(pinned_rows_over(f.group_offsets, f.group_headers, f.max_depth, row));
  p.top = std::min(pinned * f.tops.default_row_height, p.bottom);
  return p;
}

// The offset that shows the row with the least move from view top v, or
// none when it shows already (below the pinned headers, above the bottom).
std::optional<double> visible_offset(const RowPlace& p, double v, double h) {
  if (p.y >= v + p.top && p.y + p.row_h <= v + h) return std::nullopt;
  return p.y < v + p.top ? p.top : p.bottom;
}

void start_row_scroll(GridState& g, const ScrollFrame& f, std::uint64_t row, bool align_top,
                      bool align_bottom) {
  const double h = body_height(g, f);
  const RowPlace p = row_place(f, row, h);
  const double y = p.y;
  double o = p.bottom;
  if (align_bottom) {
    o = p.bottom;
  } else if (align_top) {
    o = 0.0;
  } else if (g.top_anchor) {
    const double v = f.tops.top(g.top_anchor->row) - g.top_anchor->offset;
    o = visible_offset(p, v, h).value_or(y - v);  // fully visible: stays where it is
  }
  const double s = clamp_scroll(y - o, f.tops.top(f.display_rows), h);
  const float target = static_cast<float>(y - s);
  std::uint64_t from = row;
  float current = target;
  if (g.row_scroll.state == ScrollState::Running) {
    from = g.row_scroll.target;
    current = g.row_scroll.current;
  } else if (g.top_anchor) {
    from = g.top_anchor->row;
    current = g.top_anchor->offset;
  }
  if (from != row) current = static_cast<float>(current + y - f.tops.top(from));
  g.row_scroll = ScrollAnimation{row, current, target, ScrollState::Running};
}

void start_col_scroll(GridState& g, const ScrollFrame& f, std::uint64_t col, bool align_end) {
  const std::span<const float> w = f.col_widths;
  const double wd = g.body_rect ? g.body_rect->width() : f.available_width;
  const double x = column_left(w, col);
  const double total = column_left(w, w.size() + 1);
  double wanted = 0.0;
  if (align_end) {
    const double own = col - 1 < w.size() ? w[col - 1] : 0.0;
    wanted = std::max(wd - own, 0.0);
  }
  const double s = clamp_scroll(x - wanted, total, wd);
  const float target = static_cast<float>(x - s);
  std::uint64_t from = col;
  float current = target;
  if (g.col_scroll.state == ScrollState::Running) {
    from = g.col_scroll.target;
    current = g.col_scroll.current;
  } else if (g.col_anchor) {
    from = g.col_anchor->col;
    current = g.col_anchor->offset;
  }
  if (from != col) current = static_cast<float>(current + x - column_left(w, from));
  g.col_scroll = ScrollAnimation{col, current, target, ScrollState::Running};
}

}  // namespace

float animation_fraction(float rate, float dt) {
  return 1.0f - std::exp(-rate * dt);
}

ScrollInstructions consume_scroll_requests(GridState& g, const ScrollFrame& f) {
  ScrollInstructions out;
  std::optional<RowAnchor> restore = std::exchange(g.restore_scroll, std::nullopt);
  std::optional<std::uint64_t> row = std::exchange(g.scroll_to_row, std::nullopt);
  std::optional<std::uint64_t> col = std::exchange(g.scroll_to_col, std::nullopt);
  const bool align_top = std::exchange(g.align_top, false);
  const bool align_bottom = std::exchange(g.align_bottom, false);
  const bool keyboard = std::exchange(g.keyboard_step, false);

  // Requests may come from an earlier frame's ranges: keep them inside the
  // table, and never hand the widget a column when only the gutter exists.
  const std::uint64_t cols = f.col_widths.size();
  if (f.display_rows == 0) {
    row.reset();
    restore.reset();
  } else {
    if (row) row = std::min(*row, f.display_rows - 1);
    if (restore) restore->row = std::min(restore->row, f.display_rows - 1);
  }
  if (cols == 0) {
    col.reset();
    g.col_scroll.state = ScrollState::Idle;
  } else if (col) {
    col = std::clamp<std::uint64_t>(*col, 1, cols);
  }

  const bool changed = g.selection != g.prev_selection;
  g.prev_selection = g.selection;
  out.pixel_selection =
      g.selection && (g.selection_slide.state == SlideState::Sliding || (changed && keyboard));

  if (row) {
    if (keyboard) {
      start_row_scroll(g, f, *row, align_top, align_bottom);
    } else {
      g.row_scroll.state = ScrollState::Idle;
    }
  }
  bool row_animated = false;
  if (g.row_scroll.state == ScrollState::Running) {
    if (f.display_rows == 0) {
      g.row_scroll.state = ScrollState::Idle;
    } else {
      row_animated = true;
      g.row_scroll.target = std::min(g.row_scroll.target, f.display_rows - 1);
      out.repaint |= step_animation(g.row_scroll, f.dt);
    }
  }

  if (col) {
    if (keyboard) {
      start_col_scroll(g, f, *col, align_bottom);
    } else {
      g.col_scroll.state = ScrollState::Idle;
    }
  }
  bool col_animated = false;
  if (g.col_scroll.state == ScrollState::Running) {
    col_animated = true;
    g.col_scroll.target = std::clamp<std::uint64_t>(g.col_scroll.target, 1, cols);
    out.repaint |= step_animation(g.col_scroll, f.dt);
  }

  if (col_animated) {
    out.column_anchor = ColAnchor{g.col_scroll.target, g.col_scroll.current};
  } else if (col) {
    out.scroll_to_columns =
        ScrollRequest{*col, align_bottom ? ScrollAlignment::End : ScrollAlignment::Start};
  }
  if (restore) {
    out.row_anchor = *restore;
  } else if (row_animated) {
    out.row_anchor = RowAnchor{g.row_scroll.target, g.row_scroll.current};
  } else if (row) {
    ScrollAlignment a = ScrollAlignment::MakeVisible;
    if (align_bottom) {
      a = ScrollAlignment::End;
    } else if (align_top || col) {
      a = ScrollAlignment::Start;
    }
    const double h = body_height(g, f);
    const RowPlace p = row_place(f, *row, h);
    // The widget would put the row at the body's top, under the pinned
    // headers: it is placed by an anchor instead. Its minimal scroll needs
    // the view's top, known from the last frame.
    if (p.top > 0.0 && !align_top && !align_bottom && (col || g.top_anchor)) {
      std::optional<double> o = p.top;
      if (!col) {
        const double v = f.tops.top(g.top_anchor->row) - g.top_anchor->offset;
        o = visible_offset(p, v, h);
      }
      if (o) {
        const double s = clamp_scroll(p.y - *o, f.tops.top(f.display_rows), h);
        out.row_anchor = RowAnchor{*row, static_cast<float>(p.y - s)};
      }
    } else {
      out.scroll_to_rows = ScrollRequest{*row, a};
    }
  }
  out.plain_scroll = out.scroll_to_rows.has_value() || out.scroll_to_columns.has_value() ||
                     restore.has_value() || (out.row_anchor.has_value() && !row_animated);
  return out;
}

void keep_top_row_on_resize(GridState& g, const RowSizes& now) {
  const std::optional<RowSizes> before = std::exchange(g.shown_row_sizes, now);
  if (!before || *before == now || !g.top_anchor || g.restore_scroll || g.scroll_to_row) return;
  RowAnchor a = *g.top_anchor;
  // The part of the row above the body keeps its share of the row.
  if (before->default_row_height > 0.0f && std::isfinite(now.default_row_height))
    a.offset *= now.default_row_height / before->default_row_height;
  g.restore_scroll = a;
}

namespace {

std::optional<Rect> slide_target(const GridState& g, const SlideFrame& f) {
  if (f.row_count == 0 || f.col_count == 0 || !f.row_y || !f.col_left) return std::nullopt;
  const CellRect& s = *g.selection;
  const std::uint64_t top = std::min(std::min(s.r1, s.r2), f.row_count - 1);
  const std::uint64_t bottom = std::min(std::max(s.r1, s.r2), f.row_count - 1);
  const std::uint64_t left = std::min(std::min(s.c1, s.c2), f.col_count - 1);
  const std::uint64_t right = std::min(std::max(s.c1, s.c2), f.col_count - 1);
  const std::optional<std::uint64_t> top_row = display_row_of(f.offsets, f.headers, top);
  const std::optional<std::uint64_t> bottom_row = display_row_of(f.offsets, f.headers, bottom);
  if (!top_row || !bottom_row) return std::nullopt;
  // The row after the bottom one in display rows: in a grouped view the next
  // group's header row ends the rectangle, not that group's first member.
  const std::uint64_t after = bottom + 1 == f.row_count ? f.display_rows : *bottom_row + 1;
  const std::optional<float> y0 = f.row_y(*top_row);
  const std::optional<float> y1 = f.row_y(after);
  const std::optional<float> x0 = f.col_left(left + 1);
  if (!y0 || !y1 || !x0 || !f.col_left(right + 1)) return std::nullopt;
  const float x1 = f.col_left(right + 2).value_or(f.header_right);
  return Rect{{*x0, std::max(*y0, f.body_top)}, {x1, std::max(*y1, f.body_top)}};
}

}  // namespace

bool update_selection_slide(GridState& g, const SlideFrame& f) {
  SelectionSlide& slide = g.selection_slide;
  const std::optional<Rect> target = g.selection ? slide_target(g, f) : std::nullopt;
  if (!target) {
    slide.state = SlideState::None;
    return false;
  }
  if (f.pixel_selection && slide.state != SlideState::None) {
    slide.state = SlideState::Sliding;
  } else {
    slide.current = *target;
    slide.state = SlideState::Settled;
  }
  slide.target = *target;
  if (!f.pixel_selection || slide.state != SlideState::Sliding) return false;

  Rect& cur = slide.current;
  const Rect& to = slide.target;
  const bool near = std::fabs(to.min.x - cur.min.x) <= kSnapDistance &&
                    std::fabs(to.min.y - cur.min.y) <= kSnapDistance &&
                    std::fabs(to.max.x - cur.max.x) <= kSnapDistance &&
                    std::fabs(to.max.y - cur.max.y) <= kSnapDistance;
  if (near) {
    slide.current = slide.target;
    slide.state = SlideState::Settled;
    return false;
  }
  const float k = animation_fraction(kSlideRate, f.dt);
  cur.min.x += (to.min.x - cur.min.x) * k;
  cur.min.y += (to.min.y - cur.min.y) * k;
  cur.max.x += (to.max.x - cur.max.x) * k;
  cur.max.y += (to.max.y - cur.max.y) * k;
  return true;
}

}  // namespace velmora::grid
