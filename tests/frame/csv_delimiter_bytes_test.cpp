// Any byte can be the delimiter, NUL and bytes above 0x7F too: it only ever
// separates fields, and the end of the input is never taken for one.

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <future>
#include <string>
#include <thread>

#include <gtest/gtest.h>

#include "csv_test_util.hpp"
#include "frame/csv_parse_piece.hpp"
#include "frame/csv_reader.hpp"

namespace velmora::frame {
namespace {

// A read that never ends would hold the test binary until its time-out;
// this ends it at once, with the case named.
Result<CsvResult> read_or_exit(std::string_view in, const CsvOptions& o, const char* what) {
  std::packaged_task<Result<CsvResult>()> task([&] { return read_csv(in, o); });
  std::future<Result<CsvResult>> done = task.get_future();
  std::thread(std::move(task)).detach();
  if (done.wait_for(std::chrono::seconds(20)) != std::future_status::ready) {
    std::fprintf(stderr, "the read of '%s' did not end\n", what);
    std::_Exit(1);
  }
  return done.get();
}

std::string with_delimiter(std::string s, char d) {
  for (char& c : s)
    if (c == ',') c = d;
  return s;
}

TEST(CsvDelimiterBytes, ShortInputsReadAsWithAComma) {
  struct Case {
    const char* what;
    std::string input;  // with ',' for the delimiter under test
    bool has_header;
    bool final_input;
    std::size_t width, height, consumed;
    std::vector<std::string> names = {};  // with ',' for the delimiter; empty: not checked
    const char* first_cell = nullptr;
  };
  const Case cases[] = {
      {"a header without line end", "abc", true, true, 1, 0, 3},
      {"a header of two without line end", "a,b", true, true, 2, 0, 3},
      {"a header and a row", "a,b\n1,2\n", true, true, 2, 1, 8, {"a", "b"}, "1"},
      {"a last row without line end", "a,b\n1,2\n3,4", true, true, 2, 2, 11, {"a", "b"}, "1"},
      {"a partial input stops after the last line end", "a,b\n1,2\n3,4", true, false, 2, 1, 8},
      {"a header-only partial input reads nothing", "a,b", true, false, 0, 0, 0},
      {"no header, the first record sets the width", "1,2,3\n4", false, true, 3, 2, 7},
      {"a quoted delimiter", "a,b\n\"x,y\",2\n", true, true, 2, 1, 12, {"a", "b"}, "x,y"},
      {"a delimiter in a header name", "\"a,b\",c\n", true, true, 2, 0, 8, {"a,b", "c"}},
      {"an empty last field", "a,b\n1,", true, true, 2, 1, 6},
  };
  for (char d : {',', '\0', '\x01', '\x7f'}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(c.what) + ", delimiter " + std::to_string(static_cast<int>(d)));
      const std::string in = with_delimiter(c.input, d);
      CsvOptions o;
      o.delimiter = d;
      o.has_header = c.has_header;
      o.final_input = c.final_input;
      o.all_text = true;
      auto r = read_or_exit(in, o, c.what);
      ASSERT_TRUE(r.has_value()) << r.error().message;
      EXPECT_EQ(r->table.width(), c.width);
      EXPECT_EQ(r->table.height(), c.height);
      EXPECT_EQ(r->consumed, c.consumed);
      if (!c.names.empty()) {
        std::vector<std::string> names;
        for (const std::string& name : c.names)
          names.push_back(with_delimiter(name, d));
        EXPECT_EQ(r->table.names(), names);
      }
      if (c.first_cell) {
        EXPECT_EQ(testing::table_rows(r->table)[0][0], with_delimiter(c.first_cell, d));
      }
    }
  }
}

// Long inputs go through the parallel split, the typed and the column-wise
// parse and batches cut at record ends: with every comma a NUL, each gives
// the comma table with NULs for the commas inside its texts.
TEST(CsvDelimiterBytes, ANulDelimitedFileReadsAsItsCommaTwin) {
  const std::string comma = testing::awkward_csv(60000, 3);
  const std::string nul = with_delimiter(comma, '\0');
  CsvOptions o;
  o.has_header = false;  // batches after the first have none
  o.all_text = true;
  o.threads = 8;
  testing::Rows want = testing::table_rows(testing::read_ok(comma, o));
  for (auto& row : want)
    for (auto& cell : row)
      if (cell) *cell = with_delimiter(*cell, '\0');
  ASSERT_EQ(want.size(), 60001u);

  CsvOptions n = o;
  n.delimiter = '\0';
  EXPECT_EQ(testing::table_rows(testing::read_ok(nul, n)), want);
  EXPECT_EQ(testing::table_rows(testing::read_in_batches(nul, 4096, n)), want);
  {
    detail::ScopedColumnWiseColumns every_width(1);
    EXPECT_EQ(testing::table_rows(testing::read_ok(nul, n)), want);
  }
  // Typed, with the header: the same names and inferred types.
  o.has_header = n.has_header = true;
  o.all_text = n.all_text = false;
  const Table typed = testing::read_ok(nul, n);
  EXPECT_EQ(typed.schema(), testing::read_ok(comma, o).schema());
  EXPECT_EQ(typed.height(), 60000u);
}

}  // namespace
}  // namespace velmora::frame
