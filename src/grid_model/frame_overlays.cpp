/*
 * Works out overlay geometry from what one frame laid out. Row tops gathered in a span and column
 * left edges gathered in a map are the shared inputs: rows outside the span are extrapolated from
 * its nearer end, and listed columns are folded into runs between drawn edges. Highlight targets
 * combine the two into rectangles, which can then be cut down to visible sides. The match strip is
 * separate and works from search counts alone.
 */
#include "grid_model/frame_overlays.hpp"

#include <algorithm>
#include <cmath>

#include "grid_model/group_rows.hpp"
#include "grid_model/navigation.hpp"

namespace velmora::grid {

std::vector<std::uint64_t> positions_in_order(std::span<const std::size_t> visible,
                                              std::span<const std::uint64_t> columns) {
  std::vector<std::uint64_t> out;
  out.reserve(columns.size());
  // A handful of columns is looked up directly; more go through the inverse
  // of the order, so that every column of a very wide table costs O(1).
  if (columns.size() <= 8) {
    for (std::uint64_t c : columns) {
      auto it = std::find(visible.begin(), visible.end(), static_cast<std::size_t>(c));
      if (it != visible.end()) out.push_back(static_cast<std::uint64_t>(it - visible.begin()));
    }
    return out;
  }
  constexpr std::uint64_t kAbsent = ~std::uint64_t{0};
  // One past the largest visible column, which sizes the inverse table. For visible {5, 2} it is
  // 6, with position[5] = 0 and position[2] = 1; columns from 6 up are rejected before the lookup.
  std::size_t top = 0;
  for (std::size_t c : visible)
    top = std::max(top, c + 1);
  std::vector<std::uint64_t> position(top, kAbsent);
  for (std::size_t i = 0; i < visible.size(); ++i)
    position[visible[i]] = i;
  for (std::uint64_t c : columns)
    if (c < top && position[c] != kAbsent) out.push_back(position[c]);
  return out;
}

double uniform_row_top_offset(const RowHeightIndex* index, float line_height, float row_pad,
                              float default_row_height, std::uint64_t row) {
  if (index != nullptr && index->built) return row_top_offset(*index, row, line_height, row_pad);
  // Both factors are widened before multiplying, because a float cannot hold every row number
  // above 2^24.
  return static_cast<double>(default_row_height) * static_cast<double>(row);
}

// With rows 10 to 12 held, recording 11 rewrites its top, 13 extends the run, and 20 drops the run
// and starts again at 20.
void LaidOutRowSpan::record(std::uint64_t row, float top) {
  if (!tops_.empty() && row >= first_ && row < first_ + tops_.size()) {
    tops_[row - first_] = top;
    return;
  }
  if (tops_.empty() || row != first_ + tops_.size()) {
    tops_.clear();
    first_ = row;
  }
  tops_.push_back(top);
}

std::optional<float> LaidOutRowSpan::top_of(std::uint64_t row) const {
  if (tops_.empty() || row < first_ || row - first_ >= tops_.size()) return std::nullopt;
  return tops_[row - first_];
}

// With rows 10 to 12 held, row 15 gets the top of row 12 plus row_top(15) - row_top(12). The
// difference is taken in double, so large body offsets cancel before the result is narrowed to
// float. Without a row_top function the end's own top is returned unchanged.
std::optional<float> LaidOutRowSpan::nearest(std::uint64_t row, const RowTopFn& row_top) const {
  if (tops_.empty()) return std::nullopt;
  if (auto own = top_of(row)) return own;
  const std::uint64_t k = row < first_ ? first_ : first_ + tops_.size() - 1;
  const double offset = row_top ? row_top(row) - row_top(k) : 0.0;
  return static_cast<float>(static_cast<double>(tops_[k - first_]) + offset);
}

std::uint64_t top_row_of_view(std::uint64_t first, std::uint64_t row_end, double first_offset,
                              double first_height) {
  // The negated comparison also catches a NaN height. For a height of 20, an offset of -12 moves
  // on to the next row, while exactly -10 stays.
  if (first + 1 >= row_end || !(first_height > 0.0)) return first;
  return -first_offset > first_height / 2 ? first + 1 : first;
}

StripBins match_strip_bins(const search::SearchProgress& hits, std::uint64_t row_count,
                           float body_height) {
  StripBins out;
  if (row_count == 0) return out;
  // A NaN or infinite height counts as zero and gives a single bin; the cap of 1e15 below keeps
  // the cast to an integer in range.
  const double h = std::isfinite(body_height)
                       ? std::max(0.0, std::floor(static_cast<double>(body_height)))
                       : 0.0;
  const std::uint64_t per_point = h >= 1.0 ? static_cast<std::uint64_t>(std::min(h, 1e15)) : 1;
  out.count = std::min(row_count, per_point);
  const std::uint64_t b = out.count;
  const std::uint64_t searched = hits.scanned();
  // Bins share their edges: the count before each edge is taken once.
  std::uint64_t edge_row = 0;
  std::uint64_t before_edge = 0;
  // Ten rows in four bins start at rows 0, 2, 5 and 7. As there are never more bins than rows,
  // each one covers at least one row.
  for (std::uint64_t i = 0; i < b; ++i) {
    // i * N / B in 128 bits: N may be large and B up to the body height.
    const auto start =
        static_cast<std::uint64_t>((static_cast<unsigned __int128>(i) * row_count) / b);
    auto end = static_cast<std::uint64_t>((static_cast<unsigned __int128>(i + 1) * row_count) / b);
    end = std::min<std::uint64_t>(row_count, std::max(end, start + 1));
    // A bin the search has only partly reached is cut at the searched rows, so its density is the
    // share of those rows alone. Bins wholly beyond them are skipped.
    end = std::min<std::uint64_t>(end, searched);
    if (start >= end) continue;
    // The saved count is reused when this bin starts where the last counted one ended. The initial
    // pair of zeros serves the first bin, as no hits precede row 0.
    const std::uint64_t before_start =
        start == edge_row ? before_edge : search::hit_rows_before(hits, start);
    edge_row = end;
    before_edge = search::hit_rows_before(hits, end);
    const std::uint64_t n = before_edge - before_start;
    if (n == 0) continue;
    out.filled.push_back(
        {i, static_cast<float>(static_cast<double>(n) / static_cast<double>(end - start))});
  }
  return out;
}

ColumnLefts::ColumnLefts(const std::vector<std::optional<float>>& by_column) {
  for (std::size_t k = 0; k < by_column.size(); ++k)
    if (by_column[k]) lefts_[k] = *by_column[k];
}

std::optional<float> ColumnLefts::at(std::uint64_t widget_col) const {
  const auto it = lefts_.find(widget_col);
  return it != lefts_.end() ? std::optional<float>(it->second) : std::nullopt;
}

std::vector<ColumnRun> column_runs(std::span<const std::size_t> visible,
                                   std::span<const std::uint64_t> columns,
                                   const ColumnLefts& col_left, float header_right) {
  std::vector<ColumnRun> out;
  if (columns.empty() || col_left.entries().empty()) return out;
  // Membership by binary search; the lists given are mostly in column order.
  std::vector<std::uint64_t> sorted_copy;
  std::span<const std::uint64_t> sorted = columns;
  if (!std::is_sorted(columns.begin(), columns.end())) {
    sorted_copy.assign(columns.begin(), columns.end());
    std::sort(sorted_copy.begin(), sorted_copy.end());
    sorted = sorted_copy;
  }
  auto listed = [&](std::uint64_t p) {
    return p < visible.size() &&
           std::binary_search(sorted.begin(), sorted.end(), static_cast<std::uint64_t>(visible[p]));
  };
  // The map is ordered by widget column, so its last key is the rightmost drawn one.
  const std::uint64_t last_drawn = col_left.entries().rbegin()->first;
  // Widget column k shows position k - 1. Each run starts at a drawn
  // position whose left neighbour is not listed; walking it past the last
  // drawn column means its last column has no edge, and it is skipped.
  for (const auto& [k, left] : col_left.entries()) {
    if (k == 0) continue;
    const std::uint64_t a = k - 1;
    // A listed left neighbour means this column continues a run. That also drops a run whose first
    // column was not drawn, since its later columns all fail this test.
    if (!listed(a) || (a > 0 && listed(a - 1))) continue;
    std::uint64_t b = a;
    // With widget columns 1 to 4 drawn and positions 1 and 2 listed, k = 2 gives a = 1 and b grows
    // to 2, so the run spans from the edge of column 2 to that of column 4. For positions 2 and 3,
    // b stops at 3 and the right edge is header_right.
    while (b + 2 <= last_drawn && listed(b + 1))
      ++b;
    if (listed(b + 1) || !col_left.at(b + 1)) continue;
    out.push_back({left, col_left.at(b + 2).value_or(header_right)});
  }
  return out;
}

// A side outside the bounds is left out, not moved to their edge, so a cut-off rectangle looks
// open there. For y from 50 to 200 within bounds of 0 to 100, the bottom side is dropped and the
// vertical sides run from 50 to 100.
std::vector<Segment> outline_within(const Rect& rect, const Rect& bounds) {
  std::vector<Segment> out;
  const float x0 = std::max(rect.min.x, bounds.min.x), x1 = std::min(rect.max.x, bounds.max.x);
  const float y0 = std::max(rect.min.y, bounds.min.y), y1 = std::min(rect.max.y, bounds.max.y);
  auto in_x = [&](float x) { return x >= bounds.min.x && x <= bounds.max.x; };
  auto in_y = [&](float y) { return y >= bounds.min.y && y <= bounds.max.y; };
  if (x1 > x0) {
    if (in_y(rect.min.y)) out.push_back({x0, rect.min.y, x1, rect.min.y});
    if (in_y(rect.max.y)) out.push_back({x0, rect.max.y, x1, rect.max.y});
  }
  if (y1 > y0) {
    if (in_x(rect.min.x)) out.push_back({rect.min.x, y0, rect.min.x, y1});
    if (in_x(rect.max.x)) out.push_back({rect.max.x, y0, rect.max.x, y1});
  }
  return out;
}

namespace {

float body_bottom(const HighlightFrame& f) {
  if (f.rows == nullptr || f.rows->empty()) return f.body.max.y;
  // The row count is used as a row number one past the last, whose top is the bottom edge of the
  // last row. A short table thus ends its highlight there and not at the body's bottom.
  const std::optional<float> last = f.rows->nearest(f.display_rows, f.row_top);
  return last ? std::min(*last, f.body.max.y) : f.body.max.y;
}

void add_runs(std::vector<Rect>& out, const HighlightFrame& f,
              std::span<const std::uint64_t> columns, float top, float bottom) {
  for (const ColumnRun& run : column_runs(f.visible, columns, f.col_left, f.header_right))
    out.push_back({run.left, top, run.right, bottom});
}

}  // namespace

std::vector<Rect> highlight_rects(const HighlightTarget& target, const HighlightFrame& f) {
  std::vector<Rect> out;
  if (std::holds_alternative<highlight::WholeTable>(target)) {
    out.push_back({f.gutter_header_right, f.body_top, f.header_right, body_bottom(f)});
  } else if (const auto* cols = std::get_if<highlight::Columns>(&target)) {
    add_runs(out, f, cols->columns, f.body_top, body_bottom(f));
  } else if (const auto* cells = std::get_if<highlight::Cells>(&target)) {
    if (f.rows == nullptr || f.rows->empty()) return out;
    // The target's rows may come in either order. Both ends must map to a display row, or nothing
    // is outlined.
    const std::uint64_t lo = std::min(cells->first_row, cells->last_row);
    const std::uint64_t hi = std::max(cells->first_row, cells->last_row);
    const std::optional<std::uint64_t> first = display_row_of(f.offsets, f.headers, lo);
    const std::optional<std::uint64_t> last = display_row_of(f.offsets, f.headers, hi);
    if (!first || !last) return out;
    const std::optional<float> top = f.rows->nearest(*first, f.row_top);
    // The bottom edge is the top of the display row after the last one.
    const std::optional<float> bottom = f.rows->nearest(*last + 1, f.row_top);
    if (!top || !bottom) return out;
    // Both edges are held at or below the body top, so rows scrolled under the header do not
    // extend the rectangle over it. A range wholly above collapses to zero height.
    add_runs(out, f, cells->columns, std::max(*top, f.body_top), std::max(*bottom, f.body_top));
  }
  return out;
}

}  // namespace velmora::grid
