// The reader's modes, its type inference, names, nulls and line rules.

#include <bit>
#include <cmath>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "csv_test_util.hpp"
#include "frame/csv_reader.hpp"
#include "frame/field_parse.hpp"

namespace velmora::frame {
namespace {

using testing::read_ok;

// Takes the row before the column and counts both from 0. Rows are data rows: with a header,
// cell(t, 0, 0) is the first field of the line after it.
Value cell(const Table& t, std::size_t row, std::size_t col) {
  return t.column(col).value(row);
}
// Gives the text alternative of Value, so text("") is a value of its own and does not compare
// equal to kNull. The tests of empty fields rest on that difference.
Value text(std::string_view s) {
  return Value(s);
}
const Value kNull = std::monostate{};

TEST(CsvReader, InfersInt64ThenFloat64ThenString) {
  // The last row leaves i empty, and the column is still Int64: a null has no say in the type. In
  // f the 2 would fit Int64, but 1.5 and inf make the whole column Float64. In s the 7 stays text
  // because x and y are not numbers.
  Table t = read_ok(
      "i,f,s,none,big,exact,bigf\n"
      "1,1.5,x,,9223372036854775808,9007199254740993,12345678901234567890\n"
      "-2,2,7,,1,-9223372036854775808,0.5\n"
      ",inf,y,,-12345678901234567891,1,1\n",
      {});
  ASSERT_EQ(t.height(), 3u);
  EXPECT_EQ(t.schema(), (Schema{{"i", DataType::Int64},
                                {"f", DataType::Float64},
                                {"s", DataType::Utf8},
                                {"none", DataType::Utf8},  // all null: String
                                // Integers beyond i64 keep their digits as text.
                                {"big", DataType::Utf8},
                                {"exact", DataType::Int64},
                                // Fractions make a float column all the same.
                                {"bigf", DataType::Float64}}));
  EXPECT_EQ(cell(t, 0, 0), Value(std::int64_t{1}));
  EXPECT_EQ(cell(t, 2, 0), kNull);
  EXPECT_EQ(cell(t, 1, 1), Value(2.0));
  EXPECT_EQ(cell(t, 2, 1), Value(INFINITY));
  EXPECT_EQ(cell(t, 1, 2), text("7"));
  EXPECT_EQ(cell(t, 0, 3), kNull);
  // One above the largest Int64. Such a value makes the whole column text rather than Float64,
  // which would round its last digits.
  EXPECT_EQ(cell(t, 0, 4), text("9223372036854775808"));
  EXPECT_EQ(cell(t, 2, 4), text("-12345678901234567891"));
  EXPECT_EQ(cell(t, 0, 6), Value(12345678901234567890.0));
  // Parsed exactly, never through a double (which would give ...992).
  EXPECT_EQ(cell(t, 0, 5), Value(std::int64_t{9007199254740993}));
  // The magnitude of this value, 9223372036854775808, does not fit a positive Int64, so a parser
  // that builds the number first and negates it afterwards would overflow here.
  EXPECT_EQ(cell(t, 1, 5), Value(std::numeric_limits<std::int64_t>::min()));
}

TEST(CsvReader, NumbersAreExactlyThoseOfTheSharedGrammar) {
  // The reader's fast paths must give parse_int64 / parse_float64 bit for bit.
  std::mt19937 rng(9);
  // Draws from the same generator as the loop below, so the fixed seed gives the same texts on
  // each run. With n = 0 it returns an empty string, which is how texts such as "12." with nothing
  // after the point arise.
  auto digits = [&](int n) {
    std::string d;
    for (int i = 0; i < n; ++i)
      d += static_cast<char>('0' + rng() % 10);
    return d;
  };
  // Spellings at the edges of the grammar: signs, a missing digit on either side of the point,
  // exponents, special values and malformed numbers. 9223372036854775807 is the largest Int64, and
  // -9223372036854775809 lies one below the smallest.
  std::vector<std::string> texts = {"-0",
                                    "+0",
                                    "0.",
                                    "1.",
                                    ".5",
                                    "-.5",
                                    "007",
                                    "1e5",
                                    "1E-3",
                                    "inf",
                                    "-Infinity",
                                    "NaN",
                                    "+-1",
                                    "1..2",
                                    "1.2.3",
                                    "--1",
                                    "9223372036854775807",
                                    "-9223372036854775809",
                                    "0.1234567890123456789",
                                    "123456789012345.6"};
  // Adds up to 17 digits before the point and up to 16 after it, so many texts carry more digits
  // than a double can hold and their rounding is tested too.
  for (int i = 0; i < 3000; ++i) {
    std::string t = rng() % 3 == 0 ? "-" : rng() % 5 == 0 ? "+" : "";
    t += digits(1 + static_cast<int>(rng() % 17));
    if (rng() % 2) t += "." + digits(static_cast<int>(rng() % 17));
    texts.push_back(t);
  }
  std::string in;
  // Writes each text twice, once for the Int64 column and once for the Float64 column. None of
  // them contains a comma, a quote or a line end, so they need no quoting.
  for (const auto& t : texts)
    in += t + "," + t + "\n";
  CsvOptions o;
  o.has_header = false;
  // Texts such as "1..2" must come out as nulls to be compared row by row; without this the first
  // of them would fail the whole read. The schema fixes both types, so inference plays no part.
  o.ignore_errors = true;
  o.schema = Schema{{"i", DataType::Int64}, {"f", DataType::Float64}};
  Table t = read_ok(in, o);
  // The loop pairs row r with texts[r], which needs exactly one row for each text.
  ASSERT_EQ(t.height(), texts.size());
  for (std::size_t r = 0; r < texts.size(); ++r) {
    SCOPED_TRACE(texts[r]);
    auto i = parse_int64(texts[r]);
    EXPECT_EQ(cell(t, r, 0), i ? Value(*i) : kNull);
    auto f = parse_float64(texts[r]);
    Value v = cell(t, r, 1);
    // Has to stop the test on a mismatch: std::get<double> below throws if the cell is null where
    // a number was expected.
    ASSERT_EQ(is_null(v), !f.has_value());
    if (f) {
      // Compares bits because == would accept 0.0 for -0.0 and would reject a NaN that matches.
      EXPECT_EQ(std::bit_cast<std::uint64_t>(std::get<double>(v)),
                std::bit_cast<std::uint64_t>(*f));
    }
  }
}

TEST(CsvReader, InferenceLeavesBooleansPaddedAndQuotedNumbersAsText) {
  // Booleans stay text; a quoted number is a number (quotes are syntax);
  // white space around a number makes it text.
  Table t = read_ok("b,q,w\ntrue,\"12\", 3\nfalse,\"-4\",4\n", {});
  // The space in " 3" is enough to make w text, although the 4 below it is a plain number.
  EXPECT_EQ(t.schema(),
            (Schema{{"b", DataType::Utf8}, {"q", DataType::Int64}, {"w", DataType::Utf8}}));
  EXPECT_EQ(cell(t, 1, 1), Value(std::int64_t{-4}));
  EXPECT_EQ(cell(t, 0, 2), text(" 3"));
}

TEST(CsvReader, EmptyFieldIsNullAndQuotedEmptyIsEmptyTextInStringColumns) {
  Table t = read_ok("s,n\n,\n\"\",\"\"\nx,1\n", {});
  EXPECT_EQ(t.schema(), (Schema{{"s", DataType::Utf8}, {"n", DataType::Int64}}));
  EXPECT_EQ(cell(t, 0, 0), kNull);
  EXPECT_EQ(cell(t, 1, 0), text(""));
  EXPECT_EQ(cell(t, 0, 1), kNull);
  // A quoted empty field is null in a number column. It neither fails the read nor turns n into
  // text, even without ignore_errors.
  EXPECT_EQ(cell(t, 1, 1), kNull);
}

TEST(CsvReader, InferRowsDecidesFromTheFirstRowsOnly) {
  std::string in = "a\n1\n2\nx\n";
  CsvOptions o;
  // The sample holds 1 and 2, so the column becomes Int64, and the x in the third row, row 2
  // counted from 0, then does not fit.
  o.infer_rows = 2;
  auto r = read_csv(in, o);
  ASSERT_FALSE(r.has_value());
  ASSERT_TRUE(r.error().parse.has_value());
  EXPECT_EQ(r.error().parse->kind, ParseFault::Kind::UnfitValue);
  EXPECT_EQ(r.error().parse->row, std::optional<std::uint64_t>(2));

  o.ignore_errors = true;
  Table t = read_ok(in, o);
  EXPECT_EQ(t.schema(), (Schema{{"a", DataType::Int64}}));
  EXPECT_EQ(cell(t, 2, 0), kNull);

  // Clears ignore_errors as well. With three rows sampled the x is seen in time, so the column is
  // text and nothing is unfit.
  o = {};
  o.infer_rows = 3;
  EXPECT_EQ(read_ok(in, o).schema(), (Schema{{"a", DataType::Utf8}}));
}

TEST(CsvReader, WithoutHeaderNamesAreNumberedAndTheFirstRecordSetsTheWidth) {
  CsvOptions o;
  o.has_header = false;
  Table t = read_ok("1,a,x\n2\n3,c\n", o);
  EXPECT_EQ(t.names(), (std::vector<std::string>{"column_1", "column_2", "column_3"}));
  ASSERT_EQ(t.height(), 3u);
  EXPECT_EQ(cell(t, 1, 1), kNull);  // short rows are padded with nulls
  EXPECT_EQ(cell(t, 1, 2), kNull);
  EXPECT_EQ(cell(t, 2, 1), text("c"));
}

TEST(CsvReader, EmptyHeaderNamesBecomeUniqueColumnNamesAndDuplicatesStay) {
  Table t = read_ok("a,,a,Column 2,\n1,2,3,4,5\n", {});
  // The trailing comma makes a fifth, empty name. The empty name in second place would be "Column
  // 2", but the fourth field is written that way, so it gets " (2)". The clash comes later in the
  // line, so names must be filled in with the whole header known. "Column 5" is free and needs no
  // suffix.
  EXPECT_EQ(t.names(),
            (std::vector<std::string>{"a", "Column 2 (2)", "a", "Column 2", "Column 5"}));
}

TEST(CsvReader, SchemaGivesNamesAndTypesAndTheHeaderIsConsumed) {
  Schema schema{{"id", DataType::Int64}, {"code", DataType::Utf8}, {"extra", DataType::Utf8}};
  CsvOptions o;
  o.schema = schema;
  // The header line is skipped and its names x and y are dropped for those of the schema. The
  // third column has no field in the input and is filled with nulls.
  Table t = read_ok("x,y\n1,007\n2,08\n", o);  // a header narrower than the schema is fine
  EXPECT_EQ(t.schema(), schema);
  ASSERT_EQ(t.height(), 2u);
  EXPECT_EQ(cell(t, 0, 1), text("007"));
  EXPECT_EQ(cell(t, 0, 2), kNull);

  // Without a header the same schema must take the first line as data, not skip it.
  o.has_header = false;
  t = read_ok("1,007\n", o);
  ASSERT_EQ(t.height(), 1u);
  EXPECT_EQ(cell(t, 0, 0), Value(std::int64_t{1}));
}

TEST(CsvReader, SchemaValuesThatDoNotFitBecomeNullWithIgnoreErrors) {
  CsvOptions o;
  o.schema = Schema{{"n", DataType::Int64}, {"f", DataType::Float64}, {"b", DataType::Bool}};
  o.ignore_errors = true;
  // Each misfit costs just its own cell: the second row keeps 5 and 1000.0 beside the null for
  // "no". TRUE is accepted in capitals, while "no" is not taken for false.
  Table t = read_ok("n,f,b\n9223372036854775808,x,TRUE\n5,1e3,no\n", o);
  EXPECT_EQ(cell(t, 0, 0), kNull);
  EXPECT_EQ(cell(t, 1, 0), Value(std::int64_t{5}));
  EXPECT_EQ(cell(t, 0, 1), kNull);
  EXPECT_EQ(cell(t, 1, 1), Value(1000.0));
  EXPECT_EQ(cell(t, 0, 2), Value(true));
  EXPECT_EQ(cell(t, 1, 2), kNull);
}

TEST(CsvReader, AllTextReadsEveryColumnAsWrittenWithoutInference) {
  CsvOptions o;
  o.all_text = true;
  Table t = read_ok("a,b\n007,1.50\n", o);
  EXPECT_EQ(t.schema(), (Schema{{"a", DataType::Utf8}, {"b", DataType::Utf8}}));
  // A number type could not give back the leading zeros here or the trailing zero of 1.50.
  EXPECT_EQ(cell(t, 0, 0), text("007"));
  EXPECT_EQ(cell(t, 0, 1), text("1.50"));
}

TEST(CsvReader, TruncateLongLinesDropsExtraFields) {
  CsvOptions o;
  o.truncate_long_lines = true;
  // Covers both rows, so the long one goes through inference as well as through the parse.
  o.infer_rows = 100;
  Table t = read_ok("a,b\n1,2,3,4\n5,6\n", o);
  ASSERT_EQ(t.width(), 2u);
  ASSERT_EQ(t.height(), 2u);
  EXPECT_EQ(cell(t, 0, 1), Value(std::int64_t{2}));
  // The dropped 3 and 4 must not spill into the next row, which starts again at its own first
  // field.
  EXPECT_EQ(cell(t, 1, 0), Value(std::int64_t{5}));
}

TEST(CsvReader, LineAndQuoteRules) {
  CsvOptions o;
  o.has_header = false;
  o.all_text = true;
  o.truncate_long_lines = true;
  // The inputs hold no comma, so the first column shows each record whole. A nullopt stands for a
  // null cell.
  struct Case {
    const char* name;
    std::string input;
    std::vector<testing::Cell> first_column;
  };
  // A quote opens a quoted field only at the field's start. In "a"b"c the second quote closes it
  // and the third is plain text, which gives ab"c. In """" the outer quotes are syntax and the
  // inner pair stands for one quote. A CR is dropped only as part of a line end, so one with no LF
  // after it is kept.
  const std::vector<Case> cases = {
      {"CR before LF is dropped", "a\r\nb\r\n", {"a", "b"}},
      {"CR after a closing quote too", "\"a\"\r\nb\n", {"a", "b"}},
      {"CR inside quotes stays", "\"a\r\"\nb\n", {"a\r", "b"}},
      {"CR elsewhere stays", "a\rb\n", {"a\rb"}},
      {"a lone CR at the very end stays", "a\r", {"a\r"}},
      {"quoted LF", "\"x\ny\"\nz\n", {"x\ny", "z"}},
      {"doubled quotes", "\"say \"\"hi\"\"\"\n\"\"\"\"\n", {"say \"hi\"", "\""}},
      {"stray quote is literal and swallows nothing",
       "5\" pipe\nnext\n\"q\"\n",
       {"5\" pipe", "next", "q"}},
      {"text after a closing quote is kept", "\"a\"b\"c\nd\n", {"ab\"c", "d"}},
      {"unterminated quote runs to the end", "a\n\"open\nrest", {"a", "open\nrest"}},
      {"last line without LF", "a\nb", {"a", "b"}},
      {"an empty line is a row of nulls", "a\n\nb\n", {"a", std::nullopt, "b"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Table t = read_ok(c.input, o);
    std::vector<testing::Cell> got;
    for (const auto& row : testing::table_rows(t))
      got.push_back(row[0]);
    EXPECT_EQ(got, c.first_column);
    // Other tests compare the reader with this reference parser, so it has to split records by the
    // same rules. Here just the number of records is compared.
    EXPECT_EQ(testing::reference_records(c.input, ',').size(), c.first_column.size());
  }
}

TEST(CsvReader, OtherDelimiters) {
  CsvOptions o;
  o.delimiter = '\t';
  Table t = read_ok("a\tb\n\"x\ty\"\t2\n", o);
  EXPECT_EQ(cell(t, 0, 0), text("x\ty"));
  EXPECT_EQ(cell(t, 0, 1), Value(std::int64_t{2}));
  o.delimiter = ';';
  // With ';' as the delimiter the comma is ordinary text, so 1,5 is one field, and it is not read
  // as a number.
  t = read_ok("a;b\n1,5;2\n", o);
  EXPECT_EQ(cell(t, 0, 0), text("1,5"));
}

TEST(CsvReader, HeaderOnlyGivesZeroRowsWithTheColumns) {
  for (const char* in : {"a,b", "a,b\n", "a,b\r\n"}) {
    SCOPED_TRACE(in);
    auto r = read_csv(in, {});
    ASSERT_TRUE(r.has_value());
    EXPECT_EQ(r->table.height(), 0u);
    // For the CRLF input this also shows that the CR does not end up in the last name.
    EXPECT_EQ(r->table.names(), (std::vector<std::string>{"a", "b"}));
    // The line end counts as consumed: 3, 4 and 5 bytes for the three inputs.
    EXPECT_EQ(r->consumed, std::string_view(in).size());
  }
}

TEST(CsvReader, EmptyInput) {
  // An empty final input has no header to read, which is an error, but one without a place in the
  // input, so no parse fault comes with it.
  auto r = read_csv("", {});
  ASSERT_FALSE(r.has_value());
  EXPECT_EQ(r.error().kind, ErrorKind::Compute);
  EXPECT_FALSE(r.error().parse.has_value());

  CsvOptions o;
  // More bytes may follow a partial input, so an empty one is a valid result with no columns and
  // nothing consumed.
  o.final_input = false;
  r = read_csv("", o);
  ASSERT_TRUE(r.has_value());
  EXPECT_EQ(r->consumed, 0u);
  EXPECT_EQ(r->table.width(), 0u);
}

TEST(CsvReader, PartialInputStopsAfterTheLastCompleteRecord) {
  CsvOptions o;
  o.final_input = false;
  auto r = read_csv("a,b\n1,2\n3,\"open\n4", o);
  ASSERT_TRUE(r.has_value());
  // "a,b\n" and "1,2\n" take 4 bytes each. The LF after "open" lies inside an unclosed quote, so
  // it ends no record.
  EXPECT_EQ(r->consumed, 8u);
  EXPECT_EQ(r->table.height(), 1u);
  // The unfinished record has no part in inference either: its quoted text would have made b a
  // text column.
  EXPECT_EQ(r->table.schema(), (Schema{{"a", DataType::Int64}, {"b", DataType::Int64}}));

  // No complete record at all: nothing read.
  for (bool header : {true, false}) {
    o.has_header = header;
    // The single LF is inside quotes. Even a header is then left unread, so the caller can come
    // back with the same bytes and more.
    r = read_csv("a,\"b\nc", o);
    ASSERT_TRUE(r.has_value());
    EXPECT_EQ(r->consumed, 0u);
    EXPECT_EQ(r->table.width(), 0u);
  }
}

}  // namespace
}  // namespace velmora::frame

namespace velmora::frame {
namespace {

// A wide input of few rows: every column's chunk must cost about its values,
// not whole pages, and stay readable after the rest of the table is gone.
TEST(CsvReader, WideInputCostsItsDataAndColumnsOutliveTheirTable) {
  constexpr std::size_t kCols = 3000;
  std::string in;
  for (std::size_t c = 0; c < kCols; ++c)
    in += (c ? ",g" : "g") + std::to_string(c);
  in += '\n';
  for (int r = 0; r < 4; ++r) {
    for (std::size_t c = 0; c < kCols; ++c)
      in += (c ? ",t" : "t") + std::to_string(c * 10 + r);
    in += '\n';
  }
  Table t = read_ok(in, {});
  ASSERT_EQ(t.width(), kCols);
  // Adds up capacities, not sizes, so memory that is reserved but unused counts too. Offsets are
  // weighed at 4 bytes and validity words at 8.
  std::size_t held = 0;
  for (const Column& col : t.columns()) {
    for (const ChunkPtr& ch : col.chunks())
      held += ch->bytes.capacity() + ch->offsets.capacity() * 4 + ch->validity.capacity() * 8;
  }
  // The input is about 96 KB, so the limit is near 64 bytes a column. One 4096-byte page for each
  // of the 3000 columns would come to about 12 MB.
  EXPECT_LT(held, in.size() * 2);

  // Taken before the table is replaced, so from then on the column alone has to keep its chunk
  // alive. Its last row holds 2999 * 10 + 3 = 29993.
  Column kept = t.column(kCols - 1);
  t = Table();
  EXPECT_EQ(kept.value(3), Value(std::string_view("t29993")));
}

// Successive reads carve their columns out of shared mappings, each column
// released on its own: tables dropped in any order, across the end of a
// mapping, must leave every other table's values intact.
TEST(CsvReader, TablesOfSuccessiveReadsStayIntactAsOthersAreReleased) {
  constexpr int kReads = 36;  // about 2 MiB of columns each: past one mapping
  constexpr std::int64_t kRows = 100000;
  // Puts the read's number into each value, so bytes of another table cannot pass for its own: row
  // 5 of read 2 is "200005,n2_5".
  auto input = [&](int k) {
    std::string in = "id,name\n";
    for (std::int64_t r = 0; r < kRows; ++r)
      in +=
          std::to_string(k * kRows + r) + ",n" + std::to_string(k) + "_" + std::to_string(r) + '\n';
    return in;
  };
  auto expect_intact = [&](const Table& t, int k) {
    // A failed assertion leaves just this lambda, so the remaining tables are still checked.
    ASSERT_EQ(t.height(), static_cast<std::size_t>(kRows));
    // Looks at the first, middle and last rows: damage from a neighbouring column would show most
    // likely at the ends.
    for (std::int64_t r : {std::int64_t{0}, kRows / 2, kRows - 1}) {
      EXPECT_EQ(t.column(0).value(static_cast<std::size_t>(r)), Value(k * kRows + r));
      const std::string name = "n" + std::to_string(k) + "_" + std::to_string(r);
      EXPECT_EQ(t.column(1).value(static_cast<std::size_t>(r)), Value(std::string_view(name)));
    }
  };
  std::vector<std::optional<Table>> tables(kReads);
  for (int k = 0; k < kReads; ++k) {
    tables[k] = read_ok(input(k), {});
    // At k = 1, 4, 7 and so on the table before the newest goes, 12 of the 36, so later reads run
    // with gaps between live tables.
    if (k % 3 == 1) tables[k - 1].reset();  // an older one goes while newer ones stay
  }
  // Checks after the last read, so that a later read writing over memory still in use is noticed.
  for (int k = 0; k < kReads; ++k) {
    SCOPED_TRACE(k);
    if (tables[k]) expect_intact(*tables[k], k);
  }
}

TEST(PodVector, BorrowedMemoryIsCopiedOnGrowthAndNeverReleased) {
  std::vector<int> owner{1, 2, 3};
  {
    // The inner scope destroys v before owner is compared. The borrowed block has no room for a
    // fourth element, so push_back must move the values to memory of v's own, and the write to
    // v[0] after it must not reach owner.
    auto v = PodVector<int>::borrow(owner.data(), owner.size());
    v.push_back(4);
    v[0] = 9;
    EXPECT_EQ(v.size(), 4u);
    EXPECT_EQ(v[3], 4);
  }
  EXPECT_EQ(owner, (std::vector<int>{1, 2, 3}));
}

}  // namespace
}  // namespace velmora::frame
