// The trials of several formats in one pass against each format's trial on
// its own: the one pass shares the work for texts every format reads alike
// (no separator byte: plain numbers and most failures), and must still give
// each format exactly its own counts and failed texts.

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "numparse/column_scan.hpp"
#include "test_columns.hpp"

namespace velmora::numparse {
namespace {

std::vector<std::pair<std::string, std::uint64_t>> sorted_failures(const FormatTrial& t) {
  std::vector<std::pair<std::string, std::uint64_t>> v(t.failures.begin(), t.failures.end());
  std::sort(v.begin(), v.end());
  return v;
}

TEST(ColumnScan, TrialsInOnePassMatchEachFormatAlone) {
  struct Case {
    const char* name;
    testing::Cells cells;
    std::size_t chunk_rows = 0;
  };
  std::vector<Case> cases = {
      {"sentinels and decimals", {"1.5", "NA", "2,5", "NA", "-", "1,234.5", "1.234,5", "n/a", "7"}},
      {"only failures", {"NA", "x", "NA", "", "y,z", "a.b"}},
      {"nulls between", {std::nullopt, "NA", "3", std::nullopt, "3.0", "NA"}},
  };
  // Over many pieces, with repeats: a few texts fail in every piece.
  testing::Cells big;
  for (int i = 0; i < 150000; ++i)
    big.push_back(i % 7 == 0 ? std::string(i % 2 ? "NA" : "-") : std::to_string(i) + ".5");
  cases.push_back({"across pieces", big, 50000});
  // More distinct failures than a qualifying format may have.
  testing::Cells words;
  for (int i = 0; i < 100; ++i)
    words.push_back("w" + std::string(1, static_cast<char>('a' + i % 26)) + std::to_string(i / 26));
  cases.push_back({"many distinct failures", words});
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const frame::Column column = testing::text_column(c.cells, c.chunk_rows);
    const auto together = detail::run_trials(column, kCandidateFormats, nullptr);
    ASSERT_EQ(together.size(), kCandidateFormats.size());
    for (std::size_t k = 0; k < kCandidateFormats.size(); ++k) {
      SCOPED_TRACE(k);
      const FormatTrial alone = try_number_format(column, kCandidateFormats[k]);
      ASSERT_TRUE(together[k].has_value());
      EXPECT_EQ(together[k]->parsed, alone.parsed);
      EXPECT_EQ(together[k]->all_integer, alone.all_integer);
      EXPECT_EQ(together[k]->all_whole, alone.all_whole);
      EXPECT_EQ(sorted_failures(*together[k]), sorted_failures(alone));
    }
  }
}

}  // namespace
}  // namespace velmora::numparse
