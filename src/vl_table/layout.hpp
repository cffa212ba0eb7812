#pragma once
// Layout maths of one show: column and header edges, the visible column and
// row ranges of a body region (binary searches over the column edges and
// over row tops), header groups and the resize handles recorded while
// drawing. GUI-free.

#include <cstddef>
#include <cstdint>
#include <map>
#include <span>
#include <vector>

#include "vl_table/model.hpp"

namespace vl_table {

// n + 1 edges for n columns: edges[0] = x0, edges[k+1] = edges[k] + width.
std::vector<float> column_edges(float x0, std::span<const TableColumn> columns);
// The same, written over `edges` (its memory reused).
void column_edges_into(std::vector<float>& edges, float x0, std::span<const TableColumn> columns);
// h + 1 edges for h header rows; the last one is the header bottom.
std::vector<float> header_edges(float y0, std::span<const HeaderRow> rows);

// How many of `edges` lie strictly below `v` (edges ascending).
std::size_t edges_below(std::span<const float> edges, float v);

// The columns a body region shows. `clip_x0`, `clip_x1` bound its clip
// rectangle and `xo` is its horizontal offset; a column whose right edge lies
// exactly on the left clip edge counts as visible. `show_all` (a first show)
// gives every column.
Range visible_columns(std::span<const float> col_x, float clip_x0, float clip_x1, float xo,
                      bool show_all);

// The first row r in [0, m) whose top lies above `t` (row_top(r) > t), or m.
// row_top must not decrease; it is called about log2(m) times.
template <class RowTop>
std::uint64_t first_row_below(std::uint64_t m, double t, RowTop&& row_top) {
  std::uint64_t lo = 0, hi = m;
  while (lo < hi) {
    std::uint64_t mid = lo + (hi - lo) / 2;
    if (row_top(mid) > t) {
      hi = mid;
    } else {
      lo = mid + 1;
    }
  }
  return lo;
}

// The rows a body region shows: the row containing the viewport's top
// through the one containing its bottom. Clip bounds and the header bottom
// `hb` are screen y; `yo` is the vertical offset in body points (64-bit, so
// capped-mode offsets far beyond f32 precision place rows exactly).
template <class RowTop>
Range visible_rows(std::uint64_t m, double clip_y0, double clip_y1, double yo, double hb,
                   RowTop&& row_top) {
  if (m == 0 || !(clip_y1 > clip_y0)) return {};
  auto row_at = [&](double t) {
    std::uint64_t q = first_row_below(m, t, row_top);
    return std::min<std::uint64_t>(m - 1, std::max<std::uint64_t>(q, 1) - 1);
  };
  std::uint64_t first = row_at(clip_y0 + yo - hb);
  std::uint64_t last = row_at(clip_y1 + yo - hb);
  return {first, last + 1};
}

// A resize handle seen while drawing: the offset of the region that saw it
// first, and the smallest top any region gave it.
struct HandleRecord {
  float offset_x = 0.0f, offset_y = 0.0f;
  float top = 0.0f;
};
using HandleMap = std::map<std::size_t, HandleRecord>;  // by column, ascending

void record_handle(HandleMap& handles, std::size_t column, float offset_x, float offset_y,
                   float top);

// The groups of a header row for `n` columns: its own list, or one group per
// column when the list is empty.
std::vector<Range> header_groups(const HeaderRow& row, std::size_t n);

// Saturating r + 1, for the row after a requested range.
constexpr std::uint64_t next_row(std::uint64_t r) {
  return r == UINT64_MAX ? r : r + 1;
}

// Brings the configuration within the table's invariants instead of stopping
// the program on them: they are reachable (a table whose every column is
// hidden still gets column requests from keyboard paging, a stored NaN width
// reaches the clamp). Sticky count at most the column count; bounds made
// finite and ordered (NaN minimum 0, NaN maximum +inf, maximum at least the
// minimum); header heights finite and non-negative, header groups outside
// 0 <= start < end <= n dropped; column requests and anchors dropped when there
// is no column and clamped to the last column (an anchor to the right edge)
// otherwise. Row requests are left as they are. A column set was sanitised
// when it was built.
void sanitize_config(TableConfig& config);

}  // namespace vl_table
