/*
 * Builds small in-memory columns and checks which outcome the classifier picks: numeric under one
 * format, ambiguous between several, or not numeric. The single-column tests settle the
 * thresholds, the integer range and the tie between formats. The table tests then show how a
 * decisive column or the file's delimiter settles a column that is ambiguous on its own. Failure
 * counting and ordering are also tested directly, since the sentinels of a numeric result are the
 * texts that failed to parse.
 */
#include "numparse/classify.hpp"

#include <optional>
#include <string>

#include <gtest/gtest.h>

#include "numparse/test_columns.hpp"

namespace velmora::numparse {
namespace {

using testing::Cells;
using testing::text_column;

Cells repeat(const std::string& text, std::size_t n) {
  return Cells(n, text);
}

Cells operator+(Cells a, const Cells& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

// The values are all distinct, so with a prefix each cell is a different failure text: numbered(3,
// "w") gives w0, w1, w2. Without one they are whole numbers from 0.
Cells numbered(std::size_t n, const std::string& prefix = "") {
  Cells out;
  for (std::size_t i = 0; i < n; ++i)
    out.push_back(prefix + std::to_string(i));
  return out;
}

// A wrong outcome is recorded as a failure and a default Numeric returned, so the caller's later
// checks still run instead of throwing on the variant.
Numeric as_numeric(const ColumnClass& c) {
  EXPECT_TRUE(std::holds_alternative<Numeric>(c));
  const auto* n = std::get_if<Numeric>(&c);
  return n ? *n : Numeric{};
}

// Gives an empty list for an outcome that is not ambiguous, which can't match a non-empty expected
// list.
std::vector<NumberFormat> candidates_of(const ColumnClass& c) {
  const auto* a = std::get_if<Ambiguous>(&c);
  return a ? a->candidates : std::vector<NumberFormat>{};
}

TEST(ClassifyTextColumn, ColumnsWithoutTextValuesAreNotNumeric) {
  EXPECT_TRUE(std::holds_alternative<NotNumeric>(
      classify_text_column(0, text_column({std::nullopt, std::nullopt}))));
  EXPECT_TRUE(std::holds_alternative<NotNumeric>(classify_text_column(0, text_column({}))));
  EXPECT_TRUE(
      std::holds_alternative<NotNumeric>(classify_text_column(0, testing::int_column({1, 2}))));
  EXPECT_TRUE(std::holds_alternative<NotNumeric>(
      classify_text_column(0, text_column({"apple", "pear", "plum"}))));
}

TEST(ClassifyTextColumn, AllFourAgreeOnPlainWholeNumbers) {
  // Nine of ten cells parse, just enough, so "N/A" becomes a sentinel. Every format reads 0 to 8
  // alike, hence the first format and not decisive.
  const Numeric n = as_numeric(classify_text_column(3, text_column(numbered(9) + Cells{"N/A"})));
  EXPECT_EQ(n.format, kFormatPoint);
  EXPECT_FALSE(n.decisive);
  EXPECT_EQ(n.target_type, frame::DataType::Int64);
  EXPECT_EQ(n.column, 3u);
  EXPECT_EQ(n.sentinels, (std::vector<TokenCount>{{"N/A", 1}}));
}

TEST(ClassifyTextColumn, DecimalCommaChoosesTheEarlierOfEqualCounts) {
  // The point formats can't read "1,5", while both decimal-comma formats read all three cells with
  // equal values. Decisive therefore means that some format was ruled out, not that only one is
  // left.
  const Numeric n = as_numeric(classify_text_column(0, text_column({"1,5", "2,25", "3"})));
  EXPECT_EQ(n.format, kFormatComma);
  EXPECT_TRUE(n.decisive);
  EXPECT_EQ(n.target_type, frame::DataType::Float64);
  EXPECT_TRUE(n.sentinels.empty());
}

TEST(ClassifyTextColumn, DifferentReadingsAreAmbiguous) {
  // "1,234" is 1234 with a grouping comma but 1.234 with a decimal comma. The two decimal-comma
  // formats agree with each other, yet both stay candidates.
  ColumnClass c = classify_text_column(5, text_column({"1,234", "5,678"}));
  ASSERT_TRUE(std::holds_alternative<Ambiguous>(c));
  EXPECT_EQ(std::get<Ambiguous>(c).column, 5u);
  EXPECT_EQ(candidates_of(c),
            (std::vector<NumberFormat>{kFormatPointComma, kFormatComma, kFormatCommaPoint}));
}

TEST(ClassifyTextColumn, ZeroReadsTheSameWhereverThePointFalls) {
  const Numeric n = as_numeric(classify_text_column(0, text_column({"0,000", "-0,000"})));
  EXPECT_EQ(n.format, kFormatPointComma);
  EXPECT_TRUE(n.decisive);
  EXPECT_EQ(n.target_type, frame::DataType::Int64);
}

TEST(ClassifyTextColumn, QualifyingThresholds) {
  // Two limits apply to non-null cells: at least 9 in 10 parsed, and at most 32 distinct failure
  // texts. 288 of 320 and 297 of 330 are both exactly 90%, so only the distinct count separates
  // those rows. The last row parses over 99% and still fails on 33 texts.
  const struct {
    const char* name;
    Cells cells;
    bool numeric;
  } rows[] = {
      {"9 of 10 parsed", numbered(9) + Cells{"x"}, true},
      {"8 of 10 parsed", numbered(8) + Cells{"x", "y"}, false},
      {"nulls count nowhere", numbered(9) + Cells{"x"} + Cells(30, std::nullopt), true},
      {"32 distinct failures", numbered(288) + numbered(32, "w"), true},
      {"33 distinct failures", numbered(297) + numbered(33, "w"), false},
      {"33 rare distinct failures", numbered(5000) + numbered(33, "w"), false},
  };
  for (const auto& r : rows) {
    SCOPED_TRACE(r.name);
    ColumnClass c = classify_text_column(0, text_column(r.cells, 7));
    EXPECT_EQ(std::holds_alternative<Numeric>(c), r.numeric);
  }
}

TEST(ClassifyTextColumn, RepeatedFailureCountsAsOneText) {
  // Many chunks, so the parallel partial counts are merged.
  const Cells cells = repeat("-", 250) + numbered(4500) + repeat("-", 250);
  // The dashes sit at both ends, in different chunks, and must add up to one entry of 500. They
  // are exactly a tenth of the 5000 cells, so the column still qualifies.
  const Numeric n = as_numeric(classify_text_column(0, text_column(cells, 333)));
  EXPECT_EQ(n.sentinels, (std::vector<TokenCount>{{"-", 500}}));
}

TEST(ClassifyTextColumn, LargeColumnsAcrossPieces) {
  Cells numbers = numbered(200000);
  numbers[123456] = "n/a";
  const Numeric n = as_numeric(classify_text_column(0, text_column(numbers)));
  EXPECT_EQ(n.sentinels, (std::vector<TokenCount>{{"n/a", 1}}));
  EXPECT_EQ(n.target_type, frame::DataType::Int64);

  // A conflict far into a single chunk is still found.
  Cells grouped = numbered(200000);
  // All the cells before this last one read the same under every format, so a check of only the
  // leading cells would miss the conflict.
  grouped[199999] = "1,234";
  EXPECT_TRUE(std::holds_alternative<Ambiguous>(classify_text_column(0, text_column(grouped))));

  EXPECT_TRUE(std::holds_alternative<NotNumeric>(
      classify_text_column(0, text_column(numbered(200000, "word")))));

  // A few words repeated across the pieces: the share of parsed cells over
  // the whole column decides, at the threshold and one cell past it.
  for (std::size_t extra : {0, 1}) {
    Cells words = numbered(180000);
    const char* kWords[] = {"n/a", "-", "none"};
    // Overwrites 18000 of 180000 cells, leaving exactly 90% parsed. Three distinct words stay far
    // below the limit on failure texts, so only the share matters.
    for (std::size_t i = 0; i < words.size(); i += 10)
      words[i] = kWords[(i / 10) % 3];
    // Index 5 is not a multiple of ten, so this replaces a number and leaves 161999 parsed, one
    // short of the threshold.
    for (std::size_t i = 0; i < extra; ++i)
      words[5 + 10 * i] = "-";
    EXPECT_EQ(std::holds_alternative<Numeric>(classify_text_column(0, text_column(words))),
              extra == 0)
        << extra;
  }
}

// Whole numbers are read as int64 or not at all: one that int64 cannot hold
// would come out of a double with other digits (two ids merging into one
// value), so its column stays text. Fractions still make a float column.
TEST(ClassifyTextColumn, IntegerTargetOnlyWhenEveryValueFitsInt64) {
  // 9007199254740993 is 2^53 + 1, which a double can't hold, so it must not pass through one.
  // "3.0" and "12345678901234567890.00" count as whole numbers, the latter too large. In the "N/A"
  // row 10 of 11 cells parse, so the range alone rejects it.
  const struct {
    Cells cells;
    std::optional<frame::DataType> want;  // none: not numeric, the column stays text
  } rows[] = {
      {{"3.0", "4"}, frame::DataType::Int64},
      {{"9007199254740993"}, frame::DataType::Int64},
      {{"9223372036854775807", "-9223372036854775808"}, frame::DataType::Int64},
      {{"1", "9223372036854775808"}, std::nullopt},  // 2^63 does not fit
      {{"-9223372036854775809"}, std::nullopt},
      {{"10000000000000000000"}, std::nullopt},
      {{"12345678901234567890", "12345678901234567891", "98765432109876543210"}, std::nullopt},
      {{"9007199254740993", "12345678901234567890.00"}, std::nullopt},
      {repeat("12345678901234567890", 1) + numbered(9) + Cells{"N/A"}, std::nullopt},
      {{"1", "2.5"}, frame::DataType::Float64},
      {{"2.5", "12345678901234567890"}, frame::DataType::Float64},
  };
  for (const auto& r : rows) {
    // The last cell is dereferenced unchecked, so no row may end in a null.
    SCOPED_TRACE(*r.cells.back());
    frame::Column col = text_column(r.cells);
    const ColumnClass cls = classify_text_column(0, col);
    if (!r.want) {
      EXPECT_TRUE(std::holds_alternative<NotNumeric>(cls));
      // NotNumeric alone could also mean too many failures; this shows that the integer range was
      // the cause.
      EXPECT_TRUE(has_integers_beyond_int64(try_number_format(col, kFormatPoint)));
      continue;
    }
    EXPECT_EQ(as_numeric(cls).target_type, *r.want);
    const bool integer = r.want == frame::DataType::Int64;
    EXPECT_EQ(try_number_format(col, kFormatPoint).all_integer, integer);
    EXPECT_EQ(all_integer_under(col, kFormatPoint), integer);
  }
  // The grouped form of such a number under the one format that reads it.
  EXPECT_TRUE(std::holds_alternative<NotNumeric>(
      classify_text_column(0, text_column({"12,345,678,901,234,567,890", "1,234,567"}))));
}

TEST(TryNumberFormat, CountsParsedAndUntrimmedFailures) {
  // Surrounding spaces don't stop " 3 " from parsing, but failures keep theirs, so " x" and "x"
  // are separate keys. The null counts as neither. The two "x" cells fall in different chunks of
  // two.
  frame::Column col = text_column({"1", " x", "x", std::nullopt, "x", "2.5", " 3 "}, 2);
  FormatTrial t = try_number_format(col, kFormatPoint);
  EXPECT_EQ(t.parsed, 3u);
  EXPECT_FALSE(t.all_integer);
  EXPECT_EQ(t.format, kFormatPoint);
  ASSERT_EQ(t.failures.size(), 2u);
  EXPECT_EQ(t.failures.at(std::string("x")), 2u);
  EXPECT_EQ(t.failures.at(std::string(" x")), 1u);

  FormatTrial empty = try_number_format(text_column({std::nullopt}), kFormatComma);
  EXPECT_EQ(empty.parsed, 0u);
  // True only because no value contradicts it, so it means little unless parsed is above zero.
  EXPECT_TRUE(empty.all_integer);
  EXPECT_TRUE(empty.failures.empty());
}

TEST(SortedTokenCounts, CountDescendingThenBytesAscending) {
  FormatTrial t;
  t.format = kFormatComma;
  t.all_integer = false;
  // Ties are ordered by unsigned bytes: "-" before "NA", "N" before its extension "NAN", and the
  // 0xC3 byte after "z". A signed comparison would put it first.
  t.failures = {{"x", 2}, {"NA", 5}, {"-", 5}, {"N", 1}, {"NAN", 1}, {"\xC3\xA9", 1}, {"z", 1}};
  Numeric n = sorted_token_counts(t, 4, true);
  EXPECT_EQ(n.sentinels,
            (std::vector<TokenCount>{
                {"-", 5}, {"NA", 5}, {"x", 2}, {"N", 1}, {"NAN", 1}, {"z", 1}, {"\xC3\xA9", 1}}));
  EXPECT_EQ(n.target_type, frame::DataType::Float64);
  EXPECT_EQ(n.column, 4u);
  EXPECT_EQ(n.format, kFormatComma);
  EXPECT_TRUE(n.decisive);
}

// Column 0 is ambiguous between formats 2, 3 and 4 and agrees under 3 and 4.
frame::Table table_with(std::vector<frame::Column> extra) {
  std::vector<std::string> names{"amb"};
  // "12" reads the same everywhere; the conflict comes from the other two cells.
  std::vector<frame::Column> cols{text_column({"1,234", "5,678", "12"})};
  for (auto& c : extra) {
    names.push_back("c" + std::to_string(names.size()));
    cols.push_back(std::move(c));
  }
  return testing::make_table(std::move(names), std::move(cols));
}

TEST(ClassifyTextColumns, ResolvesAmbiguity) {
  const frame::Column decides_4 = text_column({"1.234,5", "2,5", "3"});  // only format 4
  const frame::Column decides_2 = text_column({"1,234.5", "2", "3"});    // only format 2
  const frame::Column decides_3 = text_column({"1,5", "2", "3"});        // formats 3 and 4 agree
  const frame::Column plain = text_column({"1", "2", "3"});              // all four: not decisive
  // Formats kept by decisive columns come first, then the delimiter. With decides_4 the comma
  // delimiter is overruled. Formats 2 and 3 or 4 have nothing in common, so that row stays
  // ambiguous and even the semicolon is not used to break the tie.
  const struct {
    const char* name;
    std::vector<frame::Column> extra;
    std::uint8_t delimiter;
    std::vector<NumberFormat> want;  // one format = Numeric, several = still Ambiguous
    // Read only for rows that want a single format. The comma row overrides it because 1234, 5678
    // and 12 are whole, while 1.234 is not.
    frame::DataType target = frame::DataType::Float64;
  } rows[] = {
      {"semicolon keeps decimal comma", {}, ';', {kFormatComma}},
      {"comma keeps decimal point", {}, ',', {kFormatPointComma}, frame::DataType::Int64},
      {"tab leaves it", {}, '\t', {kFormatPointComma, kFormatComma, kFormatCommaPoint}},
      {"no delimiter leaves it", {}, 0, {kFormatPointComma, kFormatComma, kFormatCommaPoint}},
      {"decided format wins over delimiter", {decides_4}, ',', {kFormatCommaPoint}},
      {"undecisive column decides nothing",
       {plain},
       0,
       {kFormatPointComma, kFormatComma, kFormatCommaPoint}},
      {"kept formats conflict",
       {decides_2, decides_3},
       ';',
       {kFormatPointComma, kFormatComma, kFormatCommaPoint}},
  };
  for (const auto& r : rows) {
    SCOPED_TRACE(r.name);
    std::vector<ColumnClass> classes = classify_text_columns(table_with(r.extra), r.delimiter);
    ASSERT_EQ(classes.size(), 1 + r.extra.size());
    if (r.want.size() == 1) {
      const Numeric n = as_numeric(classes[0]);
      EXPECT_EQ(n.format, r.want[0]);
      EXPECT_TRUE(n.decisive);
      EXPECT_EQ(n.column, 0u);
      EXPECT_EQ(n.target_type, r.target);
    } else {
      EXPECT_EQ(candidates_of(classes[0]), r.want);
    }
  }
}

TEST(ClassifyTextColumns, LeavesOutNotNumericInColumnOrder) {
  // "comma" decides format 3, which then resolves "amb".
  frame::Table t = testing::make_table(
      {"words", "ints", "comma", "amb", "empty"},
      {text_column({"a", "b"}), testing::int_column({1, 2}), text_column({"1,5", "2,5"}),
       text_column({"1,234", "2,345"}), text_column({std::nullopt, std::nullopt})});
  std::vector<ColumnClass> classes = classify_text_columns(t, 0);
  // Columns are dropped from the result, so a position in it is not a table index; the column
  // field gives that.
  ASSERT_EQ(classes.size(), 2u);
  EXPECT_EQ(as_numeric(classes[0]).column, 2u);
  EXPECT_EQ(as_numeric(classes[1]).column, 3u);
  EXPECT_EQ(as_numeric(classes[1]).format, kFormatComma);
}

TEST(ClassifiedColumnNames, AmbiguousAndForeignFormatsStayText) {
  std::vector<ColumnClass> classes;
  classes.push_back(Numeric{frame::DataType::Int64, 0, {}, kFormatPoint, false});
  classes.push_back(Numeric{frame::DataType::Float64, 1, {}, kFormatComma, true});
  classes.push_back(Ambiguous{{kFormatPointComma, kFormatComma}, 2});
  classes.push_back(Numeric{frame::DataType::Float64, 7, {}, kFormatPointComma, true});
  classes.push_back(NotNumeric{});
  // Only a numeric column under kFormatPoint is left out of the indices; an ambiguous one or one
  // under another format is listed. NotNumeric adds no index.
  EXPECT_EQ(text_column_indices(classes), (std::vector<std::uint64_t>{1, 2, 7}));
  const std::vector<std::string> names{"a", "b", "b"};  // duplicates are why indices exist
  // Index 7 lies past the three names and is skipped, while 1 and 2 both yield "b".
  EXPECT_EQ(classified_column_names(classes, names), (std::vector<std::string>{"b", "b"}));
}

}  // namespace
}  // namespace velmora::numparse
