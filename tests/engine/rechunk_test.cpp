// The "rechunk" job merges runs of small chunks and shares the large ones,
// so making a loaded table compact never copies it whole.

#include <gtest/gtest.h>

#include "engine/conversion_jobs.hpp"
#include "pump_harness.hpp"

namespace velmora::engine {
namespace {

// Checks that merging joins neighbouring small chunks, keeps large and lone chunks by pointer, and
// leaves values and nulls at their rows. The two builders make chunks with nulls at known places;
// the first test sends them through rechunk_job and merge_small_chunks, the second through
// parse_text_column, which merges while it casts. In the columns of mixed chunk sizes a chunk is
// built from the row number where it will sit, so a value names its own row.
frame::ChunkPtr ints(std::size_t n, std::int64_t first) {
  frame::ChunkBuilder b(frame::DataType::Int64);
  for (std::size_t i = 0; i < n; ++i) {
    if (i % 7 == 3) {
      b.push_null();
    } else {
      b.push_i64(first + static_cast<std::int64_t>(i));
    }
  }
  return b.finish();
}

TEST(Rechunk, SmallRunsAreMergedLargeChunksSharedAndNoValueMoves) {
  // A chunk of exactly this many rows already counts as large, so the sizes sit on the edge of the
  // rule.
  const std::size_t big = kSmallChunkRows;
  std::vector<frame::ChunkPtr> parts = {
      ints(10, 0),       ints(20, 10),        ints(big, 30),        ints(5, 30 + big),
      ints(5, 35 + big), ints(big, 40 + big), ints(3, 40 + 2 * big)};
  const frame::Column before(frame::DataType::Int64, parts);
  buffer::TableBuffer table;
  table.names = {"n"};
  table.ranges.own().resize(1);
  table.frame = *frame::Table::make({"n"}, {before});

  const buffer::TableBuffer after = rechunk_job(table);
  const frame::Column& col = after.frame->column(0);
  std::vector<std::size_t> lengths;
  for (const frame::ChunkPtr& c : col.chunks())
    lengths.push_back(c->length);
  // 10 + 20 give 30 and 5 + 5 give 10; a large chunk ends the run before it, so small chunks on
  // its two sides stay apart.
  EXPECT_EQ(lengths, (std::vector<std::size_t>{30, big, 10, big, 3}));
  EXPECT_EQ(col.chunks()[1], parts[2]) << "a large chunk is shared, not copied";
  EXPECT_EQ(col.chunks()[3], parts[5]);
  EXPECT_EQ(col.chunks()[4], parts[6]) << "a lone small chunk is kept as it is";
  ASSERT_EQ(col.size(), before.size());
  for (std::size_t r = 0; r < col.size(); r += 997)
    EXPECT_EQ(col.value(r), before.value(r)) << r;
  // Row 10 + 20 + big + 5 is the first of the second 5-row chunk, a join the stride of 997 may
  // step over.
  EXPECT_EQ(col.value(35 + big), before.value(35 + big));
  // Row 3 is null, so this checks that nulls survive the merge.
  EXPECT_EQ(col.value(3), before.value(3));

  // Many small chunks become chunks of at most kMergedChunkRows rows.
  std::vector<frame::ChunkPtr> many;
  // 32 of these fill one merged chunk exactly; the other 8 make the second.
  for (std::size_t i = 0; i < 40; ++i)
    many.push_back(ints(kMergedChunkRows / 32, 0));
  const frame::Column merged = merge_small_chunks(frame::Column(frame::DataType::Int64, many));
  EXPECT_EQ(merged.chunk_count(), 2u);
  EXPECT_EQ(merged.size(), 40 * (kMergedChunkRows / 32));
  EXPECT_EQ(merged.chunks()[0]->length, kMergedChunkRows);
}

// Text chunk of n rows: row i holds i, "x" (not a number) every 5th row, null every 7th.
frame::ChunkPtr texts(std::size_t n, std::size_t first) {
  frame::ChunkBuilder b(frame::DataType::Utf8);
  for (std::size_t i = first; i < first + n; ++i) {
    // Null wins where both rules apply: 31 % 7 is 3 and 31 % 5 is 1, and row 31 is null.
    if (i % 7 == 3) {
      b.push_null();
    } else {
      b.push_text(i % 5 == 1 ? std::string("x") : std::to_string(i));
    }
  }
  return b.finish();
}

TEST(Rechunk, CastingTextMergesSmallRunsAndKeepsEveryValue) {
  const std::size_t big = kSmallChunkRows;
  const std::size_t sizes[] = {1, 40, 3, big, 2, 2};
  std::vector<frame::ChunkPtr> parts;
  std::size_t rows = 0;
  for (std::size_t n : sizes) {
    parts.push_back(texts(n, rows));
    rows += n;
  }
  const frame::Column text(frame::DataType::Utf8, parts);
  std::uint64_t nulled = 0;
  const frame::Column numbers =
      parse_text_column(text, {}, numparse::NumberFormat{}, frame::DataType::Int64, &nulled);
  std::vector<std::size_t> lengths;
  for (const frame::ChunkPtr& c : numbers.chunks())
    lengths.push_back(c->length);
  // 1 + 40 + 3 make 44 and 2 + 2 make 4.
  EXPECT_EQ(lengths, (std::vector<std::size_t>{44, big, 4}));
  ASSERT_EQ(numbers.size(), rows);
  std::uint64_t lost = 0;
  for (std::size_t r = 0; r < rows; ++r) {
    if (r % 7 == 3) {
      EXPECT_TRUE(numbers.is_null(r)) << r;
    } else if (r % 5 == 1) {
      EXPECT_TRUE(numbers.is_null(r)) << r;
      ++lost;
    } else {
      EXPECT_EQ(numbers.value(r), frame::Value(static_cast<std::int64_t>(r))) << r;
    }
  }
  // Only texts that failed to parse are counted, not cells that were null before the cast.
  EXPECT_EQ(nulled, lost);
}

}  // namespace
}  // namespace velmora::engine
