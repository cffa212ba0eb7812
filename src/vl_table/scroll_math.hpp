#pragma once
// Scrolling maths of the table: the scroll range, the capped mode for bodies
// taller than 2^23 points (a 64-bit true offset leads, the scroll area's
// f32 offset follows proportionally), wheel, Alt-drag pan and coasting, and
// the row and column requests and anchors. GUI-free: the show feeds it the
// frame's input and the scroll area's stored offsets as values.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>

#include "vl_table/model.hpp"

namespace vl_table {

inline constexpr double kCappedHeight = 8388608.0;      // 2^23 points
inline constexpr float kCoastDeceleration = 1000.0f;    // points per second squared
inline constexpr float kCoastMinSpeed = 20.0f;          // points per second
inline constexpr double kMaxCoastStep = 0.1;            // seconds
inline constexpr float kScrollBarMoveThreshold = 0.5f;  // points

struct ScrollExtent {
  double body_height = 0;    // H: row_top(num_rows)
  double viewport_h = 0;     // V: below the header, above the horizontal scroll bar
  double viewport_w = 0;     // Vw: right of the pinned columns
  double capped_height = 0;  // Hc = min(H, 2^23), the scroll area's content
  double max_true = 0;       // max(H - V, 0)
  double max_capped = 0;     // max(Hc - V, 0)

  bool capped() const { return body_height > kCappedHeight; }
  // Capped mode with something to scroll on both sides of the mapping.
  bool capped_input() const { return capped() && max_true > 0 && max_capped > 0; }
};

// A NaN or negative height or viewport counts as 0.
ScrollExtent scroll_extent(double body_height, double viewport_h, double viewport_w);

// What the table keeps between frames (never saved). `area` is the scroll
// area's stored offset as the table knows it: ImGui keeps only whole points,
// so the precise value lives here and ImGui gets its floor.
struct ScrollMemory {
  std::optional<double> true_offset;
  std::optional<float> last_area_offset;
  std::optional<Vec2> velocity;
  std::optional<bool> was_panning;
  std::optional<Vec2> area;
};

// This frame's pointer input as the table sees it.
struct ScrollInput {
  bool over_table = false;
  float wheel_y = 0.0f;  // points; + scrolls towards the top
  float wheel_x = 0.0f;  // points; + scrolls to the right
  Vec2 pointer_delta;
  Vec2 pointer_velocity;  // points per second
  bool primary_down = false;
  bool alt = false;
  double dt = 0.0;  // 0 on a rerun pass, so nothing coasts twice in a frame
};

struct CoastStep {
  Vec2 velocity;
  Vec2 move;
};

// One coasting step: the speed falls by 1000 pt/s per second (dt at most
// 0.1 s); an axis stops once its speed is below 20 pt/s or below one step's
// decrease. The move uses the new speed.
CoastStep coast_step(Vec2 velocity, double dt);

struct InputStep {
  bool wheel_taken = false;  // the frame's wheel went to this table: clear it
  bool coasting = false;     // the velocity is not 0: another frame is wanted
  bool moved = false;        // an offset changed
};

// The frame's wheel, pan and coasting. In capped mode (with both maxima
// above 0) the true offset takes the vertical movement and the area's
// vertical offset follows it; a scroll-bar move of the area by more than
// 0.5 point since the table last set it is adopted first. Otherwise the
// scroll area itself scrolls by wheel, Alt-drag and coasting, clamped to
// [0, max_true] and [0, max_area_x]. Horizontal movement always goes to the
// area.
InputStep scroll_input_step(const ScrollExtent& e, float max_area_x, const ScrollInput& in,
                            ScrollMemory& m, Vec2& area);

// A capped-mode target for rows [top, bottom) given the current true offset.
double capped_row_target(double top, double bottom, double cur, double viewport_h,
                         ScrollAlign align, float item_spacing_y);

// The start of a view of `view_size` that shows [lo, hi) as `align` asks;
// MakeVisible moves as little as possible (to `lo` when the range does not
// fit) and returns `view_lo` when the range is already inside.
double into_view(double lo, double hi, double view_lo, double view_size, ScrollAlign align);

using RowTopFn = std::function<double(std::uint64_t)>;

struct RequestGeometry {
  ScrollExtent extent;
  std::span<const float> col_x;
  std::size_t sticky = 0;
  Vec2 fixed;  // F: pinned columns' width, header height
  Vec2 inner;  // the scroll area's inner size (without its scroll bars)
  float item_spacing_y = 0.0f;
};

// Carries out the requests and anchors the widget handles itself, before the
// layout, and consumes them: capped-mode row requests and anchors through
// the true offset; ordinary-mode Start/End row requests (when no column
// request is present) and row anchors on the area; Start/End column requests
// (when no row request is left) and column anchors on the area. `capped_ran`
// says whether the capped input step ran this frame (else the current true
// offset counts as 0). Center and MakeVisible are left over.
void apply_scroll_requests(TableConfig& config, const RequestGeometry& g, bool capped_ran,
                           ScrollMemory& m, Vec2& area, const RowTopFn& row_top);

// Brings the left-over requests into view as one rectangle with one
// alignment (the column request's unless it is MakeVisible or absent, then
// the row request's) and consumes them. The rectangle starts one pinned
// width left of the columns and one header height above the rows, so a
// target hidden under the pinned parts counts as not visible. An axis
// without a request does not move.
void resolve_leftover_requests(TableConfig& config, const RequestGeometry& g, Vec2& area,
                               const RowTopFn& row_top);

// The scroll bars ImGui 1.86 gives a child window of `size` with `content`
// (no padding) and bars `bar_size` thick: the vertical one when the content
// is taller than the window, the horizontal one when wider than the window
// less the vertical bar (1.86 does not let the horizontal bar bring in the
// vertical one).
struct ScrollBars {
  bool x = false, y = false;
};
ScrollBars predict_scroll_bars(Vec2 size, Vec2 content, float bar_size, bool always);

}  // namespace vl_table
