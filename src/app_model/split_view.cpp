/*
 * Turns pane indices into the active and shown tabs, repairs them when the tab list changes, and
 * converts between the divider's ratio and its position. The functions work on the SplitView
 * alone, so the caller passes the tab count and calls the adjustment that matches its insertion or
 * removal.
 */
#include "app_model/split_view.hpp"

#include <algorithm>
#include <cmath>

namespace velmora::app {

std::optional<std::size_t> active_tab_index(const SplitView& split, std::size_t count) {
  if (count == 0) return std::nullopt;
  const std::uint64_t p = split.is_split ? split.panes[split.focused == 0 ? 0 : 1] : split.panes[0];
  // Index 5 among three tabs gives 2; the zero check above keeps count - 1 from wrapping.
  return static_cast<std::size_t>(std::min<std::uint64_t>(p, count - 1));
}

bool tab_shown(const SplitView& split, std::size_t index, std::size_t count) {
  if (index >= count) return false;
  if (index == active_tab_index(split, count)) return true;
  if (!split.is_split) return false;
  const auto clamped = [count](std::uint64_t p) { return std::min<std::uint64_t>(p, count - 1); };
  return index == clamped(split.panes[0]) || index == clamped(split.panes[1]);
}

void show_single(SplitView& split, std::uint64_t index) {
  split.is_split = false;
  split.panes[0] = index;
}

// Closing tab 1 with panes {1, 3} ends the split on index 2, because the former tab 3 has moved
// down.
void adjust_after_close(SplitView& split, std::uint64_t closed, std::size_t new_count) {
  auto adjusted = [closed](std::uint64_t x) { return x > closed ? x - 1 : x; };
  const std::uint64_t t = split.panes[0];
  if (split.is_split) {
    const std::uint64_t v = split.panes[1];
    if (closed == t) {
      show_single(split, adjusted(v));
    } else if (closed == v) {
      show_single(split, adjusted(t));
    } else {
      split.panes = {adjusted(t), adjusted(v)};
    }
    return;
  }
  if (closed < t) {
    split.panes[0] = t - 1;
  } else if (closed == t && t >= new_count) {
    // The last tab closed: the one before it becomes active.
    split.panes[0] = t == 0 ? 0 : t - 1;
  }
  // closed > t, or closed == t with a tab following: the index stays.
}

// The source keeps its index and its copy takes the next: for source 1, panes {1, 2} become {1,
// 3}.
void adjust_after_insert_after(SplitView& split, std::uint64_t source) {
  for (std::uint64_t& p : split.panes)
    if (p > source) ++p;
}

float divider_x(float left, float right, float ratio) {
  const float width = right - left;
  const float lo = left + kMinPaneWidth;
  // In an area narrower than two minimum panes hi is raised to lo, because std::clamp requires lo
  // <= hi.
  const float hi = std::max(right - kMinPaneWidth, lo);
  const float r = std::isfinite(ratio) ? ratio : 0.5f;
  return std::clamp(left + r * width, lo, hi);
}

float dragged_ratio(float ratio, float x, float dx, float left, float width) {
  // The negated comparison also catches a NaN width.
  if (!(width > 0.0f) || !std::isfinite(width) || !std::isfinite(dx) || !std::isfinite(x))
    return ratio;
  return std::clamp((x + dx - left) / width, 0.0f, 1.0f);
}

}  // namespace velmora::app
