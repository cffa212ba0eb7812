/*
 * Works out which columns a search covers and which cells of one row match. The query joins the
 * compiled matcher with the visible columns left by the scope. For a single row, the display
 * position is turned into a data row, then the columns are walked with one cell reader and one
 * tester.
 */
#include "search/query.hpp"

#include <algorithm>

#include "view/column_settings.hpp"

namespace velmora::search {

std::vector<std::size_t> scoped_columns(const std::optional<std::vector<std::uint64_t>>& scope,
                                        std::span<const std::size_t> visible) {
  std::vector<std::size_t> out;
  // No scope means every visible column, whereas a scope that is present but empty selects none.
  if (!scope) {
    out.assign(visible.begin(), visible.end());
    return out;
  }
  for (std::size_t c : visible) {
    if (std::find(scope->begin(), scope->end(), c) != scope->end()) out.push_back(c);
  }
  return out;
}

std::optional<SearchQuery> current_search_query(const grid::SearchSpec& spec,
                                                const view::ViewSpec& view,
                                                std::size_t column_count) {
  if (!spec.open || spec.mode != grid::SearchMode::Find) return std::nullopt;
  SearchQuery q;
  q.matcher = build_search_matcher(spec.query, spec.case_sensitive, spec.regex);
  q.columns =
      scoped_columns(spec.scope, view::visible_column_order(view, column_count, view.group_by));
  return q;
}

// `pos` stays on the matching column, so a caller that wants the next match must step past it
// first.
bool next_matching_column(std::size_t& pos, std::size_t end, CellTexts& cells, CellTester& tester,
                          std::size_t row) {
  for (; pos < end; ++pos) {
    if (tester.matches(cells.text(pos, row))) return true;
  }
  return false;
}

std::vector<std::size_t> matching_columns_in_row(const SearchMatcher& m,
                                                 const buffer::TableBuffer& buffer,
                                                 std::span<const std::uint32_t> display_rows,
                                                 std::uint64_t position,
                                                 std::span<const std::size_t> columns) {
  std::vector<std::size_t> out;
  if (position >= display_rows.size()) return out;
  CellTexts cells(buffer, columns);
  CellTester tester(m);
  std::size_t row = display_rows[position];
  // The `++pos` makes that step; without it the same column would be found forever.
  for (std::size_t pos = 0; next_matching_column(pos, columns.size(), cells, tester, row); ++pos)
    out.push_back(columns[pos]);
  return out;
}

}  // namespace velmora::search
