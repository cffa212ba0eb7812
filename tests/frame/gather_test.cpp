/*
 * Checks picking rows by index from columns and tables, and counting the UTF-8 characters of text
 * cells. Small columns are built from lists of optional values, cut into chunks of a given row
 * count, and their results compared as cell text with lists written by hand. Large inputs are
 * compared with a plain row-by-row or byte-by-byte computation instead. Calls that can fail are
 * asserted before their value is read.
 */
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "frame/gather.hpp"
#include "frame/text_kernels.hpp"
#include "kernel_fixtures.hpp"

namespace velmora::frame {
namespace {

using testing::cells;
using testing::f64s;
using testing::i64s;
using testing::texts;

TEST(Gather, EveryTypeAcrossChunks) {
  // Out of order, with 3 repeated and both the first and last row of the seven picked. The cases
  // below use chunks of 2, 3, 4 and 1 rows, so the same indexes fall on different chunk borders.
  const std::vector<std::uint32_t> rows = {6, 0, 3, 3, 5, 1};
  struct Case {
    Column col;
    std::vector<std::string> want;
  };
  const Case cases[] = {
      {i64s({0, 1, std::nullopt, 3, 4, 5, 6}, 2), {"6", "0", "3", "3", "5", "1"}},
      {f64s({0.5, std::nullopt, 2, 3, 4, 5, std::nullopt}, 3),
       {"<null>", "0.5", "3.0", "3.0", "5.0", "<null>"}},
      {texts({"a", "", "c", "dé", std::nullopt, "f", "g"}, 4), {"g", "a", "dé", "dé", "f", ""}},
      {testing::bools({true, false, true, false, true, std::nullopt, true}, 1),
       {"true", "true", "false", "false", "<null>", "false"}},
  };
  for (const Case& k : cases) {
    auto g = gather(k.col, rows);
    ASSERT_TRUE(g);
    EXPECT_EQ(g->type(), k.col.type());
    EXPECT_EQ(cells(*g), k.want);
  }
  // A column of the Null type takes its result size from the index list, 6 here, not from its own
  // 7 rows.
  auto nulls = gather(Column::nulls(DataType::Null, 7), rows);
  ASSERT_TRUE(nulls);
  EXPECT_EQ(nulls->size(), rows.size());
  EXPECT_EQ(nulls->null_count(), rows.size());
}

TEST(Gather, OutOfRangeIndexIsAnError) {
  Column c = i64s({1, 2, 3}, 2);
  // Index 3 is one past the last of three rows. One bad index fails the whole call, even though 0
  // is valid.
  const std::vector<std::uint32_t> rows = {0, 3};
  auto g = gather(c, rows);
  ASSERT_FALSE(g);
  EXPECT_EQ(g.error().kind, ErrorKind::InvalidArgument);
  auto empty = gather(c, std::vector<std::uint32_t>{});
  ASSERT_TRUE(empty);
  EXPECT_EQ(empty->size(), 0u);
}

TEST(Gather, LargeRandomTextMatchesRowByRow) {
  // Long enough for parallel blocks; the byte stitching between blocks and
  // validity words at block borders are where this goes wrong.
  std::mt19937 rng(7);
  std::vector<std::optional<std::string>> v;
  for (int i = 0; i < 50'000; ++i) {
    if (rng() % 9 == 0) {
      v.push_back(std::nullopt);
    } else {
      // The row number at the end makes every text distinct, so a value taken from the wrong row
      // cannot pass. Lengths vary from 1 to 16 bytes.
      v.push_back(std::string(rng() % 12, static_cast<char>('a' + i % 26)) + std::to_string(i));
    }
  }
  // Gives four full chunks and a last one of 620 rows. No inner border is a multiple of 8, so
  // chunks do not line up with bytes of a validity bitmap.
  Column c = texts(v, 12'345);
  // More picks than source rows, so some rows must repeat.
  std::vector<std::uint32_t> rows(120'000);
  for (auto& r : rows)
    r = static_cast<std::uint32_t>(rng() % v.size());
  auto g = gather(c, rows);
  ASSERT_TRUE(g);
  ASSERT_EQ(g->size(), rows.size());
  std::size_t nulls = 0;
  for (std::size_t i = 0; i < rows.size(); ++i) {
    ASSERT_EQ(g->value(i), c.value(rows[i])) << "row " << i;
    // Nulls are counted from the source list, independently of the gathered column's own count.
    nulls += !v[rows[i]];
  }
  EXPECT_EQ(g->null_count(), nulls);
}

TEST(Gather, Table) {
  Table t = *Table::make({"n", "s"}, {i64s({1, 2, 3}), texts({"x", "y", "z"})});
  auto g = gather(t, std::vector<std::uint32_t>{2, 0});
  ASSERT_TRUE(g);
  EXPECT_EQ(g->names(), t.names());
  EXPECT_EQ(cells(g->column(1)), (std::vector<std::string>{"z", "x"}));
}

TEST(CharLengths, CountsScalarsAndKeepsNulls) {
  // Lengths are in scalars, not bytes: "日本語" is 9 bytes but 3, and the last text is 21 bytes but
  // 9. An empty text gives 0, while a null stays null.
  Column c = texts({"", "abc", "é", "日本語", "🎉x", std::nullopt, "a😀b😀c😀d😀e"}, 3);
  auto n = char_lengths(c);
  ASSERT_TRUE(n);
  EXPECT_EQ(n->type(), DataType::Int64);
  EXPECT_EQ(cells(*n), (std::vector<std::string>{"0", "3", "1", "3", "2", "<null>", "9"}));
  // An integer column is refused, whereas a column of the Null type is accepted and gives nulls.
  EXPECT_FALSE(char_lengths(i64s({1})));
  auto nulls = char_lengths(Column::nulls(DataType::Null, 2));
  ASSERT_TRUE(nulls);
  EXPECT_EQ(nulls->null_count(), 2u);
}

TEST(CharLengths, WordAtATimeCountAgreesWithBytewise) {
  std::string all;
  for (const char* piece : {"a", "é", "日", "😀", "\x7f", "ß"})
    all += piece;
  // Tries every slice of the 13 bytes, including those that begin or end inside a character.
  for (std::size_t start = 0; start < all.size(); ++start) {
    for (std::size_t len = 0; start + len <= all.size(); ++len) {
      std::string_view s(all.data() + start, len);
      // Counts the bytes that are not continuation bytes (10xxxxxx). A slice that starts inside a
      // character does not count it: the second byte of "é" alone gives 0.
      std::size_t want = 0;
      for (unsigned char ch : s)
        want += (ch & 0xC0) != 0x80;
      ASSERT_EQ(utf8_char_count(s), want) << start << "+" << len;
    }
  }
  std::string big;
  for (int i = 0; i < 100; ++i)
    big += "日本😀x";
  // Four scalars in 11 bytes, a hundred times over.
  EXPECT_EQ(utf8_char_count(big), 400u);
}

}  // namespace
}  // namespace velmora::frame
