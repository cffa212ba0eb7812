#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "search/goto_input.hpp"

namespace velmora::search {
namespace {

using Row = std::optional<std::uint64_t>;
using Col = std::optional<std::size_t>;

struct GotoCase {
  std::string text;
  std::optional<grid::GotoRequest> expected;
};

std::optional<grid::GotoRequest> row(std::uint64_t r) {
  return grid::GotoRequest{r, std::nullopt};
}
std::optional<grid::GotoRequest> col(std::size_t c) {
  return grid::GotoRequest{std::nullopt, c};
}
std::optional<grid::GotoRequest> cell(std::uint64_t r, std::size_t c) {
  return grid::GotoRequest{r, c};
}
constexpr std::nullopt_t none = std::nullopt;

TEST(ParseGotoInput, HundredRowsFromRowTen) {
  // Data columns 0..5; shown in the order 2, 0, 1, 3, 5 (4 hidden).
  const std::vector<std::string> names = {"A", "B", "price", "5", "hidden", "abc+"};
  const std::vector<std::size_t> visible = {2, 0, 1, 3, 5};
  const std::vector<GotoCase> cases = {
      // Row numbers are 1-based and clamped to the last row.
      {"1", row(0)},
      {"  7 ", row(6)},
      {"0", none},
      {"250", row(99)},
      {"100", row(99)},
      // Percentages of the last row, halves away from zero.
      {"50%", row(50)},  // 99 * 0.5 = 49.5
      {"0%", row(0)},
      {"100%", row(99)},
      {"150%", row(99)},
      {"-5%", row(0)},
      {" 25.5 %", row(25)},
      {"1e2%", row(99)},
      {"nan%", row(0)},
      {"%", none},
      {"x%", none},
      // Relative moves.
      {"+5", row(15)},
      {"-20", row(0)},
      {"+ 5", row(15)},
      {"+-3", row(7)},
      {"--3", row(13)},
      {"+1000", row(99)},
      {"5+", row(15)},
      {"5-", row(5)},
      {"20-", row(0)},
      {"+", none},
      {"-", none},
      {"+-", none},
      {"+5x", none},
      {"-9223372036854775808", none},
      {"+99999999999999999999", none},
      {"99999999999999999999+", none},
      // row:column, the column by name or 1-based display position.
      {"3:B", cell(2, 1)},
      {"3 : b ", cell(2, 1)},
      {"+3:B", cell(2, 1)},
      {"500:B", cell(99, 1)},
      {":2", col(0)},
      {":+1", col(2)},
      {":6", none},
      {":4", col(3)},
      {"2:", none},
      {"0:B", none},
      {"-1:B", none},
      {"x:B", none},
      {"3:zz", none},
      // A hidden column is found by its name only, after the visible ones.
      {":hidden", col(4)},
      {"7:HIDDEN", cell(6, 4)},
      // Anything else names a column.
      {"price", col(2)},
      {"PRICE", col(2)},
      {"Price ", col(2)},
      {"abc+", col(5)},
      {"12abc", none},
      {"99999999999999999999", none},
      {"", none},
      {"   ", none},
  };
  for (const GotoCase& c : cases) {
    EXPECT_EQ(parse_goto_input(c.text, 100, 10, names, visible), c.expected)
        << "'" << c.text << "'";
  }
}

TEST(ParseGotoInput, NoRowsGivesNoRowTarget) {
  const std::vector<std::string> names = {"A"};
  const std::vector<std::size_t> visible = {0};
  for (const char* t : {"1", "50%", "+1", "-1", "1+", "1:A"})
    EXPECT_EQ(parse_goto_input(t, 0, 0, names, visible), none) << t;
  EXPECT_EQ(parse_goto_input(":1", 0, 0, names, visible), col(0));
  EXPECT_EQ(parse_goto_input("a", 0, 0, names, visible), col(0));
}

TEST(FindGotoColumn, NumbersNeverFallBackToNames) {
  const std::vector<std::string> names = {"x", "5", "Ünit", "y"};
  const std::vector<std::size_t> visible = {0, 1, 2, 3};
  EXPECT_EQ(find_goto_column(visible, names, "5"), none);  // only 4 visible columns
  EXPECT_EQ(find_goto_column(visible, names, "2"), Col(1));
  EXPECT_EQ(find_goto_column(visible, names, "+4"), Col(3));
  EXPECT_EQ(find_goto_column(visible, names, "0"), none);
  EXPECT_EQ(find_goto_column(visible, names, " Y "), Col(3));
  EXPECT_EQ(find_goto_column(visible, names, "ünit"), none);  // ASCII letters only
  EXPECT_EQ(find_goto_column(visible, names, "ÜNIT"), Col(2));
  EXPECT_EQ(find_goto_column(visible, names, ""), none);
  // The first visible one in display order.
  const std::vector<std::string> twins = {"Dup", "dup"};
  EXPECT_EQ(find_goto_column(std::vector<std::size_t>{1, 0}, twins, "DUP"), Col(1));
  // A visible column wins over a hidden one of the same name.
  EXPECT_EQ(find_goto_column(std::vector<std::size_t>{1}, twins, "DUP"), Col(1));
}

}  // namespace
}  // namespace velmora::search
