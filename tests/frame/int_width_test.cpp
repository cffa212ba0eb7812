// Int64 chunks stored at 4 bytes a row: which chunks narrow, and that every
// frame kernel gives the same results for narrow, wide and mixed columns.

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "csv_test_util.hpp"
#include "frame/cast.hpp"
#include "frame/compare.hpp"
#include "frame/csv_assemble.hpp"
#include "frame/gather.hpp"
#include "frame/sort.hpp"
#include "kernel_fixtures.hpp"

namespace velmora::frame {
namespace {

using testing::cells;
using testing::i64s;
using testing::IntWidth;
using testing::kIntWidths;
using testing::narrow_chunks;
using testing::narrowed_ints;
using testing::stored;
using testing::width_name;

constexpr std::int64_t kMin64 = std::numeric_limits<std::int64_t>::min();
constexpr std::int64_t kMax64 = std::numeric_limits<std::int64_t>::max();
// The 32-bit limits are held as 64-bit values, so kMin32 - 1 and kMax32 + 1 below do not overflow.
constexpr std::int64_t kMin32 = std::numeric_limits<std::int32_t>::min();
constexpr std::int64_t kMax32 = std::numeric_limits<std::int32_t>::max();

TEST(IntWidth, AChunkNarrowsExactlyWhenAllItsValuesFit) {
  struct Case {
    std::vector<std::optional<std::int64_t>> values;
    bool narrow;
  };
  // One value outside the int32 range on either side keeps the chunk wide. Nulls have no say: two
  // nulls around a 5 still narrow, and a null next to kMax64 does not help.
  const Case cases[] = {
      {{0, 1, -1}, true},
      {{kMin32, kMax32}, true},
      {{std::nullopt, 5, std::nullopt}, true},
      {{kMax32 + 1}, false},
      {{kMin32 - 1, 0}, false},
      {{1, 3'000'000'000}, false},
      {{kMin64}, false},
      {{std::nullopt, kMax64}, false},
  };
  for (const Case& c : cases) {
    const Column wide = i64s(c.values);
    const ChunkPtr chunk = narrowed_ints(wide.chunks()[0]);
    EXPECT_EQ(chunk->narrow_ints(), c.narrow) << cells(wide)[0];
    // Narrowing saves 4 bytes for every row, null rows included: {null, 5, null} shrinks by 12.
    // Nothing else about the chunk's size may change.
    EXPECT_EQ(chunk->byte_size(),
              wide.chunks()[0]->byte_size() - (c.narrow ? 4 : 0) * c.values.size());
    const Column back = Column::from_chunk(chunk);
    EXPECT_EQ(back.null_count(), wide.null_count());
    EXPECT_EQ(cells(back), cells(wide));
  }
  // Other types and narrow chunks come back as they are.
  const ChunkPtr text = testing::texts({"1"}).chunks()[0];
  EXPECT_EQ(narrowed_ints(text), text);
  const ChunkPtr narrow = narrowed_ints(i64s({1}).chunks()[0]);
  EXPECT_EQ(narrowed_ints(narrow), narrow);
}

// Chunks of three rows: the first, third and fifth fit 32 bits, the second
// and fourth hold values beyond them, so the narrow layout mixes both widths.
Column mixed_values() {
  // Thirteen rows, so the fifth chunk holds only the -7. Both int32 limits and the values just
  // past the lower one are here, next to the int64 limits, with nulls in chunks of both widths.
  return i64s({7, std::nullopt, kMin32, 3'000'000'000, -5, kMin32 - 1, kMax32, 0, std::nullopt,
               kMin64, std::nullopt, kMax64, -7},
              3);
}

TEST(IntWidth, ConcatSliceAndAppendKeepValuesAcrossWidths) {
  const Column wide = mixed_values();
  const Column mixed = stored(wide, IntWidth::Narrow);
  // Guards the rest of the test: unless three of the five chunks are really narrow, the checks
  // below would not compare different widths.
  ASSERT_EQ(narrow_chunks(mixed), 3u);
  EXPECT_EQ(cells(mixed), cells(wide));

  // Merging narrow chunks only stays narrow; any wide input widens the output.
  const Column narrow_part = mixed.slice(6, 3);
  // Rows 6 to 8 are exactly the third chunk, which is narrow.
  ASSERT_EQ(narrow_chunks(narrow_part), 1u);
  Column two_narrow = narrow_part;
  // Appends the first chunk after the third, so the merged cells come out in that order rather
  // than in the source's.
  ASSERT_TRUE(two_narrow.append(mixed.slice(0, 3)));
  const Column merged = two_narrow.rechunked();
  ASSERT_EQ(merged.chunk_count(), 1u);
  EXPECT_TRUE(merged.chunks()[0]->narrow_ints());
  EXPECT_EQ(cells(merged),
            (std::vector<std::string>{"2147483647", "0", "<null>", "7", "<null>", "-2147483648"}));
  // Here the wide second and fourth chunks are among the inputs, so the single output chunk must
  // hold 64-bit values.
  const Column all = mixed.rechunked();
  ASSERT_EQ(all.chunk_count(), 1u);
  EXPECT_FALSE(all.chunks()[0]->narrow_ints());
  EXPECT_EQ(cells(all), cells(wide));
  EXPECT_EQ(all.null_count(), wide.null_count());

  // Slices inside a chunk copy it at its own width.
  for (std::size_t at = 0; at < wide.size(); ++at) {
    const Column a = mixed.slice(at, 2), b = wide.slice(at, 2);
    EXPECT_EQ(cells(a), cells(b)) << at;
  }
  EXPECT_TRUE(mixed.slice(1, 1).chunks()[0]->narrow_ints());
  // Row 4 is -5, which would fit 32 bits, but its chunk is wide because of its neighbours. Slicing
  // keeps the chunk's width and does not look at the values again.
  EXPECT_FALSE(mixed.slice(4, 1).chunks()[0]->narrow_ints());
}

// One character per row: n for null, otherwise the mask's digit. A failed call becomes the text
// "error", so it shows up as a mismatch against an expected mask.
std::string mask_text(const Result<NullableMask>& m) {
  if (!m) return "error";
  std::string s;
  for (std::size_t i = 0; i < m->size(); ++i)
    s += (*m)[i] == kMaskNull ? 'n' : static_cast<char>('0' + (*m)[i]);
  return s;
}

std::string rows_text(const Result<std::vector<std::uint32_t>>& rows) {
  if (!rows) return "error";
  std::string s;
  for (std::uint32_t r : *rows)
    s += std::to_string(r) + ",";
  return s;
}

// Nulls appear as "<null>" here, which keeps them apart from empty text.
std::string column_text(const Result<Column>& c) {
  if (!c) return "error";
  std::string s;
  for (const std::string& cell : cells(*c))
    s += cell + ",";
  return s;
}

// Each kernel's result as text, for the wide column and its mixed-width copy.
TEST(IntWidth, KernelsAgreeOnEveryLayout) {
  const Column wide = mixed_values();
  // Draws from all five chunks, out of order, with row 3 twice and the null row 1 last.
  const std::vector<std::uint32_t> take = {12, 0, 3, 3, 9, 2, 11, 6, 1};
  struct Case {
    const char* name;
    std::function<std::string(const Column&)> run;
    const char* want;  // for the wide column; empty: only compared across layouts
  };
  // Nulls sort first in both directions and keep their input order, so both results start with
  // 1,8,10. Ascending then goes from row 9 (the int64 minimum) through 5 (kMin32 - 1) and 2
  // (kMin32) up to row 11, so the keys must be compared at full width where chunks differ.
  const Case cases[] = {
      {"sort asc",
       [](const Column& c) {
         return rows_text(arg_sort(std::vector<SortColumn>{{c, false}}));
       },
       "1,8,10,9,5,2,12,4,7,0,6,3,11,"},
      {"sort desc",
       [](const Column& c) {
         return rows_text(arg_sort(std::vector<SortColumn>{{c, true}}));
       },
       "1,8,10,11,3,6,0,7,4,12,2,5,9,"},
      {"sort with a text key before",
       [](const Column& c) {
         // The texts alternate, so the odd rows sort first as "a" and the integer key orders rows
         // within each text. Descending, the "a" rows give 1,11,3,7,5,9, with the null in front.
         const Column t =
             testing::texts({"b", "a", "b", "a", "b", "a", "b", "a", "b", "a", "b", "a", "b"});
         return rows_text(arg_sort(std::vector<SortColumn>{{t, false}, {c, true}}));
       },
       "1,11,3,7,5,9,8,10,6,0,4,12,2,"},
      {"gt 0", [](const Column& c) { return mask_text(compare_scalar(c, CompareOp::Gt, 0)); },
       "1n010010n0n10"},
      {"eq int32 min",
       [](const Column& c) {
         // The scalar is passed as a double, which holds this power of two exactly. Only row 2 may
         // match; row 5 is one less and must not.
         return mask_text(compare_scalar(c, CompareOp::Eq, static_cast<double>(kMin32)));
       },
       "0n100000n0n00"},
      {"lte -5", [](const Column& c) { return mask_text(compare_scalar(c, CompareOp::Lte, -5)); },
       "0n101100n1n01"},
      {"between", [](const Column& c) { return mask_text(between(c, -7, 7)); }, "1n001001n0n01"},
      {"gather", [&](const Column& c) { return column_text(gather(c, take)); },
       "-7,7,3000000000,3000000000,-9223372036854775808,-2147483648,9223372036854775807,"
       "2147483647,<null>,"},
      {"to text", [](const Column& c) { return column_text(cast_to_string(c)); }, ""},
      {"to float", [](const Column& c) { return column_text(cast_to_float64(c)); }, ""},
      {"value",
       [](const Column& c) {
         // Goes through Column::value for each row instead of a kernel. A null prints as nothing
         // here, hence the double commas in the expected text.
         std::string s;
         for (std::size_t i = 0; i < c.size(); ++i)
           s += display_text(c.value(i)) + ",";
         return s;
       },
       "7,,-2147483648,3000000000,-5,-2147483649,2147483647,0,,-9223372036854775808,,"
       "9223372036854775807,-7,"},
  };
  for (const Case& c : cases) {
    const std::string want = c.run(wide);
    // An empty expected text skips this check, leaving only the comparison across layouts. Where
    // it is given, it pins the wide result first, so the layouts cannot all agree on a wrong
    // answer.
    if (*c.want) {
      EXPECT_EQ(want, c.want) << c.name;
    }
    for (IntWidth w : kIntWidths)
      EXPECT_EQ(c.run(stored(wide, w)), want) << c.name << ", " << width_name(w);
  }
  // The table gives no expected text for this cast, so the wide result is checked here.
  EXPECT_EQ(column_text(cast_to_string(wide)),
            "7,<null>,-2147483648,3000000000,-5,-2147483649,2147483647,0,<null>,"
            "-9223372036854775808,<null>,9223372036854775807,-7,");
}

TEST(IntWidth, GatherKeepsTheWidthOnlyWhenEveryChunkIsNarrow) {
  const std::vector<std::uint32_t> rows = {4, 0, 2, 5, 1};
  // Three chunks of two rows, each within int32 though the last holds kMax32 itself, so the
  // gathered chunk may stay narrow.
  const Column narrow = stored(i64s({1, std::nullopt, kMin32, 4, kMax32, -3}, 2), IntWidth::Narrow);
  ASSERT_EQ(narrow_chunks(narrow), 3u);
  Result<Column> g = gather(narrow, rows);
  ASSERT_TRUE(g);
  EXPECT_TRUE(g->chunks()[0]->narrow_ints());
  EXPECT_EQ(cells(*g),
            (std::vector<std::string>{"2147483647", "1", "-2147483648", "-3", "<null>"}));
  const Column mixed =
      stored(i64s({1, std::nullopt, kMin32, 4, kMax32 + 1, -3}, 2), IntWidth::Narrow);
  // Raising one value to kMax32 + 1 makes only the third chunk wide. The output then has to be
  // wide, or the picked 2147483648 would not fit.
  ASSERT_EQ(narrow_chunks(mixed), 2u);
  g = gather(mixed, rows);
  ASSERT_TRUE(g);
  EXPECT_FALSE(g->chunks()[0]->narrow_ints());
  EXPECT_EQ(cells(*g),
            (std::vector<std::string>{"2147483648", "1", "-2147483648", "-3", "<null>"}));
}

// The reader narrows a chunk from the bounds its pieces parsed: a value past
// int32 in any piece keeps the whole chunk wide, nulls and the int32 limits
// do not.
TEST(IntWidth, TheReaderNarrowsChunksWhoseParsedValuesFit) {
  struct Case {
    const char* last;  // the value of the last row
    bool narrow;
  };
  const Case cases[] = {
      {"2147483647", true},
      {"-2147483648", true},
      {"", true},
      {"2147483648", false},
      {"-2147483649", false},
      {"3000000000", false},
      {"-9223372036854775808", false},
      {"9223372036854775807", false},
  };
  // Enough rows for several pieces on parallel workers and the arena path.
  detail::ScopedBigOutputBytes small_outputs(4096);
  // The 60,000 generated values lie between -59997 and 59999, so the last row alone decides
  // whether everything fits.
  for (const Case& c : cases) {
    std::string csv = "k,v\n";
    constexpr int kRows = 60'000;
    for (int i = 0; i < kRows; ++i)
      csv += std::to_string(i) + "," + std::to_string(i % 3 == 0 ? -i : i) + "\n";
    csv += "x," + std::string(c.last) + "\n";
    CsvOptions opt;
    // The types are fixed, so the key "x" in the last row is plain text and an empty last value is
    // read as a null integer.
    opt.schema = Schema{{"k", DataType::Utf8}, {"v", DataType::Int64}};
    const Table t = testing::read_ok(csv, opt);
    const Column& v = t.column(1);
    ASSERT_EQ(v.size(), kRows + 1u) << c.last;
    // A fitting last value requires every chunk to be narrow. Otherwise at least one must be wide,
    // though chunks without the large value may still be narrow.
    EXPECT_EQ(narrow_chunks(v) == v.chunk_count(), c.narrow) << c.last;
    // Stops at the first wrong row and reports once, instead of up to 60,000 times.
    bool same = true;
    for (int i = 0; i < kRows && same; ++i)
      same = v.value(i) == Value(std::int64_t{i % 3 == 0 ? -i : i});
    EXPECT_TRUE(same) << c.last;
    // A null displays as empty text, which matches the case whose last value is empty.
    EXPECT_EQ(display_text(v.value(kRows)), c.last);
  }
}

}  // namespace
}  // namespace velmora::frame
