#include "buffer/cell_cache.hpp"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "numparse/test_columns.hpp"

namespace velmora::buffer {
namespace {

using testing::bool_column;
using testing::float_column;
using testing::int_column;
using testing::make_table;
using testing::text_column;

// Rows: name (Utf8, chunks of two rows), n (Int64), x (Float64), ok (Bool).
TableBuffer sample() {
  TableBuffer b;
  b.names = {"name", "n", "x", "ok"};
  b.ranges.own().assign(4, std::nullopt);
  b.frame = make_table(
      b.names, {text_column({"ab", std::nullopt, "é€"}, 2), int_column({7, -3, std::nullopt}),
                float_column({0.5, std::nullopt, 12.0}), bool_column({true, false, std::nullopt})});
  return b;
}

TEST(CellCache, GivesWhatTheBufferGivesForEveryKindOfCell) {
  const TableBuffer b = sample();
  CellCache cache;
  struct Case {
    std::size_t row, column;
    CellContent want;
  };
  const Case cases[] = {
      {0, 0, {"ab", std::nullopt}},
      {1, 0, {"", std::nullopt}},    // null text
      {2, 0, {"é€", std::nullopt}},  // second chunk
      {0, 1, {"7", 7.0}},
      {1, 1, {"-3", -3.0}},
      {2, 1, {"", std::nullopt}},  // null int
      {0, 2, {"0.5", 0.5}},
      {2, 2, {"12.0", 12.0}},
      {0, 3, {"true", std::nullopt}},
      {3, 0, {"", std::nullopt}},  // past the rows
      {0, 9, {"", std::nullopt}},  // past the columns
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << "row " << c.row << " column " << c.column);
    EXPECT_EQ(cache.get(b, c.row, c.column), c.want);
    EXPECT_EQ(cache.get(b, c.row, c.column).text, cell_text(b, c.row, c.column));
    EXPECT_EQ(cache.get(b, c.row, c.column).number, cell_number(b, c.row, c.column));
  }
  EXPECT_EQ(cache.get(TableBuffer{}, 0, 0), CellContent{});
}

TEST(CellCache, ACellShownAgainIsNotReadAgainAndAnUnshownOneIsDropped) {
  const TableBuffer b = sample();
  CellCache cache;
  cache.begin_frame();
  cache.get(b, 0, 0);
  cache.get(b, 2, 1);
  EXPECT_EQ(cache.reads(), 2u);

  cache.begin_frame();
  EXPECT_EQ(cache.get(b, 0, 0).text, "ab");
  EXPECT_EQ(cache.reads(), 2u);  // kept from the frame before
  EXPECT_EQ(cache.size(), 2u);

  cache.begin_frame();  // (2, 1) was not read last frame
  EXPECT_EQ(cache.size(), 1u);
  cache.begin_frame();
  EXPECT_EQ(cache.size(), 0u);
}

TEST(CellCache, AReplacedOrConvertedColumnNeverShowsAKeptValue) {
  TableBuffer b = sample();
  CellCache cache;
  EXPECT_EQ(cache.get(b, 0, 1).text, "7");
  EXPECT_EQ(cache.get(b, 0, 0).text, "ab");

  // A conversion replaces the column in place: same row, same column, new chunk.
  ASSERT_TRUE(b.frame->replace_column(1, float_column({7.25, 1.0, 2.0})).has_value());
  cache.begin_frame();
  EXPECT_EQ(cache.get(b, 0, 1), (CellContent{"7.25", 7.25}));

  // A reloaded table of the same shape: the old chunks are freed first, so
  // the new ones may take their addresses.
  b.frame.reset();
  b.frame = make_table(b.names, {text_column({"cd", "e", "f"}, 2), int_column({1, 2, 3}),
                                 float_column({1, 2, 3}), bool_column({true, true, true})});
  cache.begin_frame();
  EXPECT_EQ(cache.get(b, 0, 0).text, "cd");
  EXPECT_EQ(cache.get(b, 0, 1), (CellContent{"1", 1.0}));
}

TEST(CellCache, AppendedRowsLeaveTheKeptCellsAlone) {
  TableBuffer b = sample();
  CellCache cache;
  cache.get(b, 0, 0);
  cache.get(b, 2, 0);
  const std::uint64_t reads = cache.reads();
  ASSERT_TRUE(append_batch(b, make_table(b.names, {text_column({"z"}), int_column({4}),
                                                   float_column({4.5}), bool_column({false})}))
                  .has_value());
  cache.begin_frame();
  EXPECT_EQ(cache.get(b, 0, 0).text, "ab");
  EXPECT_EQ(cache.get(b, 2, 0).text, "é€");
  EXPECT_EQ(cache.reads(), reads);
  EXPECT_EQ(cache.get(b, 3, 0).text, "z");
  EXPECT_EQ(cache.get(b, 3, 2).number, 4.5);
}

TEST(CellCache, CellsReadAheadServeLaterFramesUntilReplacedAndStayChecked) {
  TableBuffer b = sample();
  CellCache cache;
  const std::vector<CellAddress> wanted{{2, 0}, {1, 1}, {5, 0}, {0, 9}};
  std::vector<ReadCell> read = read_cells(locate_cells(b.frame->columns(), wanted));
  ASSERT_EQ(read.size(), 2u);  // (5, 0) and (0, 9) lie outside the table
  EXPECT_EQ(read[0].content.text, "é€");
  EXPECT_EQ(read[1].content, (CellContent{"-3", -3.0}));

  cache.keep_ahead(std::move(read));
  cache.begin_frame();
  cache.begin_frame();  // kept although no frame read them
  EXPECT_EQ(cache.get(b, 2, 0).text, "é€");
  EXPECT_EQ(cache.reads(), 0u);

  // A cell read ahead from a column replaced since is read again.
  ASSERT_TRUE(b.frame->replace_column(1, int_column({1, 2, 3})).has_value());
  EXPECT_EQ(cache.get(b, 1, 1).text, "2");
  EXPECT_EQ(cache.reads(), 1u);

  // The next read-ahead replaces the cells of the last one, never a shown cell.
  cache.keep_ahead(read_cells(locate_cells(b.frame->columns(), std::vector<CellAddress>{{0, 0}})));
  cache.begin_frame();
  EXPECT_EQ(cache.size(), 3u);  // (2, 0) and (1, 1) shown last frame, (0, 0) ahead
  cache.begin_frame();
  EXPECT_EQ(cache.size(), 1u);
  EXPECT_EQ(cache.get(b, 0, 0).text, "ab");
  EXPECT_EQ(cache.reads(), 1u);
}

TEST(ReadCells, ALocatedCellHoldsItsOwnChunkAlone) {
  const TableBuffer b = sample();
  const std::vector<frame::ChunkPtr>& chunks = b.frame->column(0).chunks();
  ASSERT_EQ(chunks.size(), 2u);
  const long first_uses = chunks[0].use_count();
  std::vector<LocatedCell> located =
      locate_cells(b.frame->columns(), std::vector<CellAddress>{{2, 0}});
  ASSERT_EQ(located.size(), 1u);
  EXPECT_EQ(located[0].chunk, chunks[1]);
  EXPECT_EQ(located[0].offset, 0u);
  EXPECT_EQ(chunks[0].use_count(), first_uses) << "no other chunk is held";
  EXPECT_EQ(read_cells(located)[0].content.text, "é€");
}

// A long text is kept from its start, as much as was asked for (cut back to
// a character); asking for more reads it again, asking for less does not.
TEST(CellCache, KeepsTheStartOfALongTextAsLongAsAsked) {
  std::string text;
  while (text.size() < 100'000)
    text += "wörd ";  // "ö" takes two bytes: some cuts fall inside it
  TableBuffer b;
  b.names = {"t"};
  b.ranges.own().assign(1, std::nullopt);
  b.frame = make_table(b.names, {text_column({text, "short"})});
  CellCache cache;
  const std::string_view kept = cache.get(b, 0, 0).text;
  EXPECT_LE(kept.size(), kCachedTextLimit);
  EXPECT_GE(kept.size(), kCachedTextLimit - 3);
  EXPECT_TRUE(text.starts_with(kept));
  EXPECT_EQ(cache.get(b, 1, 0).text, "short") << "a short text is whole";

  const std::uint64_t reads = cache.reads();
  EXPECT_EQ(cache.get(b, 0, 0, 100).text.size(), kept.size()) << "less than kept";
  EXPECT_EQ(cache.reads(), reads);
  const std::string_view more = cache.get(b, 0, 0, 20'001).text;
  EXPECT_EQ(cache.reads(), reads + 1);
  EXPECT_GE(more.size(), 20'000u);
  EXPECT_TRUE(text.starts_with(more));
  EXPECT_EQ(cache.get(b, 0, 0, kWholeText).text, text);

  // Read ahead: the default start, read again when a painter needs more.
  std::vector<ReadCell> ahead =
      read_cells(locate_cells(b.frame->columns(), std::vector<CellAddress>{{0, 0}}));
  ASSERT_EQ(ahead.size(), 1u);
  EXPECT_EQ(ahead[0].content.text.size(), kept.size());
  CellCache fresh;
  fresh.keep_ahead(std::move(ahead));
  fresh.get(b, 0, 0);
  EXPECT_EQ(fresh.reads(), 0u);
  EXPECT_EQ(fresh.get(b, 0, 0, 8'000).text.size(), 7'999u) << "cut before the \"ö\" at 7999";
  EXPECT_EQ(fresh.reads(), 1u);
}

TEST(ReadCells, StopsOnceCancelled) {
  const TableBuffer b = sample();
  std::atomic<bool> cancel{true};
  EXPECT_TRUE(
      read_cells(locate_cells(b.frame->columns(), std::vector<CellAddress>{{0, 0}}), &cancel)
          .empty());
}

}  // namespace
}  // namespace velmora::buffer
