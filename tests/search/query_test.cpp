/*
 * Checks how the state of the find bar becomes a list of columns and a matcher, and how cells are
 * read as text and tested against it. The first two tests build column lists from a scope,
 * visibility flags and a display order. The later ones read small in-memory tables through
 * CellTexts and matching_columns_in_row, with rows out of order and past the end. The order of the
 * columns is part of the result, so the lists are compared element by element.
 */
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "buffer/table_buffer.hpp"
#include "frame/kernel_fixtures.hpp"
#include "search/cell_texts.hpp"
#include "search/fixtures.hpp"
#include "search/query.hpp"

namespace velmora::search {
namespace {

using compute::testing::bool_col;
using compute::testing::f64_col;
using compute::testing::i64_col;
using Cols = std::vector<std::size_t>;

// The scope says which columns to keep and the visible list says in what order: scope {2, 3} on
// {3, 0, 2} gives {3, 2}. An absent scope keeps all visible columns, while an empty one keeps
// none.
TEST(ScopedColumns, KeepsVisibleOrder) {
  const Cols visible = {3, 0, 2};
  EXPECT_EQ(scoped_columns(std::nullopt, visible), visible);
  EXPECT_EQ(scoped_columns(std::vector<std::uint64_t>{2, 3}, visible), (Cols{3, 2}));
  EXPECT_EQ(scoped_columns(std::vector<std::uint64_t>{1, 7}, visible), Cols{});
  EXPECT_EQ(scoped_columns(std::vector<std::uint64_t>{}, visible), Cols{});
}

TEST(CurrentSearchQuery, OnlyAnOpenFindBar) {
  view::ViewSpec v;
  v.col_visible = {true, false, true, true};
  v.col_order = {3, 2, 1, 0};
  v.group_by = {view::GroupKey{1, true}};
  grid::SearchSpec s;
  s.query = "x";
  EXPECT_FALSE(current_search_query(s, v, 4));  // closed
  s.open = true;
  s.mode = grid::SearchMode::Goto;
  EXPECT_FALSE(current_search_query(s, v, 4));
  s.mode = grid::SearchMode::Find;
  auto q = current_search_query(s, v, 4);
  ASSERT_TRUE(q);
  // The group-by column first (shown although hidden), then the order without hidden ones.
  EXPECT_EQ(q->columns, (Cols{1, 3, 2, 0}));
  EXPECT_TRUE(std::holds_alternative<matcher::Text>(q->matcher));
  s.scope = std::vector<std::uint64_t>{0, 1};
  // The scope drops 3 and 2 from {1, 3, 2, 0} and leaves the order of the rest alone.
  EXPECT_EQ(current_search_query(s, v, 4)->columns, (Cols{1, 0}));
  // An open bar without text still gives a query, so a caller has to look at the matcher and not
  // just at the optional.
  s.query.clear();
  EXPECT_TRUE(std::holds_alternative<matcher::None>(current_search_query(s, v, 4)->matcher));
}

TEST(CellTexts, ReadsLikeCellExactText) {
  using compute::testing::text_col;
  buffer::TableBuffer b = testing::buffer_of(testing::table_of(
      {"t", "i", "f", "b"},
      {text_col({"a", std::nullopt, "", "é", "x"}, 2), i64_col({1, -20, std::nullopt, 0, 7}, 3),
       f64_col({1.0, 52.5200066, std::nullopt, 1e20, -0.0}, 1),
       bool_col({true, false, std::nullopt, true, false})}));
  const Cols cols = {0, 1, 2, 3, 9};  // 9 does not exist
  CellTexts cells(b, cols);
  // Int64 values in narrow and wide chunks of one column read the same.
  const std::int64_t min32 = std::numeric_limits<std::int32_t>::min();
  const std::int64_t max32 = std::numeric_limits<std::int32_t>::max();
  const buffer::TableBuffer ints = testing::buffer_of(testing::table_of(
      {"n"}, {frame::testing::stored(i64_col({3'000'000'000, min32, std::nullopt, max32, -7}, 2),
                                     frame::testing::IntWidth::Narrow)}));
  // In chunks of two rows, 3000000000 does not fit 32 bits and keeps the first chunk wide; the
  // other two are narrow.
  ASSERT_EQ(frame::testing::narrow_chunks(ints.frame->column(0)), 2u);
  CellTexts int_cells(ints, Cols{0});
  const char* int_texts[] = {"3000000000", "-2147483648", "", "2147483647", "-7"};
  for (std::size_t row : {4, 0, 3, 1, 2}) {
    EXPECT_EQ(int_cells.text(0, row), int_texts[row]) << "row " << row;
    EXPECT_EQ(buffer::cell_text(ints, row, 0), int_texts[row]) << "row " << row;
  }
  // Rows out of order, so the chunk memory moves both ways.
  for (std::size_t row : {4, 0, 3, 1, 2, 5}) {
    for (std::size_t i = 0; i < cols.size(); ++i) {
      // CellTexts takes a column by its place in cols, cell_exact_text by its place in the table.
      // Row 5 and column 9 lie outside the table, and both readers must agree there too.
      EXPECT_EQ(std::string(cells.text(i, row)), buffer::cell_exact_text(b, row, cols[i]))
          << "row " << row << " column " << cols[i];
    }
  }
  // Every digit of a float, where the grid's display rounds it.
  EXPECT_EQ(cells.text(2, 1), "52.5200066");
  EXPECT_EQ(buffer::cell_text(b, 1, 2), "52.520007");
  EXPECT_EQ(cells.text(2, 3), "1.0000e20") << "the display's text, which reads back exactly";
}

TEST(MatchingColumnsInRow, EveryMatchingColumnInOrder) {
  buffer::TableBuffer b = testing::text_table({{"ax", "b", "xa"}, {"", "", ""}});
  const std::vector<std::uint32_t> display = {1, 0};  // display 1 is data row 0
  SearchMatcher m = build_search_matcher("X", false, false);
  EXPECT_EQ(matching_columns_in_row(m, b, display, 1, Cols{2, 1, 0}), (Cols{2, 0}));
  EXPECT_EQ(matching_columns_in_row(m, b, display, 0, Cols{2, 1, 0}), Cols{});
  // Display 2 is past the two entries of the display order, which gives no columns.
  EXPECT_EQ(matching_columns_in_row(m, b, display, 2, Cols{2, 1, 0}), Cols{});
}

}  // namespace
}  // namespace velmora::search
