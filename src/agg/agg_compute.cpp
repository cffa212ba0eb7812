/*
 * Joins reading and evaluation into one call, and picks the aggregate choice for a set of columns.
 * Visible positions are first mapped to data columns, then the choices set on those are compared,
 * with the column types deciding when there is no single answer.
 */
#include "agg/agg_compute.hpp"

#include <algorithm>

#include "agg/agg_eval.hpp"

namespace velmora::agg {

std::vector<AggValue> compute_aggregates(const buffer::TableBuffer& table,
                                         std::span<const std::uint32_t> display_rows,
                                         const AggRect& rect, std::span<const std::size_t> visible,
                                         std::span<const AggFn> functions,
                                         const std::atomic<bool>* cancel) {
  if (functions.empty()) return {};
  const CollectedCells cells =
      collect_cells(table, display_rows, rect, visible, collect_needs(functions), cancel);
  return evaluate_aggregates(cells, functions);
}

AggGroupChoice choice_for_columns(std::span<const std::optional<AggGroupChoice>> per_column,
                                  std::span<const std::size_t> columns,
                                  const buffer::TableBuffer& table) {
  // Points into per_column, so nothing is copied while comparing. Two different choices cancel
  // each other, and the default below applies as if none were set.
  std::vector<const AggGroupChoice*> distinct;
  for (std::size_t c : columns) {
    if (c >= per_column.size() || !per_column[c]) continue;
    const AggGroupChoice& choice = *per_column[c];
    const bool known = std::any_of(distinct.begin(), distinct.end(),
                                   [&](const AggGroupChoice* d) { return *d == choice; });
    if (!known) distinct.push_back(&choice);
  }
  if (distinct.size() == 1) return *distinct.front();
  // An empty column list counts as all numeric when there is a frame; without a frame the result
  // is Text.
  const bool all_numeric =
      table.frame && std::all_of(columns.begin(), columns.end(), [&](std::size_t c) {
        return c < table.frame->width() && frame::is_numeric(table.frame->column(c).type());
      });
  return AggGroupChoice::preset(all_numeric ? AggGroup::General : AggGroup::Text);
}

AggGroupChoice choice_for_visible_range(std::span<const std::optional<AggGroupChoice>> per_column,
                                        std::span<const std::size_t> visible, std::uint64_t c1,
                                        std::uint64_t c2, const buffer::TableBuffer& table) {
  const std::uint64_t hi = std::max(c1, c2);
  // This also catches an empty visible list, and keeps the subspan below in range: c1 = 5 and c2 =
  // 2 take 4 entries from position 2.
  if (hi >= visible.size()) return AggGroupChoice::preset(AggGroup::General);
  const std::uint64_t lo = std::min(c1, c2);
  return choice_for_columns(per_column, visible.subspan(lo, hi - lo + 1), table);
}

}  // namespace velmora::agg
