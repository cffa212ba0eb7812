// The compute worker's parallel grouping gives exactly the layout of the
// sequential one: same groups in first-seen order, same rows, same headers,
// across blocks, chunks, nulls, NaN and -0, texts that differ only in length
// or in a zero byte, and missing columns.

#include <cmath>
#include <limits>
#include <random>

#include <gtest/gtest.h>

#include "columns.hpp"
#include "compute/compute_worker_group.hpp"

namespace velmora::compute {
namespace {

using testing::bool_col;
using testing::buffer_of;
using testing::f64_col;
using testing::i64_col;
using testing::table_of;
using testing::text_col;

buffer::TableBuffer mixed_table(std::size_t n) {
  std::mt19937 rng(7);
  std::vector<std::optional<std::string>> text;
  std::vector<std::optional<std::int64_t>> ints;
  std::vector<std::optional<double>> floats;
  std::vector<std::optional<bool>> bools;
  std::vector<std::optional<std::int64_t>> ids;
  // Texts of 0 to 9 bytes over 'a', 'b' and a zero byte: prefixes of one
  // another, short ones read together with the bytes after them, and
  // thousands of distinct keys per block.
  std::vector<std::optional<std::string>> shorts;
  std::vector<std::optional<std::string>> cats;  // no nulls: the fast path for short texts
  const double specials[] = {0.0, -0.0, std::numeric_limits<double>::quiet_NaN(), 1.5, -2.25};
  for (std::size_t i = 0; i < n; ++i) {
    const unsigned r = rng();
    text.push_back(r % 11 == 0 ? std::nullopt
                               : std::optional<std::string>("t" + std::to_string(r % 13)));
    ints.push_back(r % 17 == 0 ? std::nullopt : std::optional<std::int64_t>((r >> 5) % 4));
    floats.push_back(r % 19 == 0 ? std::nullopt : std::optional<double>(specials[(r >> 9) % 5]));
    bools.push_back(r % 23 == 0 ? std::nullopt : std::optional<bool>((r >> 3) & 1));
    ids.push_back(static_cast<std::int64_t>(i));
    std::string s;
    for (unsigned k = 0, len = (r >> 7) % 10; k < len; ++k)
      s.push_back("ab\0"[(r >> (2 * k)) % 3]);
    shorts.push_back(r % 29 == 0 ? std::nullopt : std::optional<std::string>(s));
    cats.push_back(s + (r % 31 == 0 ? "-longer-key" : ""));
  }
  return buffer_of(
      table_of({"t", "i", "f", "b", "id", "s", "c"},
               {text_col(text, 701), i64_col(ints, 333), f64_col(floats, 1000), bool_col(bools),
                i64_col(ids, 512), text_col(shorts, 257), text_col(cats, 389)}));
}

struct GroupCase {
  const char* name;
  std::vector<std::size_t> columns;
};

void expect_same_layout(const buffer::TableBuffer& t, const std::vector<std::uint32_t>& rows,
                        const std::vector<std::size_t>& columns) {
  const std::atomic<bool> no{false};
  std::vector<GroupHeader> expected_headers;
  TextInterner a;
  const auto expected =
      build_group_level(t, rows, columns, 0, 5, kNoParent, expected_headers, a, no);
  // Many small blocks (16-bit ids), few counts (one scatter), one block of
  // every row (32-bit ids).
  for (const GroupTuning tuning :
       {GroupTuning{1, 97, 1u << 20}, GroupTuning{1, 64, 8}, GroupTuning{1, 1u << 20, 1u << 20}}) {
    std::vector<GroupHeader> headers;
    TextInterner b;
    const auto got = group_rows(t, rows, columns, 0, 5, kNoParent, headers, b, no, tuning);
    EXPECT_EQ(got, expected);
    EXPECT_EQ(headers, expected_headers);
  }
}

class ParallelGrouping : public ::testing::TestWithParam<GroupCase> {};

TEST_P(ParallelGrouping, MatchesTheSequentialLayout) {
  // More rows than 16-bit ids can tell apart within one block, and, grouped
  // by id, more groups than that across the blocks.
  constexpr std::uint32_t kRows = 80'000;
  const buffer::TableBuffer t = mixed_table(kRows);
  // Rows in file order with some left out, as after a filter, then shuffled
  // as after a sort.
  std::vector<std::uint32_t> rows;
  for (std::uint32_t r = 0; r < kRows; ++r)
    if (r % 7 != 3) rows.push_back(r);
  rows.push_back(kRows + 99);  // a row the table lacks: unreadable
  for (const bool shuffled : {false, true}) {
    if (shuffled) std::shuffle(rows.begin(), rows.end(), std::mt19937(3));
    SCOPED_TRACE(shuffled ? "shuffled" : "file order");
    expect_same_layout(t, rows, GetParam().columns);
  }
}

INSTANTIATE_TEST_SUITE_P(Columns, ParallelGrouping,
                         ::testing::Values(GroupCase{"Text", {0}}, GroupCase{"IntThenText", {1, 0}},
                                           GroupCase{"FloatBoolText", {2, 3, 0}},
                                           GroupCase{"ManyGroups", {4}},
                                           GroupCase{"ShortTextsThenText", {5, 0}},
                                           GroupCase{"TextsWithoutNulls", {6}},
                                           GroupCase{"MissingColumn", {9, 1}}),
                         [](const auto& p) { return std::string(p.param.name); });

}  // namespace
}  // namespace velmora::compute
