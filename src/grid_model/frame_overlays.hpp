#pragma once
// What the grid frame paints over the table after it was shown, as plain
// geometry: the search-match strip's bins, runs of adjacent columns and
// their outlines, the highlight target's rectangles, and the rows the table
// laid out this frame. Pure; main thread. y and x values are screen points.

#include <cstdint>
#include <map>
#include <optional>
#include <span>
#include <vector>

#include "compute/grouping.hpp"
#include "grid_model/group_rows.hpp"
#include "grid_model/header_cells.hpp"
#include "grid_model/row_height_index.hpp"
#include "grid_state/grid_state.hpp"
#include "search/progress.hpp"

namespace velmora::grid {

// For each listed data column, in list order, its position in the visible
// order; columns that are not visible are skipped.
std::vector<std::uint64_t> positions_in_order(std::span<const std::size_t> visible,
                                              std::span<const std::uint64_t> columns);

// The distance from the body top to display row `row`: through the index when
// one is given and built, else default row height x row, in double precision.
double uniform_row_top_offset(const RowHeightIndex* index, float line_height, float row_pad,
                              float default_row_height, std::uint64_t row);

// The top edges of the display rows the table laid out this frame. The table
// lays rows out as one run, top to bottom, so a vector holds them without an
// allocation per row.
class LaidOutRowSpan {
 public:
  void reserve(std::size_t n) { tops_.reserve(n); }
  // Records (or rewrites) the top of `row`. A row that does not continue the
  // run starts a new one.
  void record(std::uint64_t row, float top);
  bool empty() const { return tops_.empty(); }
  std::uint64_t first() const { return first_; }
  std::uint64_t count() const { return tops_.size(); }
  std::optional<float> top_of(std::uint64_t row) const;
  // Where `row` lies on screen: its own top, else that of the nearer end of
  // the run plus the heights in between (`row_top` gives body offsets). None
  // when nothing was laid out.
  std::optional<float> nearest(std::uint64_t row, const RowTopFn& row_top) const;

 private:
  std::uint64_t first_ = 0;
  std::vector<float> tops_;
};

// The row a saved first visible row names, the one a restore puts at the top:
// `first`, the first row the table laid out, unless more than half of it
// lies above the body top and a row follows it (`first_offset`: its top
// minus the body top; `first_height`: its height). A start-aligned scroll
// of a tall table leaves the item spacing of the row before its target in
// view, so `first` alone would name the row above the one scrolled to.
std::uint64_t top_row_of_view(std::uint64_t first, std::uint64_t row_end, double first_offset,
                              double first_height);

// One bin of the search-match strip that has matches: its index among
// `count` bins and the share of matching rows in it (0 < density <= 1).
struct StripBin {
  std::uint64_t index = 0;
  float density = 0.0f;
  bool operator==(const StripBin&) const = default;
};
struct StripBins {
  std::uint64_t count = 0;  // B = min(N, max(1, floor(H)))
  std::vector<StripBin> filled;
};
// N rows of the search's hits (the searched rows may be fewer than N) folded
// into at most one bin per point of the body height H. Drawn every frame:
// reads the block sums, so its cost follows H, not N.
StripBins match_strip_bins(const search::SearchProgress& hits, std::uint64_t row_count,
                           float body_height);

// The left edges of the widget columns drawn this frame, by widget column:
// as many entries as columns on screen, whatever the table's width.
class ColumnLefts {
 public:
  ColumnLefts() = default;
  // From a list by widget column, absent entries not drawn.
  ColumnLefts(const std::vector<std::optional<float>>& by_column);
  void set(std::uint64_t widget_col, float x) { lefts_[widget_col] = x; }
  std::optional<float> at(std::uint64_t widget_col) const;
  const std::map<std::uint64_t, float>& entries() const { return lefts_; }

 private:
  std::map<std::uint64_t, float> lefts_;
};

// A run of adjacent visible columns, by its screen edges.
struct ColumnRun {
  float left = 0.0f;
  float right = 0.0f;
  bool operator==(const ColumnRun&) const = default;
};
// The listed data columns that are visible, folded into runs of adjacent
// positions. A run from position a to b spans from the recorded left edge of
// widget column a + 1 to that of b + 2, or to `header_right` when that one
// was not drawn; a run whose first or last column was not drawn is skipped.
// Only the drawn columns are looked at: its cost follows the screen and the
// listed columns, not the visible count.
std::vector<ColumnRun> column_runs(std::span<const std::size_t> visible,
                                   std::span<const std::uint64_t> columns,
                                   const ColumnLefts& col_left, float header_right);

struct Segment {
  float x0 = 0.0f, y0 = 0.0f, x1 = 0.0f, y1 = 0.0f;
  bool operator==(const Segment&) const = default;
};
// The sides of `rect` that lie within `bounds` (vertical sides by their x,
// horizontal ones by their y), each clipped to `bounds`; none that would
// come out empty.
std::vector<Segment> outline_within(const Rect& rect, const Rect& bounds);

// What the highlight outline needs of this frame.
struct HighlightFrame {
  std::span<const std::size_t> visible;
  ColumnLefts col_left;
  float header_right = 0.0f;
  float gutter_header_right = 0.0f;
  float body_top = 0.0f;  // below the header and the pinned group headers
  Rect body;              // the widest row rectangle, else the table rectangle
  const LaidOutRowSpan* rows = nullptr;
  RowTopFn row_top;                        // body offset of a display row
  std::uint64_t display_rows = 0;          // rows of the table widget
  std::span<const std::uint32_t> offsets;  // grouped layout; fewer than two: not grouped
  std::span<const compute::GroupHeader> headers;
};
// The rectangles to outline for `target` (not yet clipped to the body).
std::vector<Rect> highlight_rects(const HighlightTarget& target, const HighlightFrame& f);

}  // namespace velmora::grid
