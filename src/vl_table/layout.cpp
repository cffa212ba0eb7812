/*
 * Adds column widths and header heights up into running edge positions, then finds visible columns
 * by binary search over those edges. The searches need ascending edges, so widths must not be
 * negative. The rest records resize handles, expands header groups and clamps a configuration in
 * place.
 */
#include "vl_table/layout.hpp"

#include <algorithm>
#include <cmath>

#include "vl_table/columns.hpp"

namespace vl_table {

void column_edges_into(std::vector<float>& edges, float x0, std::span<const TableColumn> columns) {
  // No columns still leave one edge, x0; visible_columns returns an empty range for fewer than
  // two.
  edges.resize(columns.size() + 1);
  edges[0] = x0;
  for (std::size_t i = 0; i < columns.size(); ++i)
    edges[i + 1] = edges[i] + columns[i].width;
}

std::vector<float> column_edges(float x0, std::span<const TableColumn> columns) {
  std::vector<float> edges;
  column_edges_into(edges, x0, columns);
  return edges;
}

std::vector<float> header_edges(float y0, std::span<const HeaderRow> rows) {
  std::vector<float> edges;
  edges.reserve(rows.size() + 1);
  edges.push_back(y0);
  for (const HeaderRow& r : rows)
    edges.push_back(edges.back() + r.height);
  return edges;
}

std::size_t edges_below(std::span<const float> edges, float v) {
  // The index of the first edge not below v equals the count below it: for edges 0, 100, 250, v =
  // 100 gives 1 and v = 101 gives 2.
  return static_cast<std::size_t>(std::lower_bound(edges.begin(), edges.end(), v) - edges.begin());
}

Range visible_columns(std::span<const float> col_x, float clip_x0, float clip_x1, float xo,
                      bool show_all) {
  // Written as a negation so that a NaN clip bound also gives an empty range.
  if (col_x.size() < 2 || !(clip_x1 > clip_x0)) return {};
  const std::size_t n = col_x.size() - 1;
  if (show_all) return {0, n};
  auto column_at = [&](float x) {
    // With edges 0, 100, 250, x = 100 gives column 0, and x = 300 counts 3 edges but is held to
    // column 1. The inner max keeps the unsigned subtraction from wrapping left of the first edge.
    return std::min(n - 1, std::max<std::size_t>(edges_below(col_x, x), 1) - 1);
  };
  return {column_at(clip_x0 + xo), column_at(clip_x1 + xo) + 1};
}

void record_handle(HandleMap& handles, std::size_t column, float offset_x, float offset_y,
                   float top) {
  auto [it, inserted] = handles.try_emplace(column, HandleRecord{offset_x, offset_y, top});
  if (inserted) return;
  // A NaN top must be tested for, since no comparison with it is true and it would otherwise stay.
  if (std::isnan(it->second.top) || top < it->second.top) it->second.top = top;
}

std::vector<Range> header_groups(const HeaderRow& row, std::size_t n) {
  if (!row.groups.empty()) return row.groups;
  std::vector<Range> out(n);
  for (std::size_t k = 0; k < n; ++k)
    out[k] = {k, k + 1};
  return out;
}

void sanitize_config(TableConfig& config) {
  const std::uint64_t n = config.column_set ? config.column_set->size() : config.columns.size();
  config.num_sticky_cols = std::min(config.num_sticky_cols, n);
  for (TableColumn& c : config.columns) {
    sanitize_bounds(c);
    c.width = clamp_width(c.width, c);
  }
  for (HeaderRow& row : config.headers) {
    if (!std::isfinite(row.height) || row.height < 0.0f) row.height = 0.0f;
    std::erase_if(row.groups,
                  [n](const Range& g) { return g.end == 0 || g.end > n || g.start >= g.end; });
  }
  if (config.scroll_to_columns) {
    if (n == 0) {
      config.scroll_to_columns.reset();
    } else {
      ScrollToColumns& r = *config.scroll_to_columns;
      // last is clamped before first, which is bounded by it: with 5 columns, 7 to 9 becomes 4 to
      // 4.
      r.last = std::min(r.last, n - 1);
      r.first = std::min(r.first, r.last);
    }
  }
  if (config.column_anchor) {
    if (n == 0) {
      config.column_anchor.reset();
    } else {
      config.column_anchor->column = std::min(config.column_anchor->column, n);
      if (!std::isfinite(config.column_anchor->offset)) config.column_anchor->offset = 0.0f;
    }
  }
  if (config.row_anchor && !std::isfinite(config.row_anchor->offset))
    config.row_anchor->offset = 0.0f;
}

}  // namespace vl_table
