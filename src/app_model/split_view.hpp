#pragma once
// Which tabs the one or two panes of the central area show, which pane has
// the focus and where the divider sits. Pane indices name tabs by position,
// so every insertion or removal of tabs goes through the adjustments below;
// an index may still be out of range for a moment, so every reader clamps it
// (active_tab_index) or checks it. Main thread only.

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>

namespace velmora::app {

// Each pane keeps at least this width (points) while the area allows it.
inline constexpr float kMinPaneWidth = 220.0f;
// The divider's grab area is this wide, centred on the divider.
inline constexpr float kDividerHandleWidth = 8.0f;

struct SplitView {
  bool is_split = false;
  std::uint8_t focused = 0;  // 0 left, 1 right; split view only
  // Single view: panes[0] is the active tab, panes[1] unused. Split view:
  // the left and the right pane's tabs, never the same one.
  std::array<std::uint64_t, 2> panes{0, 0};
  float ratio = 0.5f;  // the left pane's share of the width, within 0..1
  bool operator==(const SplitView&) const = default;
};

// The index of the active tab among `count` tabs: none without tabs, else the
// focused pane's index (split) or the first index (single), clamped to the
// last tab.
std::optional<std::size_t> active_tab_index(const SplitView& split, std::size_t count);

// Whether a pane shows the tab at `index` among `count` tabs: the active
// tab, and in split view the other pane's tab too (indices clamped alike).
bool tab_shown(const SplitView& split, std::size_t index, std::size_t count);

// Single view on `index`; the ratio is kept for the next split.
void show_single(SplitView& split, std::uint64_t index);

// After the tab at `closed` was removed, leaving `new_count` tabs: split view
// ends when a shown tab closed (the other pane's tab stays shown), otherwise
// the indices after the closed one move down by one.
void adjust_after_close(SplitView& split, std::uint64_t closed, std::size_t new_count);

// After a tab was inserted right after `source`: pane indices above it move up.
void adjust_after_insert_after(SplitView& split, std::uint64_t source);

// The divider's x for the area left..right: left + ratio × width, limited to
// left + 220 ..max(right − 220, left + 220).
float divider_x(float left, float right, float ratio);

// The ratio after a drag of `dx` points from divider position `x`, limited
// to 0..1. An area without width (minimised window) or a non-finite movement
// leaves the ratio as it was, so it can never become NaN.
float dragged_ratio(float ratio, float x, float dx, float left, float width);

}  // namespace velmora::app
