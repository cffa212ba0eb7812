// Errors of the reader: the phrases callers look for, the structured fault,
// and which error wins when there are several.

#include <random>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "core/unicode.hpp"
#include "csv_test_util.hpp"
#include "frame/csv_parse_piece.hpp"
#include "frame/csv_reader.hpp"

namespace velmora::frame {
namespace {

Error read_error(std::string_view in, const CsvOptions& o = {}) {
  auto r = read_csv(in, o);
  EXPECT_FALSE(r.has_value());
  if (r) return {};
  EXPECT_EQ(r.error().kind, ErrorKind::Compute);
  return r.error();
}

bool contains(const std::string& s, std::string_view part) {
  return s.find(part) != std::string::npos;
}

TEST(CsvErrors, TooManyFields) {
  Error e = read_error("a,b\n1,2\n3,4,5,6\n");
  EXPECT_TRUE(contains(e.message, "found more fields than defined")) << e.message;
  ASSERT_TRUE(e.parse.has_value());
  EXPECT_EQ(e.parse->kind, ParseFault::Kind::TooManyFields);
  EXPECT_EQ(e.parse->row, std::optional<std::uint64_t>(1));
  EXPECT_EQ(e.parse->column_index, std::optional<std::size_t>(2));
  EXPECT_TRUE(contains(e.message, "row 2 has 4 fields")) << e.message;

  // Ignoring unfit values does not cover it; a schema wider than the header does.
  CsvOptions o;
  o.ignore_errors = true;
  EXPECT_FALSE(read_csv("a,b\n1,2,3\n", o).has_value());
  o.schema = Schema{{"a", DataType::Int64}, {"b", DataType::Int64}, {"c", DataType::Int64}};
  EXPECT_TRUE(read_csv("a,b\n1,2,3\n", o).has_value());

  // A header wider than the schema.
  o.schema = Schema{{"a", DataType::Int64}};
  e = read_error("a,b\n1\n", o);
  EXPECT_TRUE(contains(e.message, "found more fields than defined")) << e.message;
  EXPECT_EQ(e.parse->kind, ParseFault::Kind::TooManyFields);
  EXPECT_FALSE(e.parse->row.has_value());
}

TEST(CsvErrors, InvalidUtf8) {
  Error e = read_error("name,n\nok,1\nbad\xff,2\n");
  EXPECT_TRUE(contains(e.message, "invalid utf-8")) << e.message;
  ASSERT_TRUE(e.parse.has_value());
  EXPECT_EQ(e.parse->kind, ParseFault::Kind::InvalidUtf8);
  EXPECT_EQ(e.parse->row, std::optional<std::uint64_t>(1));
  EXPECT_EQ(e.parse->column_index, std::optional<std::size_t>(0));
  EXPECT_EQ(e.parse->column_name, "name");

  // Not covered by ignore_errors; in the header line there is no row.
  CsvOptions o;
  o.ignore_errors = true;
  EXPECT_FALSE(read_csv("a\n\xc3\x28\n", o).has_value());
  e = read_error("caf\xe9\n1\n");
  EXPECT_TRUE(contains(e.message, "invalid utf-8")) << e.message;
  EXPECT_FALSE(e.parse->row.has_value());
  // A sequence cut by the end of a final input is invalid.
  e = read_error("a\n\xc3");
  EXPECT_EQ(e.parse->kind, ParseFault::Kind::InvalidUtf8);
}

TEST(CsvErrors, InvalidUtf8IsFoundWhereCheckUtf8FindsIt) {
  std::mt19937 rng(4);
  const unsigned char pool[] = {'a',  ',',  '\n', 0xC3, 0xA9, 0xE2, 0x82, 0xAC, 0xF0, 0x9F,
                                0x98, 0x80, 0xED, 0xA0, 0x80, 0xC0, 0xF5, 0xBF, 0xE0, 0xF4};
  for (int round = 0; round < 5000; ++round) {
    std::string s(rng() % 60, 'a');
    for (auto& c : s)
      c = static_cast<char>(rng() % 4 ? 'a' : pool[rng() % sizeof pool]);
    Utf8Check c = check_utf8(s);
    std::size_t expected = !c.valid            ? c.error_offset
                           : c.incomplete_tail ? s.size() - c.incomplete_tail
                                               : detail::kNoBadByte;
    ASSERT_EQ(detail::find_bad_utf8(s, 0, s.size()), expected);
  }
}

// The parse checks UTF-8 a block at a time just ahead of itself; asked at
// any offsets in any steps, it must tell what a check of the whole range
// tells: characters and bad bytes around the block bounds, a character cut
// by the range's end, a range that starts past the input's start.
TEST(CsvErrors, TheCheckAheadOfTheParseAnswersAsTheWholeRangeCheck) {
  constexpr std::size_t B = detail::Utf8Ahead::kBlock;
  const std::string chars[] = {"\xc3\xa9", "\xe2\x82\xac", "\xf0\x9f\x98\x80"};
  struct Case {
    std::size_t begin;
    std::vector<std::pair<std::size_t, std::string>> put;  // offset, bytes
  };
  std::vector<Case> cases = {{0, {}}, {3, {}}, {0, {{B + 7, "\xff"}}}, {5, {{B + 5, "\x80"}}}};
  for (std::size_t at : {B - 3, B - 2, B - 1, B, 2 * B - 1}) {
    for (const std::string& c : chars) {
      cases.push_back({0, {{at, c}}});
      cases.push_back({1, {{at, c}, {at + 9, "\xc0"}}});
      cases.push_back({0, {{at, c.substr(0, c.size() - 1) + "a"}}});  // cut short by ASCII
    }
  }
  const std::size_t size = 3 * B + 11;
  for (const std::string& c : chars) {  // cut by the range's end
    cases.push_back({0, {{size - c.size() + 1, c.substr(0, c.size() - 1)}}});
  }
  const std::size_t steps[] = {1, 13, B - 1, B, 3 * B};
  for (const Case& k : cases) {
    std::string s(size, 'a');
    for (const auto& [at, bytes] : k.put)
      s.replace(at, bytes.size(), bytes);
    s.resize(size);
    const std::size_t bad = detail::find_bad_utf8(s, k.begin, s.size());
    for (std::size_t step : steps) {
      detail::Utf8Ahead check(s, k.begin, s.size());
      for (std::size_t to = k.begin;; to = std::min(s.size(), to + step)) {
        const std::size_t guard = to > check.guard() ? check.reach(to) : check.guard();
        ASSERT_EQ(to > guard, bad != detail::kNoBadByte && to > bad)
            << "begin " << k.begin << " first put at " << (k.put.empty() ? 0 : k.put[0].first)
            << " step " << step << " to " << to;
        if (to == s.size()) break;
      }
    }
  }
}

TEST(CsvErrors, InvalidUtf8FarIntoAPieceIsFoundInItsRow) {
  // Rows of 5 bytes, more than 5 blocks: some characters straddle the
  // bounds of the blocks checked ahead of the parse.
  std::string in = "a,b\n";
  for (int r = 0; r < 70000; ++r)
    in += r == 60000 ? "\xc3x,x\n" : "\xc3\xa9,x\n";
  CsvOptions o;
  o.threads = 1;
  Error e = read_error(in, o);
  ASSERT_TRUE(e.parse.has_value());
  EXPECT_EQ(e.parse->kind, ParseFault::Kind::InvalidUtf8);
  EXPECT_EQ(e.parse->row, std::optional<std::uint64_t>(60000));
  EXPECT_EQ(e.parse->column_index, std::optional<std::size_t>(0));
  in.replace(in.find("\xc3x"), 2, "\xc3\xa9");
  EXPECT_TRUE(read_csv(in, o).has_value());
}

TEST(CsvErrors, UnfitValueNamesTheValueAndTheColumn) {
  CsvOptions o;
  o.schema = Schema{{"id", DataType::Int64}, {"price", DataType::Int64}};
  Error e = read_error("id,price\n1,2\n2,3\n3,n/a\n", o);
  EXPECT_EQ(e.message, "could not parse `n/a` as Int64 in column 'price' (row 3)");
  ASSERT_TRUE(e.parse.has_value());
  EXPECT_EQ(e.parse->kind, ParseFault::Kind::UnfitValue);
  EXPECT_EQ(e.parse->value, "n/a");
  EXPECT_EQ(e.parse->column_index, std::optional<std::size_t>(1));
  EXPECT_EQ(e.parse->column_name, "price");
  EXPECT_EQ(e.parse->row, std::optional<std::uint64_t>(2));  // 0-based data row

  // Beyond i64 under an Int64 schema; the quoted value is given unescaped.
  e = read_error("id,price\n1,9223372036854775808\n", o);
  EXPECT_EQ(e.parse->value, "9223372036854775808");
  e = read_error("id,price\n1,\"a\"\"b\"\n", o);
  EXPECT_EQ(e.parse->value, "a\"b");
  EXPECT_TRUE(contains(e.message, "`a\"b`")) << e.message;
}

TEST(CsvErrors, ARecordCutByAPartialInputIsNotAnError) {
  CsvOptions o;
  o.schema = Schema{{"n", DataType::Int64}};
  o.final_input = false;
  auto r = read_csv("n\n1\nx", o);
  ASSERT_TRUE(r.has_value());
  EXPECT_EQ(r->consumed, 4u);
  r = read_csv("n\n1\n\"x\n", o);  // the open quote hides the LF
  ASSERT_TRUE(r.has_value());
  EXPECT_EQ(r->consumed, 4u);
  // A cut multi-byte character waits for the rest too.
  r = read_csv("n\n1\n\xc3", o);
  ASSERT_TRUE(r.has_value());
  EXPECT_EQ(r->consumed, 4u);
}

TEST(CsvErrors, TheFirstErrorInInputOrderWinsWhateverTheThreads) {
  // Large enough for many pieces; the errors sit far apart.
  std::string body;
  for (int i = 0; i < 200000; ++i)
    body += std::to_string(i) + ",abc\n";
  CsvOptions o;
  o.schema = Schema{{"n", DataType::Int64}, {"s", DataType::Utf8}};
  o.has_header = false;
  auto line_start = [&](std::size_t at) { return body.find('\n', at) + 1; };
  std::string late_wide = body, late_unfit = body;
  late_wide.insert(line_start(body.size() * 3 / 4), "1,2,3\n");
  late_unfit.insert(line_start(body.size() / 5), "x,y\n");
  std::string both = late_wide;
  both.insert(line_start(body.size() / 5), "x,y\n");
  for (unsigned threads : {1u, 8u}) {
    SCOPED_TRACE(threads);
    o.threads = threads;
    Error e = read_error(both, o);
    EXPECT_EQ(e.parse->kind, ParseFault::Kind::UnfitValue);
    Error alone = read_error(late_unfit, o);
    EXPECT_EQ(e.parse->row, alone.parse->row);
    EXPECT_EQ(e.message, alone.message);
    e = read_error(late_wide, o);
    EXPECT_EQ(e.parse->kind, ParseFault::Kind::TooManyFields);
  }
  o.threads = 8;
  Error e8 = read_error(late_wide, o);
  o.threads = 1;
  Error e1 = read_error(late_wide, o);
  EXPECT_EQ(e8.parse->row, e1.parse->row);
  EXPECT_EQ(e8.message, e1.message);
}

}  // namespace
}  // namespace velmora::frame
