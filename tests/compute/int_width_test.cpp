// Int64 columns whose chunks are stored at 4 bytes a row, at 8, or mixed:
// groups, their labels and the width samples never tell them apart.

#include <gtest/gtest.h>

#include <atomic>
#include <limits>
#include <numeric>

#include "columns.hpp"
#include "compute/compute_worker_group.hpp"
#include "compute/grouping.hpp"
#include "compute/width_sampling.hpp"
#include "frame/kernel_fixtures.hpp"

namespace velmora::compute {
namespace {

using frame::testing::IntWidth;
using frame::testing::kIntWidths;
using frame::testing::narrow_chunks;
using frame::testing::stored;
using frame::testing::width_name;
using testing::buffer_of;
using testing::i64_col;
using testing::table_of;

// Held as 64-bit values, so kMax32 + 1 below is 2147483648 and does not overflow.
constexpr std::int64_t kMin32 = std::numeric_limits<std::int32_t>::min();
constexpr std::int64_t kMax32 = std::numeric_limits<std::int32_t>::max();
const std::vector<std::size_t> kColumn = {0};

// 3,000,000,000 and -1,294,967,296 share their low 32 bits, as do 2^31 and
// int32's minimum: a reader that cut values to 32 bits would merge them.
// Chunks of three rows; the first and third fit 32 bits.
frame::Column wide_values() {
  // Equal values sit in chunks of different widths: 5 is in rows 0, 4 and 8, and int32's minimum
  // is in row 5, in a chunk that needs 64 bits, and in row 6, in one that fits 32. Grouping has to
  // join them across that border.
  return i64_col({5, std::nullopt, -1'294'967'296, 3'000'000'000, 5, kMin32, kMin32, std::nullopt,
                  5, kMax32 + 1, std::numeric_limits<std::int64_t>::min(), -1'294'967'296},
                 3);
}

TEST(IntWidthGrouping, LayoutAndLabelsAreTheWideOnes) {
  const std::vector<GroupHeader> want_headers = {
      {"5", 0, 3, kNoParent, 0},
      {"NULL", 3, 5, kNoParent, 0},
      {"-1294967296", 5, 7, kNoParent, 0},
      {"3000000000", 7, 8, kNoParent, 0},
      {"-2147483648", 8, 10, kNoParent, 0},
      {"2147483648", 10, 11, kNoParent, 0},
      {"-9223372036854775808", 11, 12, kNoParent, 0},
  };
  // Groups follow first appearance: 5 at rows 0, 4, 8, then the nulls at 1 and 7, then -1294967296
  // at 2 and 11. Row 3 holds 3000000000 and stays alone, although its low 32 bits equal those of
  // row 2.
  const std::vector<std::uint32_t> want_rows = {0, 4, 8, 1, 7, 2, 11, 3, 5, 6, 9, 10};
  std::vector<std::uint32_t> rows(12);
  std::iota(rows.begin(), rows.end(), 0u);
  const std::atomic<bool> no{false};
  for (IntWidth w : kIntWidths) {
    SCOPED_TRACE(width_name(w));
    const frame::Column col = stored(wide_values(), w);
    // Confirms that the narrow form really mixes widths, two chunks of the four. If everything
    // were stored at 8 bytes, the comparison would pass without testing anything new.
    if (w == IntWidth::Narrow) {
      ASSERT_EQ(narrow_chunks(col), 2u);
    }
    const auto b = buffer_of(table_of({"i"}, {col}));
    // Fresh for each width, because build_group_level appends to the headers it is given.
    std::vector<GroupHeader> headers;
    TextInterner interner;
    EXPECT_EQ(build_group_level(b, rows, kColumn, 0, 0, kNoParent, headers, interner, no),
              want_rows);
    EXPECT_EQ(headers, want_headers);
    // group_rows must give the same rows and headers under both tunings, order included. The
    // tunings change how the work is done, not its result.
    for (const GroupTuning tuning : {GroupTuning{1, 3, 1u << 20}, GroupTuning{1, 1u << 20, 8}}) {
      std::vector<GroupHeader> parallel_headers;
      TextInterner other;
      EXPECT_EQ(group_rows(b, rows, kColumn, 0, 0, kNoParent, parallel_headers, other, no, tuning),
                want_rows);
      EXPECT_EQ(parallel_headers, want_headers);
    }
  }
}

TEST(IntWidthGrouping, NarrowChunksKeepTheirValues) {
  // Every chunk narrow: the values fit, and groups still span chunks.
  const frame::Column col =
      stored(i64_col({kMax32, -3, kMin32, std::nullopt, -3, kMax32}, 2), IntWidth::Narrow);
  // Without this the test could pass on wide chunks and say nothing about narrow ones.
  ASSERT_EQ(narrow_chunks(col), 3u);
  const auto b = buffer_of(table_of({"i"}, {col}));
  // Read backwards, so the groups are met from the last chunk to the first. kMax32 and -3 each
  // occur in the first and the last chunk, giving rows 5, 0 and then 4, 1.
  std::vector<std::uint32_t> rows = {5, 4, 3, 2, 1, 0};
  std::vector<GroupHeader> headers;
  TextInterner interner;
  const std::atomic<bool> no{false};
  EXPECT_EQ(build_group_level(b, rows, kColumn, 0, 0, kNoParent, headers, interner, no),
            (std::vector<std::uint32_t>{5, 0, 4, 1, 3, 2}));
  EXPECT_EQ(headers, (std::vector<GroupHeader>{{"2147483647", 0, 2, kNoParent, 0},
                                               {"-3", 2, 4, kNoParent, 0},
                                               {"NULL", 4, 5, kNoParent, 0},
                                               {"-2147483648", 5, 6, kNoParent, 0}}));
}

TEST(IntWidthSampling, SamplesAreTheWideOnes) {
  const frame::Column wide = wide_values();
  // Sampled from the column as built, before stored is applied, to fix the expected values by
  // hand.
  const WidthSample want = sample_column_widths(buffer_of(table_of({"i"}, {wide})), kAllRows)[0];
  // The longest text is int64's minimum: 20 characters, 19 digits, negative.
  EXPECT_EQ(want.max_len, 20u);
  EXPECT_EQ(want.int_digits, 19u);
  EXPECT_TRUE(want.negative);
  for (IntWidth w : kIntWidths) {
    // A limit of 3 ends exactly with the first chunk, where the longest text is -1294967296 with
    // 11 characters, against 20 for the whole column.
    for (std::uint64_t limit : {kAllRows, std::uint64_t{3}}) {
      const auto b = buffer_of(table_of({"i"}, {stored(wide, w)}));
      // Sampled again under the same limit, since the sample taken above holds for all rows only.
      const auto in_wide = buffer_of(table_of({"i"}, {wide}));
      EXPECT_EQ(sample_column_widths(b, limit), sample_column_widths(in_wide, limit))
          << width_name(w) << ", limit " << limit;
    }
  }
}

}  // namespace
}  // namespace velmora::compute
