/*
 * Checks the storage layers from the bottom up: a builder that makes chunks, columns that string
 * chunks together, tables that hold named columns of one height, and the vector of plain values.
 * Most tests compare an operation with a simple model kept in optionals or strings, at sizes
 * picked to fall on a border between chunks, bitmap words or kinds of memory. Failed operations
 * must leave their table as it was, and a change to one copy must not show in another.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <numeric>
#include <set>
#include <string>
#include <vector>

#include "frame/chunk.hpp"
#include "frame/column.hpp"
#include "frame/pod_vector.hpp"
#include "frame/table.hpp"
#include "kernel_fixtures.hpp"

namespace velmora::frame {
namespace {

using testing::cells;
using testing::f64s;
using testing::i64s;
using testing::texts;

// Lengths and null positions are crossed, so some nulls lie past the end. With length 64 and a
// null at 64 no null is pushed, and the chunk must report a null count of zero.
TEST(ChunkBuilder, ValidityAroundWordBorders) {
  // The first null materialises the bitmap for the rows before it; later
  // valid rows extend it. Both paths meet word borders at 64 rows.
  const std::vector<std::vector<std::size_t>> null_sets = {
      {0}, {62}, {63}, {64}, {65}, {63, 64}, {64, 65, 127, 128}, {129}};
  for (const auto& nulls : null_sets) {
    for (std::size_t length : {64u, 65u, 66u, 130u}) {
      std::set<std::size_t> is_null(nulls.begin(), nulls.end());
      ChunkBuilder b(DataType::Int64);
      for (std::size_t i = 0; i < length; ++i) {
        if (is_null.count(i)) {
          b.push_null();
        } else {
          b.push_i64(static_cast<std::int64_t>(i));
        }
      }
      ChunkPtr c = b.finish();
      // Counted from the rows really pushed, not from the size of the set: {64, 65, 127, 128} at
      // length 65 gives one null.
      std::size_t expected_nulls = 0;
      for (std::size_t i = 0; i < length; ++i) {
        bool want_null = is_null.count(i) != 0;
        expected_nulls += want_null;
        ASSERT_EQ(c->is_valid(i), !want_null)
            << "row " << i << " of " << length << ", first null " << nulls[0];
        if (!want_null) {
          // Values are read by row number, so a null must take up a slot in ints as well. If row
          // 63 is null and took none, row 64 would be found at ints[63].
          ASSERT_EQ(c->ints[i], static_cast<std::int64_t>(i));
        }
      }
      EXPECT_EQ(c->null_count, expected_nulls);
      EXPECT_EQ(c->length, length);
    }
  }
}

// The builder is used again after finish, so its rows, null count and bytes must start afresh,
// while the first chunk keeps its own text.
TEST(ChunkBuilder, FinishLeavesAnEmptyBuilderOfTheSameType) {
  ChunkBuilder b(DataType::Utf8);
  b.push_text("ab");
  b.push_null();
  ChunkPtr first = b.finish();
  b.push_text("c");
  ChunkPtr second = b.finish();
  ASSERT_EQ(second->length, 1u);
  EXPECT_EQ(second->null_count, 0u);
  EXPECT_EQ(second->text(0), "c");
  EXPECT_EQ(first->text(0), "ab");
  EXPECT_FALSE(first->is_valid(1));
}

TEST(Column, SliceAcrossChunkBorders) {
  std::vector<std::optional<std::int64_t>> v;
  for (std::int64_t i = 0; i < 100; ++i)
    v.push_back(i % 5 == 0 ? std::nullopt : std::optional<std::int64_t>(i));
  Column c = i64s(v, 7);
  // 100 rows cut by 7 make 14 full chunks and one of 2 rows.
  ASSERT_EQ(c.chunk_count(), 15u);
  struct Case {
    std::size_t offset, length, expect_rows;
  };
  // In order: a slice over four chunks, the last row of the first chunk, exactly the second chunk,
  // the whole column, a length cut to the 5 rows left, and a start at the end, which gives no
  // rows. In the last case offset + length would wrap round to 2, so the length has to be limited
  // to the 97 rows after the offset.
  const Case cases[] = {{5, 20, 20},
                        {6, 1, 1},
                        {7, 7, 7},
                        {0, 100, 100},
                        {95, 10, 5},
                        {100, 5, 0},
                        {3, std::numeric_limits<std::size_t>::max(), 97}};
  for (const Case& k : cases) {
    Column s = c.slice(k.offset, k.length);
    ASSERT_EQ(s.size(), k.expect_rows) << k.offset << "+" << k.length;
    std::size_t nulls = 0;
    for (std::size_t i = 0; i < s.size(); ++i) {
      Value want = c.value(k.offset + i);
      EXPECT_EQ(s.value(i), want) << "row " << i << " of slice at " << k.offset;
      // The slice needs its own null count, not the column's: rows 5 to 24 hold four nulls, at 5,
      // 10, 15 and 20.
      nulls += is_null(want);
    }
    EXPECT_EQ(s.null_count(), nulls);
  }
}

TEST(Column, RechunkKeepsValuesAndNulls) {
  std::vector<std::optional<std::string>> t;
  std::vector<std::optional<double>> f;
  for (int i = 0; i < 200; ++i) {
    // Scattered nulls plus a run from row 60 to 69, which crosses both a border of the 9-row
    // chunks (at 63) and a bitmap word border (at 64).
    bool null = i % 7 == 3 || (i >= 60 && i < 70);
    // Lengths run from 0 to 3, so empty strings occur beside nulls and the two must stay apart:
    // row 4 is empty, row 3 is null.
    t.push_back(null ? std::nullopt : std::optional<std::string>(std::string(i % 4, 'a' + i % 26)));
    f.push_back(null ? std::nullopt : std::optional<double>(i * 0.5));
  }
  // Chunks of 9 rows and of 1 row join in the middle of a bitmap word, those of 64 rows exactly at
  // its edge.
  for (const Column& c :
       {texts(t, 9), f64s(f, 64), testing::bools({true, std::nullopt, false}, 1)}) {
    Column r = c.rechunked();
    ASSERT_EQ(r.chunk_count(), 1u);
    ASSERT_EQ(r.size(), c.size());
    EXPECT_EQ(r.null_count(), c.null_count());
    for (std::size_t i = 0; i < c.size(); ++i)
      ASSERT_EQ(r.value(i), c.value(i)) << "row " << i;
  }
}

TEST(Column, ConcatHonoursTextOffsetsThatDoNotStartAtZero) {
  // A chunk may address a window of its byte buffer.
  auto odd = std::make_shared<Chunk>();
  odd->type = DataType::Utf8;
  odd->length = 2;
  odd->bytes.append("xxxabcd", 7);
  // Two rows need three offsets. Row 0 is bytes 3 to 5, "ab", and row 1 is bytes 5 to 7, "cd"; the
  // leading "xxx" belongs to no row. Joined after the five bytes of "first", the offsets must be
  // shifted by the chunk's first offset, 3, or the wrong bytes would be read.
  for (std::uint32_t o : {3u, 5u, 7u})
    odd->offsets.push_back(o);
  ChunkBuilder b(DataType::Utf8);
  b.push_text("first");
  Column c(DataType::Utf8, {b.finish(), odd});
  ASSERT_EQ(c.value(2), Value(std::string_view("cd")));
  Column r = c.rechunked();
  EXPECT_EQ(cells(r), (std::vector<std::string>{"first", "ab", "cd"}));
}

// A column of type Null takes on the type of the column it is stacked with, whichever of the two
// is on top. Two columns with different real types are refused with an error instead of being
// cast.
TEST(Column, NullColumnsStackOntoAnyType) {
  Column ints = i64s({1, std::nullopt, 3});
  Column nulls = Column::nulls(DataType::Null, 2);
  auto below = ints.appended(nulls);
  ASSERT_TRUE(below);
  EXPECT_EQ(below->type(), DataType::Int64);
  EXPECT_EQ(cells(*below), (std::vector<std::string>{"1", "<null>", "3", "<null>", "<null>"}));
  EXPECT_EQ(below->null_count(), 3u);
  auto above = nulls.appended(ints);
  ASSERT_TRUE(above);
  EXPECT_EQ(above->type(), DataType::Int64);
  EXPECT_EQ(cells(*above), (std::vector<std::string>{"<null>", "<null>", "1", "<null>", "3"}));
  auto mismatch = ints.appended(texts({"a"}));
  ASSERT_FALSE(mismatch);
  EXPECT_EQ(mismatch.error().kind, ErrorKind::SchemaMismatch);
}

// Both lists must have the same length: the result of make is dereferenced unchecked, and make
// fails when heights differ.
Table two_columns(std::vector<std::optional<std::int64_t>> a,
                  std::vector<std::optional<std::string>> b) {
  return *Table::make({"a", "b"}, {i64s(a), texts(b)});
}

TEST(Table, AppendWithSchemaMismatchLeavesTheTableUnchanged) {
  struct Case {
    const char* what;
    Table below;
    const char* message_part;
  };
  // In the name and type cases the first column matches and only the second is at fault, so an
  // append that went column by column would already have grown column 0 when it failed.
  const Case cases[] = {
      {"count", *Table::make({"a"}, {i64s({7})}), "1 columns"},
      {"name", *Table::make({"a", "c"}, {i64s({7}), texts({"x"})}), "'c'"},
      {"type", *Table::make({"a", "b"}, {i64s({7}), i64s({8})}), "Int64"},
  };
  for (const Case& k : cases) {
    Table t = two_columns({1, 2}, {"p", std::nullopt});
    auto r = t.append(k.below);
    ASSERT_FALSE(r) << k.what;
    EXPECT_EQ(r.error().kind, ErrorKind::SchemaMismatch) << k.what;
    EXPECT_NE(r.error().message.find(k.message_part), std::string::npos)
        << k.what << ": " << r.error().message;
    EXPECT_EQ(t.height(), 2u) << k.what;
    // Column 0 is looked at by itself, since a half-done append would show here even with the
    // height unchanged.
    EXPECT_EQ(t.column(0).size(), 2u) << k.what;
    EXPECT_EQ(t.column(1).type(), DataType::Utf8) << k.what;
    EXPECT_EQ(cells(t.column(1)), (std::vector<std::string>{"p", "<null>"})) << k.what;
  }
}

// A copy shares the name and column lists (a wide table's copy must not cost
// a step per column) until one copy changes.
TEST(Table, CopiesShareTheirListsAndAreIndependent) {
  Table t = two_columns({1, 2}, {"p", "q"});
  Table copy = t;
  // Addresses are compared, because equal contents would not prove that the list is shared.
  EXPECT_EQ(&copy.columns(), &t.columns());
  EXPECT_EQ(&copy.names(), &t.names());
  ASSERT_TRUE(copy.append(two_columns({3}, {"r"})));
  EXPECT_NE(&copy.columns(), &t.columns());
  // The copy has three rows after the append, so the replacement needs three values too.
  ASSERT_TRUE(copy.replace_column(0, i64s({9, 9, 9})));
  Table third = copy;
  ASSERT_TRUE(third.add_column("c", Column::nulls(DataType::Utf8, 3)));
  // The third table shared its lists with this copy, so the added column must appear in neither
  // its columns nor its names.
  EXPECT_EQ(copy.width(), 2u);
  EXPECT_EQ(copy.names().size(), 2u);
  EXPECT_EQ(t.height(), 2u);
  EXPECT_EQ(cells(t.column(0)), (std::vector<std::string>{"1", "2"}));
  EXPECT_EQ(cells(t.column(1)), (std::vector<std::string>{"p", "q"}));
  EXPECT_EQ(copy.height(), 3u);
  EXPECT_EQ(cells(copy.column(1)), (std::vector<std::string>{"p", "q", "r"}));
  // Appending a table to itself stacks what it held before.
  ASSERT_TRUE(t.append(t));
  EXPECT_EQ(t.height(), 4u);
  EXPECT_EQ(cells(t.column(1)), (std::vector<std::string>{"p", "q", "p", "q"}));
}

TEST(Table, HeightsMustAgree) {
  EXPECT_FALSE(Table::make({"a", "b"}, {i64s({1, 2}), i64s({1})}));
  // One name for two columns is refused too, even though their heights agree.
  EXPECT_FALSE(Table::make({"a"}, {i64s({1}), i64s({1})}));
  Table t = two_columns({1, 2}, {"p", "q"});
  EXPECT_FALSE(t.add_column("c", Column::nulls(DataType::Utf8, 3)));
  EXPECT_FALSE(t.replace_column(1, texts({"only one"})));
  // The same name that failed above is now accepted, and the width of 3 shows that the failed
  // attempt left nothing behind.
  ASSERT_TRUE(t.add_column("c", Column::nulls(DataType::Utf8, 2)));
  EXPECT_EQ(t.width(), 3u);
  EXPECT_EQ(t.column(2).null_count(), 2u);
  EXPECT_EQ(t.find("c"), 2);
  EXPECT_EQ(t.find("missing"), -1);
}

TEST(PodVector, KeepsContentAcrossTheMappingThreshold) {
  // Growth moves from malloc to a private mapping (1 MiB) and shrinking
  // moves back; both must carry the values.
  PodVector<std::uint64_t> v;
  // 300,000 values of 8 bytes are about 2.3 MiB; the 1 MiB threshold is passed at 131,072 values,
  // in the middle of the loop.
  const std::size_t n = 300'000;
  for (std::size_t i = 0; i < n; ++i)
    v.push_back(i * 3);
  ASSERT_EQ(v.size(), n);
  for (std::size_t i = 0; i < n; i += 997)
    ASSERT_EQ(v[i], i * 3);
  v.resize(1000);
  // 1000 values need only 8000 bytes, far under the threshold. The capacity must come down to
  // exactly the size.
  v.shrink_to_fit();
  EXPECT_EQ(v.capacity(), 1000u);
  for (std::size_t i = 0; i < 1000; ++i)
    ASSERT_EQ(v[i], i * 3);
  PodVector<std::uint64_t> moved = std::move(v);
  // The moved-from vector must be empty, so that the storage has one owner.
  EXPECT_EQ(v.size(), 0u);
  EXPECT_EQ(moved[999], 999u * 3);
}

}  // namespace
}  // namespace velmora::frame
