#pragma once
// Turning the frame's scroll requests into the table widget's anchors and
// scroll instructions, with the smooth row and column scrolls of keyboard
// steps, and the selection rectangle that slides after them. Pure functions
// of their inputs and dt; the caller asks for the repaints they report.
// Main thread.
//
// Animations move 1 - e^(-k dt) of the remaining distance per frame and snap
// within 0.5 points: k = 45 for scrolling, 90 for the selection slide.

#include <cstdint>
#include <functional>
#include <optional>
#include <span>

#include "compute/grouping.hpp"
#include "grid_model/row_height_index.hpp"
#include "grid_state/grid_state.hpp"

namespace velmora::grid {

inline constexpr float kScrollRate = 45.0f;
inline constexpr float kSlideRate = 90.0f;
inline constexpr float kSnapDistance = 0.5f;

// The fraction of the remaining distance an animation covers in dt seconds.
float animation_fraction(float rate, float dt);

enum class ScrollAlignment : std::uint8_t { Start, End, MakeVisible };

struct ScrollRequest {
  std::uint64_t index = 0;  // display row or widget column
  ScrollAlignment align = ScrollAlignment::MakeVisible;
  bool operator==(const ScrollRequest&) const = default;
};

// What the grid hands the table widget this frame.
struct ScrollInstructions {
  std::optional<RowAnchor> row_anchor;
  std::optional<ColAnchor> column_anchor;
  std::optional<ScrollRequest> scroll_to_rows;
  std::optional<ScrollRequest> scroll_to_columns;
  // A plain request or a restored anchor: the toolkit's own scroll animation
  // is switched off for the frame.
  bool plain_scroll = false;
  // Body cells draw the selection as the sliding rectangle.
  bool pixel_selection = false;
  bool repaint = false;
};

struct ScrollFrame {
  RowTops tops;                       // y(r) of display rows
  std::uint64_t display_rows = 0;     // rows of the table widget
  std::span<const float> col_widths;  // points, one per visible position
  float available_height = 0.0f;      // of the table region, header included
  float header_height = 0.0f;
  float available_width = 1.0f;  // for the data columns (gutter excluded)
  float dt = 0.0f;
  // A grouped view's layout (two or more offsets), so that a row scrolled
  // into view lands below the group headers pinned over it.
  std::span<const std::uint32_t> group_offsets;
  std::span<const compute::GroupHeader> group_headers;
  std::uint64_t max_depth = 0;
};

// Reads and clears the scroll requests and flags of GridState, updates the
// animations and the previous selection. Requests left over from an earlier
// frame are clamped to the rows and columns that exist; column requests and
// anchors are dropped when no data column is visible. In a grouped view a
// row brought in from above (a step, a jump, a row request without an
// alignment) lands below the pinned headers of its groups, not under them;
// a row asked at the very top (align_top: pans, restored places) does not.
ScrollInstructions consume_scroll_requests(GridState& g, const ScrollFrame& f);

// Keeps the first visible row at the top when the rows change height
// (density, text size, wrapping, a new line estimate): the last frame's
// anchor is put back with its offset scaled to the new row height. A scroll
// already asked for this frame goes first. Records `now` for the next frame.
void keep_top_row_on_resize(GridState& g, const RowSizes& now);

struct SlideFrame {
  std::uint64_t row_count = 0;  // N
  std::uint64_t col_count = 0;  // C
  std::span<const std::uint32_t> offsets;
  std::span<const compute::GroupHeader> headers;
  std::uint64_t display_rows = 0;
  // y of a display row's top as drawn (laid out, or from the nearest laid-out row).
  std::function<std::optional<float>(std::uint64_t)> row_y;
  // Recorded left edge of a widget column; none when it was not drawn.
  std::function<std::optional<float>(std::uint64_t)> col_left;
  float header_right = 0.0f;
  float body_top = 0.0f;  // below the header and the pinned group headers
  bool pixel_selection = false;
  float dt = 0.0f;
};

// Moves the selection slide one frame; true when another frame is wanted.
bool update_selection_slide(GridState& g, const SlideFrame& f);

}  // namespace velmora::grid
