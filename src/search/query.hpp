#pragma once
// The searched columns with the compiled matcher, and matching the cells of
// one row. Main thread, except where a function says otherwise.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "buffer/table_buffer.hpp"
#include "grid_state/grid_state.hpp"
#include "search/cell_texts.hpp"
#include "search/matcher.hpp"
#include "view/view_spec.hpp"

namespace velmora::search {

struct SearchQuery {
  std::vector<std::size_t> columns;  // data columns searched, in display order
  SearchMatcher matcher;
};

// With no scope a copy of `visible`; otherwise the entries of `visible` that
// occur in `scope`, in `visible` order.
std::vector<std::size_t> scoped_columns(const std::optional<std::vector<std::uint64_t>>& scope,
                                        std::span<const std::size_t> visible);

// None while the bar is closed or in go-to mode; otherwise the matcher of the
// bar's query and options over the scoped visible columns (the view's own
// group-by columns first). `column_count` is the table's.
std::optional<SearchQuery> current_search_query(const grid::SearchSpec& spec,
                                                const view::ViewSpec& view,
                                                std::size_t column_count);

// Advances `pos` over `columns` (slots of `cells`) and stops at the first
// whose cell in data row `row` matches; false when none is left.
bool next_matching_column(std::size_t& pos, std::size_t end, CellTexts& cells, CellTester& tester,
                          std::size_t row);

// Every column of `columns`, in order, whose cell in the row at display
// position `position` matches; empty when the position is past the display
// rows.
std::vector<std::size_t> matching_columns_in_row(const SearchMatcher& m,
                                                 const buffer::TableBuffer& buffer,
                                                 std::span<const std::uint32_t> display_rows,
                                                 std::uint64_t position,
                                                 std::span<const std::size_t> columns);

}  // namespace velmora::search
