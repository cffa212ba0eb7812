/*
 * Pins the row order that sorted_row_order returns for a list of sort keys. Earlier keys decide
 * first, and rows equal under all keys stay in table order. One table of cases runs over a small
 * sample with ties, nulls, NaNs and mixed-case text, and a second test covers input without rows.
 */
#include <gtest/gtest.h>

#include <limits>

#include "columns.hpp"
#include "compute/sort_order.hpp"

namespace velmora::compute {
namespace {

using namespace testing;
using view::SortDir;
using view::SortKey;
using Order = std::vector<std::uint32_t>;

const double kNaN = std::numeric_limits<double>::quiet_NaN();
const double kInf = std::numeric_limits<double>::infinity();

// a: group, b: tie-breaker with a null, f: floats with NaN, null and -inf,
// s: texts. Columns are cut into chunks of 2 and 3 rows.
buffer::TableBuffer sample() {
  return buffer_of(
      table_of({"a", "b", "f", "s"},
               {i64_col({2, 1, 2, 1, 2, 1}, 2), i64_col({5, 7, std::nullopt, 7, 9, 3}, 3),
                f64_col({1.0, kNaN, std::nullopt, 7.0, -kInf, kNaN}, 2),
                text_col({"b", "B", "a", std::nullopt, "ab", "é"})}));
}

TEST(SortedRowOrder, Keys) {
  struct Case {
    const char* name;
    std::vector<SortKey> keys;
    Order order;
  };
  // Nulls lead in both directions: in "b" descending, row 2 comes before the 9 of row 4. Text
  // compares by bytes, so "B" precedes "a" and "é" comes last. One key past the table drops the
  // whole sort, even though the key on column 0 alone would give 1, 3, 5, 0, 2, 4.
  const Case cases[] = {
      {"no keys", {}, {0, 1, 2, 3, 4, 5}},
      {"asc ties keep row order", {{0, SortDir::Asc, true}}, {1, 3, 5, 0, 2, 4}},
      {"desc ties keep row order", {{0, SortDir::Desc, true}}, {0, 2, 4, 1, 3, 5}},
      {"a asc then b desc",
       {{0, SortDir::Asc, true}, {1, SortDir::Desc, true}},
       {1, 3, 5, 2, 4, 0}},
      {"nulls first in desc", {{1, SortDir::Desc, true}}, {2, 4, 1, 3, 0, 5}},
      {"nulls first in asc", {{1, SortDir::Asc, true}}, {2, 5, 0, 1, 3, 4}},
      {"nan above every number", {{2, SortDir::Asc, true}}, {2, 4, 0, 3, 1, 5}},
      {"nan first when descending", {{2, SortDir::Desc, true}}, {2, 1, 5, 3, 0, 4}},
      {"text bytes", {{3, SortDir::Asc, true}}, {3, 1, 2, 4, 0, 5}},
      {"enabled is not looked at", {{0, SortDir::Asc, false}}, {1, 3, 5, 0, 2, 4}},
      {"column past the table",
       {{0, SortDir::Asc, true}, {4, SortDir::Asc, true}},
       {0, 1, 2, 3, 4, 5}},
  };
  const auto b = sample();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(sorted_row_order(b, c.keys), c.order);
  }
}

TEST(SortedRowOrder, NoData) {
  const std::vector<SortKey> keys{{0, SortDir::Asc, true}};
  // A buffer without a table gives an empty order, with or without keys, and so does a table whose
  // column has no rows.
  EXPECT_TRUE(sorted_row_order(buffer::TableBuffer{}, keys).empty());
  EXPECT_TRUE(sorted_row_order(buffer::TableBuffer{}, {}).empty());
  const auto empty = buffer_of(table_of({"a"}, {i64_col({})}));
  EXPECT_TRUE(sorted_row_order(empty, keys).empty());
}

}  // namespace
}  // namespace velmora::compute
