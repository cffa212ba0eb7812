/*
 * Checks the buffer that gathers loaded batches into one table, with a list of column names and
 * one min/max range per column beside it. Names may be announced before any data; the first batch
 * then settles the columns, and later ones must match them, adding their rows and widening the
 * ranges. The ranges are kept apart from the table, so a column replaced in the table calls for a
 * recompute. Clones share their lists until one side writes, which the tests observe by comparing
 * data pointers. The rest covers reading single cells as text or number and classifying text
 * columns.
 */
#include "buffer/table_buffer.hpp"

#include <cmath>
#include <limits>

#include <gtest/gtest.h>

#include "buffer/classify_buffer.hpp"
#include "frame/kernel_fixtures.hpp"
#include "numparse/test_columns.hpp"

namespace velmora::buffer {
namespace {

using testing::float_column;
using testing::int_column;
using testing::make_table;
using testing::text_column;

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// Rows: id (Int64), name (Utf8).
frame::Table people(std::vector<std::optional<std::int64_t>> ids, testing::Cells names) {
  return make_table({"id", "name"}, {int_column(ids), text_column(names)});
}

// NaN compares unequal to itself, so a NaN bound is matched by hand. An absent range never
// matches, and 0.0 and -0.0 count as the same.
bool same_bounds(const ColumnRange& r, double min, double max) {
  if (!r) return false;
  auto eq = [](double a, double b) { return (std::isnan(a) && std::isnan(b)) || a == b; };
  return eq(r->min, min) && eq(r->max, max);
}

// A second call is ignored whether the names in place were announced or came with a batch. Each
// accepted call also leaves one absent range per name, so the two lists have equal length from the
// start.
TEST(SetColumnNames, OnlyAnEmptyBufferTakesThem) {
  TableBuffer b;
  set_column_names(b, {"a", "b"});
  EXPECT_EQ(b.names, (std::vector<std::string>{"a", "b"}));
  EXPECT_EQ(b.ranges, (std::vector<ColumnRange>{std::nullopt, std::nullopt}));

  set_column_names(b, {"x"});
  EXPECT_EQ(b.names, (std::vector<std::string>{"a", "b"}));

  TableBuffer loaded;
  ASSERT_TRUE(append_batch(loaded, people({1}, {"ann"})));
  set_column_names(loaded, {"x", "y"});
  EXPECT_EQ(loaded.names, (std::vector<std::string>{"id", "name"}));

  // Ranges made beforehand are taken only as one absent range per name.
  const struct {
    std::vector<ColumnRange> ranges;
    bool taken;
  } cases[] = {
      {{std::nullopt, std::nullopt}, true},
      {{std::nullopt}, false},
      {{MinMax{1, 2}, std::nullopt}, false},
  };
  for (const auto& c : cases) {
    TableBuffer fresh;
    std::vector<ColumnRange> ranges = c.ranges;
    // Moving a vector hands over its storage, so an unchanged data pointer shows the prepared list
    // itself was adopted. A list of the wrong length, or one that already holds a range, gives way
    // to a newly made list of absent ranges.
    const ColumnRange* made = ranges.data();
    set_column_names(fresh, {"a", "b"}, std::move(ranges));
    EXPECT_EQ(fresh.ranges, (std::vector<ColumnRange>{std::nullopt, std::nullopt}));
    EXPECT_EQ(fresh.ranges.data() == made, c.taken);
  }
}

// Announced names are provisional: one was announced, yet a batch of two columns is accepted, and
// both names and ranges take the batch's width.
TEST(AppendBatch, FirstChunkReplacesAnnouncedNames) {
  TableBuffer b;
  set_column_names(b, {"announced"});
  ASSERT_TRUE(append_batch(b, people({1, 2}, {"ann", "bob"})));
  EXPECT_EQ(b.names, (std::vector<std::string>{"id", "name"}));
  EXPECT_EQ(b.ranges.size(), 2u);
  EXPECT_EQ(b.row_count(), 2u);
  EXPECT_EQ(b.column_count(), 2u);
}

// Each chunk differs from the table in one respect only, so each check is exercised by itself. A
// refused batch must leave rows, cells and ranges as they were, since the caller keeps using the
// buffer after the error.
TEST(AppendBatch, SchemaMismatchKeepsEarlierRows) {
  const struct {
    const char* name;
    frame::Table chunk;
  } rows[] = {
      {"column count", make_table({"id"}, {int_column({3})})},
      {"column name", make_table({"id", "nick"}, {int_column({3}), text_column({"cy"})})},
      {"column type", make_table({"id", "name"}, {text_column({"3"}), text_column({"cy"})})},
  };
  for (const auto& r : rows) {
    SCOPED_TRACE(r.name);
    TableBuffer b;
    ASSERT_TRUE(append_batch(b, people({1, 2}, {"ann", "bob"})));
    Result<void> res = append_batch(b, r.chunk);
    ASSERT_FALSE(res);
    EXPECT_EQ(res.error().kind, ErrorKind::SchemaMismatch);
    // Searching backwards from position 0 can match only at the start, so this tests for a prefix.
    // The size check then requires some detail after it.
    const std::string prefix = "batch could not be appended (schema mismatch): ";
    EXPECT_EQ(res.error().message.rfind(prefix, 0), 0u) << res.error().message;
    EXPECT_GT(res.error().message.size(), prefix.size());
    EXPECT_EQ(b.row_count(), 2u);
    EXPECT_EQ(cell_text(b, 1, 1), "bob");
    EXPECT_TRUE(same_bounds(b.ranges[0], 1, 2));
  }
}

// The range goes from absent to -3..7 with the first numbers, stays there for 5, which lies
// inside, and grows to -3..10 with the last batch. The text column has no range throughout.
TEST(AppendBatch, StacksRowsAndMergesRanges) {
  TableBuffer b;
  ASSERT_TRUE(append_batch(b, people({std::nullopt, std::nullopt}, {"a", "b"})));
  EXPECT_EQ(b.ranges[0], std::nullopt);  // all-null chunk: no usable value yet
  ASSERT_TRUE(append_batch(b, people({7, -3}, {"c", "d"})));
  EXPECT_TRUE(same_bounds(b.ranges[0], -3, 7));
  ASSERT_TRUE(append_batch(b, people({5}, {"e"})));
  EXPECT_TRUE(same_bounds(b.ranges[0], -3, 7));
  ASSERT_TRUE(append_batch(b, people({10}, {"f"})));
  EXPECT_TRUE(same_bounds(b.ranges[0], -3, 10));
  EXPECT_EQ(b.ranges[1], std::nullopt);
  EXPECT_EQ(b.row_count(), 6u);
  // Row numbers run on across batches of 2, 2, 1 and 1 rows: row 5 is the last batch's only row,
  // and row 2 is the first of the second batch.
  EXPECT_EQ(cell_text(b, 5, 1), "f");
  EXPECT_EQ(cell_number(b, 2, 0), 7.0);
}

// NaN is a placeholder bound: a column that has shown only NaN reports NaN..NaN, unlike an
// all-null one, which has no range. The first real number replaces it, and later NaN values cannot
// bring it back.
TEST(AppendBatch, NaNBoundsNeverReplaceNumbers) {
  auto chunk = [](std::vector<std::optional<double>> v) {
    return make_table({"v"}, {float_column(std::move(v))});
  };
  TableBuffer b;
  ASSERT_TRUE(append_batch(b, chunk({kNaN, kNaN})));
  EXPECT_TRUE(same_bounds(b.ranges[0], kNaN, kNaN));
  ASSERT_TRUE(append_batch(b, chunk({2, 3})));  // a stored NaN is replaced
  EXPECT_TRUE(same_bounds(b.ranges[0], 2, 3));
  ASSERT_TRUE(append_batch(b, chunk({kNaN})));  // a NaN chunk changes nothing
  EXPECT_TRUE(same_bounds(b.ranges[0], 2, 3));
  // Null and NaN are both skipped here, leaving 1 as the chunk's only value, so 2..3 becomes 1..3.
  ASSERT_TRUE(append_batch(b, chunk({std::nullopt, 1, kNaN})));
  EXPECT_TRUE(same_bounds(b.ranges[0], 1, 3));
}

// NaN is ignored wherever it stands as long as the column has a number, while infinities count as
// ordinary bounds. The integer 9007199254740993 is 2^53 + 1, which a double cannot hold, so its
// bound is the rounded 9007199254740992. Text, boolean and null columns have no range.
TEST(BatchMinMax, PerColumnRules) {
  constexpr double kInf = std::numeric_limits<double>::infinity();
  const std::vector<frame::Column> cols{
      float_column({kNaN, 3, 1, kNaN}),
      float_column({3, kNaN}),
      float_column({kNaN, kNaN}),
      float_column({std::nullopt}),
      float_column({-kInf, 0, kInf}),
      int_column({std::nullopt, 9007199254740993, -4}),
      text_column({"1", "2"}),
      testing::bool_column({true, false}),
      frame::Column::nulls(frame::DataType::Null, 3),
  };
  const std::vector<ColumnRange> r = batch_min_max(cols);
  ASSERT_EQ(r.size(), cols.size());
  EXPECT_TRUE(same_bounds(r[0], 1, 3));
  EXPECT_TRUE(same_bounds(r[1], 3, 3));
  EXPECT_TRUE(same_bounds(r[2], kNaN, kNaN));
  EXPECT_EQ(r[3], std::nullopt);
  EXPECT_TRUE(same_bounds(r[4], -kInf, kInf));
  EXPECT_TRUE(same_bounds(r[5], -4, 9007199254740992.0));
  EXPECT_EQ(r[6], std::nullopt);
  EXPECT_EQ(r[7], std::nullopt);
  EXPECT_EQ(r[8], std::nullopt);
}

// The bounds of an Int64 column do not depend on how its chunks store it.
TEST(BatchMinMax, IntColumnsOfEitherStoredWidth) {
  // Held as 64-bit values so that kMin32 - 1 below does not overflow.
  constexpr std::int64_t kMin32 = std::numeric_limits<std::int32_t>::min();
  constexpr std::int64_t kMax32 = std::numeric_limits<std::int32_t>::max();
  struct Case {
    std::vector<std::optional<std::int64_t>> values;  // in chunks of two rows
    double min, max;
  };
  // The first case fits 32 bits throughout. In the second only the middle chunk of two rows, with
  // 3'000'000'000, does not; in the third it is the last chunk, one below the 32-bit minimum.
  const Case cases[] = {
      {{-7, kMax32, std::nullopt, kMin32},
       static_cast<double>(kMin32),
       static_cast<double>(kMax32)},
      {{-7, kMax32, 3'000'000'000, std::nullopt, kMin32}, static_cast<double>(kMin32), 3e9},
      {{5, 6, kMin32 - 1, 0}, static_cast<double>(kMin32 - 1), 6},
  };
  for (const Case& c : cases) {
    const frame::Column wide = frame::testing::i64s(c.values, 2);
    for (frame::testing::IntWidth w : frame::testing::kIntWidths) {
      const frame::Column col = frame::testing::stored(wide, w);
      EXPECT_TRUE(same_bounds(batch_min_max({&col, 1})[0], c.min, c.max))
          << frame::testing::width_name(w) << " " << c.min;
    }
  }
}

// Past the first bitmap word: nulls at word edges, in a long run and in a last
// partial word are skipped whatever their slot holds (a null slot read as 0
// would move both bounds), and a word of values only keeps NaN out.
TEST(BatchMinMax, SkipsNullsAcrossBitmapWords) {
  // With 64 rows to a word, 0 and 63 are the edges of the first word, 130 to 139 a run inside the
  // third, 192 the start of the fourth and 259 the end of the last, which has only 4 rows. The
  // second word, rows 64 to 127, has no null but holds the NaN at row 70.
  auto is_null = [](int i) {
    return i == 0 || i == 63 || (i >= 130 && i < 140) || i == 192 || i == 259;
  };
  std::vector<std::optional<std::int64_t>> ints;
  std::vector<std::optional<double>> floats;
  for (int i = 0; i < 260; ++i) {
    ints.push_back(is_null(i) ? std::nullopt : std::optional<std::int64_t>(1000 + i));
    floats.push_back(is_null(i) ? std::nullopt : std::optional(i == 70 ? kNaN : -0.5 * i));
  }
  const frame::Column f = float_column(floats);
  // Rows 0 and 259 are null, so the extremes come from rows 1 and 258: -0.5 and -129 for the
  // floats, 1001 and 1258 for the integers.
  EXPECT_TRUE(same_bounds(batch_min_max({&f, 1})[0], -129, -0.5));
  for (frame::testing::IntWidth w : frame::testing::kIntWidths) {
    const frame::Column col = frame::testing::stored(int_column(ints), w);
    EXPECT_TRUE(same_bounds(batch_min_max({&col, 1})[0], 1001, 1258))
        << frame::testing::width_name(w);
  }
}

// A batch big enough to be taken in parallel gives each column the bounds it
// has on its own.
TEST(BatchMinMax, ABigBatchGivesEachColumnItsOwnBounds) {
  std::vector<std::optional<std::int64_t>> ints;
  std::vector<std::optional<double>> floats;
  for (int i = 0; i < 40000; ++i) {
    // The multiplications scatter the values, so the extremes do not simply sit in the first and
    // last rows. The largest product, 39999 * 7919, still fits an int.
    ints.push_back(i % 7 == 3 ? std::nullopt
                              : std::optional<std::int64_t>((i * 7919) % 100003 - 50000));
    floats.push_back(i % 11 == 5 ? std::nullopt
                                 : std::optional(i == 777 ? kNaN : 0.25 * ((i * 31) % 4099)));
  }
  // The columns need not be equally long: the text column has one row among columns of 40000. It
  // also checks that a column without a range keeps its place in the results.
  const std::vector<frame::Column> cols{int_column(ints), text_column({"x"}), float_column(floats),
                                        int_column(ints)};
  const std::vector<ColumnRange> all = batch_min_max(cols);
  ASSERT_EQ(all.size(), cols.size());
  for (std::size_t i = 0; i < cols.size(); ++i) {
    const ColumnRange alone = batch_min_max({&cols[i], 1})[0];
    ASSERT_EQ(all[i].has_value(), alone.has_value()) << i;
    if (alone) {
      EXPECT_TRUE(same_bounds(all[i], alone->min, alone->max)) << i;
    }
  }
  // The remainder runs from 0 to 4098, which fixes the float bounds independently of the
  // comparison above; a fault shared by both calls would show here.
  EXPECT_TRUE(same_bounds(all[2], 0, 0.25 * 4098));
}

// The column is replaced through the table, which leaves the buffer's own range list to be
// rebuilt. The old range 1..9 must become 4..6, not a merge of both, so the rebuild starts afresh
// instead of widening.
TEST(RecomputeColumnRanges, RebuildsFromTheWholeTable) {
  TableBuffer b;
  ASSERT_TRUE(append_batch(b, people({1, 2}, {"a", "b"})));
  ASSERT_TRUE(append_batch(b, people({9}, {"c"})));
  ASSERT_TRUE(b.frame->replace_column(0, int_column({4, 5, 6})));
  recompute_column_ranges(b);
  EXPECT_TRUE(same_bounds(b.ranges[0], 4, 6));
  EXPECT_EQ(b.ranges[1], std::nullopt);

  // Without a table there is nothing to scan, but the list must keep one entry per announced name.
  TableBuffer names_only;
  set_column_names(names_only, {"a", "b", "c"});
  recompute_column_ranges(names_only);
  EXPECT_EQ(names_only.ranges.size(), 3u);
}

// A snapshot holds the very lists of the buffer (a wide table's are
// megabytes); a change on either side gives that side its own list.
TEST(CloneTableBuffer, SharesTheListsUntilOneSideChangesThem) {
  // Equal data pointers mean one shared list, not merely equal contents.
  TableBuffer b;
  ASSERT_TRUE(append_batch(b, people({1}, {"a"})));
  const TableBuffer copy = clone_table_buffer(b);
  EXPECT_EQ(copy.names.data(), b.names.data());
  EXPECT_EQ(copy.ranges.data(), b.ranges.data());

  ASSERT_TRUE(append_batch(b, people({50}, {"b"})));  // merges into b's ranges
  EXPECT_NE(copy.ranges.data(), b.ranges.data());
  EXPECT_TRUE(same_bounds(copy.ranges[0], 1, 1));
  EXPECT_EQ(copy.names.data(), b.names.data()) << "the names did not change";

  // Alone again, a list is changed in place.
  TableBuffer alone = clone_table_buffer(b);
  // Dropping b leaves the clone as the only holder of this range list, since the earlier copy
  // parted from it at the append. The recompute can therefore write in place, and the pointer
  // stays.
  b = TableBuffer();
  const ColumnRange* before = alone.ranges.data();
  recompute_column_ranges(alone);
  EXPECT_EQ(alone.ranges.data(), before);
  EXPECT_TRUE(same_bounds(alone.ranges[0], 1, 50));
}

// The first chunk brings the list the announced names already share (the
// reader sends the batch's own): nothing is copied or reset.
TEST(AppendBatch, FirstChunkKeepsAnnouncedNamesThatAreItsOwnList) {
  // The name list is taken from the chunk before the chunk is moved into the buffer. The announced
  // ranges are also reused: the first batch's bounds are written into the list already there, so
  // its pointer does not change.
  frame::Table chunk = people({1, 2}, {"ann", "bob"});
  TableBuffer b;
  set_column_names(b, SharedList<std::string>(chunk.shared_names()));
  const ColumnRange* ranges = b.ranges.data();
  ASSERT_TRUE(append_batch(b, std::move(chunk)));
  EXPECT_EQ(b.names.data(), b.frame->names().data());
  EXPECT_EQ(b.ranges.data(), ranges);
  EXPECT_TRUE(same_bounds(b.ranges[0], 1, 2));
}

// Changes are made on both sides in turn: appended rows must not reach the copy, and a replaced
// column or renamed header in the copy must not reach the original.
TEST(CloneTableBuffer, CopiesAreIndependent) {
  TableBuffer b;
  ASSERT_TRUE(append_batch(b, people({1}, {"a"})));
  TableBuffer copy = clone_table_buffer(b);

  ASSERT_TRUE(append_batch(b, people({50}, {"b"})));
  EXPECT_EQ(copy.row_count(), 1u);
  EXPECT_TRUE(same_bounds(copy.ranges[0], 1, 1));

  ASSERT_TRUE(copy.frame->replace_column(1, text_column({"changed"})));
  // own() gives write access to a list belonging to this buffer alone; names are still shared at
  // this point, so the write must not touch b's.
  copy.names.own()[1] = "renamed";
  EXPECT_EQ(cell_text(b, 0, 1), "a");
  EXPECT_EQ(b.names[1], "name");
  EXPECT_EQ(b.row_count(), 2u);
  EXPECT_TRUE(same_bounds(b.ranges[0], 1, 50));
}

// A missing value is no error: a buffer without a table, a null, and a row or column past the end
// all read as empty text and as no number.
TEST(CellText, EmptyWhereThereIsNoValue) {
  TableBuffer empty;
  EXPECT_EQ(cell_text(empty, 0, 0), "");
  EXPECT_EQ(cell_number(empty, 0, 0), std::nullopt);

  TableBuffer b;
  ASSERT_TRUE(append_batch(b, people({std::nullopt, 2}, {"a", std::nullopt})));
  EXPECT_EQ(cell_text(b, 0, 0), "");  // null
  EXPECT_EQ(cell_text(b, 1, 1), "");  // null text
  EXPECT_EQ(cell_text(b, 2, 0), "");  // row past the end
  EXPECT_EQ(cell_text(b, 0, 2), "");  // column past the end
  EXPECT_EQ(cell_number(b, 0, 0), std::nullopt);
  EXPECT_EQ(cell_number(b, 2, 0), std::nullopt);
  EXPECT_EQ(cell_number(b, 1, 2), std::nullopt);
}

// Text comes back with its spaces untouched, and a large integer prints with every digit although
// its number form rounds to 9007199254740992. Text and booleans have no number form.
TEST(CellText, ValuesOfEveryLoadedType) {
  TableBuffer b;
  ASSERT_TRUE(append_batch(
      b, make_table({"t", "i", "b", "f"},
                    {text_column({" padded  text ", "x"}), int_column({-12, 9007199254740993}),
                     testing::bool_column({true, false}), float_column({2.5, -0.0})})));
  EXPECT_EQ(cell_text(b, 0, 0), " padded  text ");
  EXPECT_EQ(cell_text(b, 0, 1), "-12");
  EXPECT_EQ(cell_text(b, 1, 1), "9007199254740993");
  EXPECT_EQ(cell_text(b, 0, 2), "true");
  EXPECT_EQ(cell_text(b, 1, 2), "false");
  EXPECT_EQ(cell_text(b, 0, 3), "2.5");
  EXPECT_EQ(cell_text(b, 1, 3), "-0.0");

  EXPECT_EQ(cell_number(b, 0, 0), std::nullopt);  // text
  EXPECT_EQ(cell_number(b, 0, 1), -12.0);
  EXPECT_EQ(cell_number(b, 1, 1), 9007199254740992.0);
  EXPECT_EQ(cell_number(b, 0, 2), std::nullopt);  // boolean
  EXPECT_EQ(cell_number(b, 0, 3), 2.5);
}

// Display text is shortened, so it cannot be read back as the exact value: 1.0 / 3.0 keeps six
// decimals, and 5.0000000001 shows as 5.0. Whole numbers in plain form keep a ".0", and among
// these rows the exponent form already appears at 999999.
TEST(CellText, FloatDisplay) {
  const struct {
    double v;
    const char* want;
  } rows[] = {
      {2, "2.0"},
      {999999, "9.99999e5"},
      {1000000, "1e6"},
      {0.1, "0.1"},
      {1.0 / 3.0, "0.333333"},
      {123456789.123, "1.2346e8"},
      {kNaN, "NaN"},
      {-12, "-12.0"},
      {0.125, "0.125"},
      {0.30000000000000004, "0.3"},
      {5.0000000001, "5.0"},
      {1e15, "1.0000e15"},
      {0.00000015, "1.5000e-7"},
      {std::numeric_limits<double>::infinity(), "inf"},
      {-std::numeric_limits<double>::infinity(), "-inf"},
  };
  std::vector<std::optional<double>> values;
  for (const auto& r : rows)
    values.push_back(r.v);
  TableBuffer b;
  ASSERT_TRUE(append_batch(b, make_table({"f"}, {float_column(values)})));
  for (std::size_t i = 0; i < std::size(rows); ++i) {
    EXPECT_EQ(cell_text(b, i, 0), rows[i].want) << "row " << i;
  }
}

// Each batch holds two rows, so row / 2 picks the batch and row % 2 the row in it: row 7 is in
// batch 3, whose ids are 30 and 31, and reads 31.
TEST(CellText, ReadsAcrossChunks) {
  TableBuffer b;
  for (int i = 0; i < 5; ++i) {
    ASSERT_TRUE(append_batch(b, people({i * 10, i * 10 + 1}, {"r" + std::to_string(2 * i),
                                                              "r" + std::to_string(2 * i + 1)})));
  }
  for (std::size_t row = 0; row < 10; ++row) {
    EXPECT_EQ(cell_text(b, row, 1), "r" + std::to_string(row));
    EXPECT_EQ(cell_number(b, row, 0), static_cast<double>(row / 2 * 10 + row % 2));
  }
}

// Only column n is classified: "1,5" makes it numeric with a comma format, while the words in w
// give no class. A buffer without a table yields an empty result.
TEST(ClassifyBuffer, EmptyWithoutDataElseTheTableClasses) {
  EXPECT_TRUE(classify_text_columns(TableBuffer{}, ';').empty());
  TableBuffer b;
  ASSERT_TRUE(append_batch(
      b, make_table({"n", "w"}, {text_column({"1,5", "2"}), text_column({"a", "b"})})));
  auto classes = classify_text_columns(b, ';');
  ASSERT_EQ(classes.size(), 1u);
  EXPECT_EQ(std::get<numparse::Numeric>(classes[0]).format, numparse::kFormatComma);
  EXPECT_EQ(numparse::classified_column_names(classes, b.names), (std::vector<std::string>{"n"}));
}

}  // namespace
}  // namespace velmora::buffer
