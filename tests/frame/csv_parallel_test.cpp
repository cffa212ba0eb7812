// The parallel split and partial inputs: every thread count and every way of
// cutting an input into batches must give the table of a sequential parse.

#include <algorithm>
#include <chrono>
#include <random>
#include <string>
#include <thread>
#include <tuple>

#include <gtest/gtest.h>

#include "csv_test_util.hpp"
#include "frame/csv_assemble.hpp"
#include "frame/csv_parse_piece.hpp"
#include "frame/csv_reader.hpp"

namespace velmora::frame {
namespace {

using testing::awkward_csv;
using testing::expect_same_table;
using testing::read_ok;

CsvOptions with_threads(CsvOptions o, unsigned threads) {
  o.threads = threads;
  return o;
}

// Rows padded or cut to `width`, as the reader reads them with truncation.
testing::Rows fitted(testing::Rows rows, std::size_t width) {
  for (auto& r : rows)
    r.resize(width);
  return rows;
}

TEST(CsvParallel, ThreadCountsGiveIdenticalTables) {
  const std::string in = awkward_csv(120000, 11);  // about 3 MB: dozens of pieces
  ASSERT_GT(in.size(), std::size_t{2} << 20);
  for (bool all_text : {false, true}) {
    SCOPED_TRACE(all_text);
    CsvOptions o;
    o.all_text = all_text;
    Table one = read_ok(in, with_threads(o, 1));
    EXPECT_EQ(one.height(), 120000u);
    if (!all_text) {
      EXPECT_EQ(one.schema(), (Schema{{"id", DataType::Int64},
                                      {"num", DataType::Float64},
                                      {"text", DataType::Utf8},
                                      {"note", DataType::Utf8}}));
    }
    for (unsigned t : {2u, 3u, 8u}) {
      SCOPED_TRACE(t);
      expect_same_table(one, read_ok(in, with_threads(o, t)));
    }
  }
}

TEST(CsvParallel, MatchesTheReferenceOnRandomQuoteSoup) {
  // Quotes, delimiters and LFs at random: boundaries guessed in the middle of
  // such text are often wrong and must be repaired.
  std::mt19937 rng(5);
  for (int round = 0; round < 4; ++round) {
    std::string in(std::size_t{1} << 20, ' ');
    const char* alphabet = round % 2 ? "ab,\"\n" : "aaaaaaaa,,\"\n\n\r";
    std::size_t n = std::string_view(alphabet).size();
    for (auto& c : in)
      c = alphabet[rng() % n];
    CsvOptions o;
    o.has_header = false;
    o.all_text = true;
    o.truncate_long_lines = true;
    o.final_input = round < 2;
    auto ref = testing::reference_records(in, ',');
    auto one = read_csv(in, with_threads(o, 1));
    ASSERT_TRUE(one.has_value());
    std::size_t width = one->table.width();
    auto expected_rows = fitted(ref, width);
    if (!o.final_input) {
      EXPECT_EQ(one->consumed, find_record_cut(in, ','));
      expected_rows.resize(one->table.height());
    }
    EXPECT_EQ(testing::table_rows(one->table), expected_rows);
    for (unsigned t : {4u, 8u}) {
      auto many = read_csv(in, with_threads(o, t));
      ASSERT_TRUE(many.has_value());
      EXPECT_EQ(many->consumed, one->consumed);
      expect_same_table(one->table, many->table);
    }
  }
}

TEST(CsvParallel, LongQuotedFieldsAcrossPieceStarts) {
  // Quoted fields of many CSV-like lines without a quote inside, long enough
  // that piece starts fall inside them and cannot see the quotes.
  std::string in = "k,v\n";
  for (int i = 0; i < 30; ++i) {
    in += std::to_string(i) + ",\"";
    for (int j = 0; j < 4000; ++j)
      in += "x" + std::to_string(j) + ",y,z\n";
    in += "\"\n";
    for (int j = 0; j < 3000; ++j)
      in += std::to_string(j) + ",plain\n";
  }
  Table one = read_ok(in, with_threads({}, 1));
  EXPECT_EQ(one.height(), 30u * 3001u);
  expect_same_table(one, read_ok(in, with_threads({}, 8)));
  CsvOptions text;
  text.all_text = true;
  testing::Rows ref = testing::reference_records(in, ',');
  ref.erase(ref.begin());  // the header
  EXPECT_EQ(testing::table_rows(read_ok(in, with_threads(text, 8))), ref);
}

TEST(CsvParallel, WideTables) {
  std::string in;
  for (int r = 0; r < 300; ++r) {
    for (int c = 0; c < 3000; ++c) {
      if (c) in += ',';
      in += c % 7 == 0 ? "\"t\nx\"" : std::to_string(r * c);
    }
    in += '\n';
  }
  Table one = read_ok(in, with_threads({}, 1));
  ASSERT_EQ(one.width(), 3000u);
  EXPECT_EQ(one.height(), 299u);
  expect_same_table(one, read_ok(in, with_threads({}, 8)));
}

// A wide piece's fields are found first and stored column by column; that
// must give what the row loop gives, table, consumed bytes and first error
// alike. The width that switches it on is lowered to 1 so that the awkward
// inputs (quotes, CRs, nulls, short and long records) go through it too.
TEST(CsvParallel, TheColumnWiseParseGivesTheRowLoopsTablesAndErrors) {
  std::string wide;
  for (int r = 0; r < 40; ++r) {
    for (int c = 0; c < 700; ++c) {
      if (c) wide += ',';
      if ((r + c) % 11 == 0) continue;  // null
      wide += c % 5 == 0 ? "\"t,\"\"" + std::to_string(r) + "\"" : std::to_string(r * c) + ".5";
    }
    wide += r % 3 == 0 ? "\r\n" : "\n";
  }
  const std::string awkward = awkward_csv(4000, 9);
  CsvOptions text;
  text.all_text = true;
  CsvOptions partial;
  partial.final_input = false;
  CsvOptions truncate;
  truncate.truncate_long_lines = true;
  CsvOptions ints;
  ints.schema = Schema{{"a", DataType::Int64}, {"b", DataType::Int64}};
  CsvOptions ignore = ints;
  ignore.ignore_errors = true;
  struct Case {
    const char* what;
    std::string in;
    CsvOptions options;
  };
  const Case cases[] = {
      {"wide", wide, {}},
      {"wide, 8 threads", wide, with_threads({}, 8)},
      {"awkward", awkward, with_threads({}, 4)},
      {"awkward as text", awkward, text},
      {"awkward cut in a record", awkward.substr(0, awkward.size() - 9), partial},
      {"short and long records cut", "a,b,c\n1,2\n3,4,5,6\n\n7\r\n", truncate},
      {"a long record", "a,b,c\n1,2\n3,4,5,6\n", {}},
      {"an unfit value", "a,b\n1,2\n3,x\n4,y\n", ints},
      {"unfit values ignored", "a,b\n1,2\n3,x\n4,y\n", ignore},
      {"a bad byte", "a,b\n1,2\n3,\xff\n", {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Result<CsvResult> rows, columns;
    {
      detail::ScopedColumnWiseColumns off(~std::size_t{0});
      rows = read_csv(c.in, c.options);
    }
    {
      detail::ScopedColumnWiseColumns on(1);
      columns = read_csv(c.in, c.options);
    }
    ASSERT_EQ(rows.has_value(), columns.has_value());
    if (!rows) {
      EXPECT_EQ(rows.error().message, columns.error().message);
      continue;
    }
    EXPECT_EQ(rows->consumed, columns->consumed);
    expect_same_table(rows->table, columns->table);
  }
}

// Piece scratch is pooled across reads of every width: a read must see none
// of the values a wider or narrower read before it left behind.
TEST(CsvParallel, ReadsOfChangingWidthKeepTheirOwnValues) {
  auto make = [](std::size_t width, std::size_t rows, char tag) {
    std::string in;
    for (std::size_t r = 0; r < rows; ++r) {
      for (std::size_t c = 0; c < width; ++c) {
        if (c) in += ',';
        if ((r + c) % 4 != 0) in += tag + std::to_string(r * width + c);  // else a null
      }
      in += '\n';
    }
    return in;
  };
  CsvOptions o;
  o.has_header = false;
  o.all_text = true;
  o.threads = 1;
  // Read column-wise, a load's reads share one keeper's scratch instead.
  for (bool kept : {false, true}) {
    SCOPED_TRACE(kept);
    detail::ScopedColumnWiseColumns column_wise(kept ? 1 : detail::kColumnWiseColumns);
    if (kept) o.scratch_keeper = make_csv_scratch_keeper();
    for (auto [width, rows, tag] : {std::tuple<std::size_t, std::size_t, char>{40, 30, 'a'},
                                    {3, 5, 'b'},
                                    {60, 2, 'c'},
                                    {40, 7, 'd'},
                                    {1, 9, 'e'}}) {
      SCOPED_TRACE(width);
      const std::string in = make(width, rows, tag);
      Table t = read_ok(in, o);
      ASSERT_EQ(t.width(), width);
      EXPECT_EQ(testing::table_rows(t), testing::reference_records(in, ','));
    }
  }
}

// The worker copy and the huge-page regions, reached with small outputs:
// every size from which they start gives the table of the ordinary path.
TEST(CsvParallel, TheBigOutputPathsGiveTheTablesOfTheSmallOne) {
  const std::string in = awkward_csv(3000, 7);
  for (unsigned t : {1u, 4u}) {
    SCOPED_TRACE(t);
    CsvOptions o = with_threads({}, t);
    const Table expected = read_ok(in, o);
    o.schema = expected.schema();  // batches after the first read no header
    for (std::size_t bytes : {std::size_t{0}, std::size_t{4096}, std::size_t{40000}}) {
      SCOPED_TRACE(bytes);
      detail::ScopedBigOutputBytes lowered(bytes);
      expect_same_table(expected, read_ok(in, o));
      expect_same_table(expected, testing::read_in_batches(in, 5000, o));
    }
  }
}

// Tens of thousands of columns are assembled in groups on the workers, from
// the huge-page regions or the heap: nulls, narrow and wide integers, floats
// and texts must land in their own column whatever the group.
TEST(CsvParallel, WideTablesAssembleAlikeOnEveryPath) {
  std::string in = "h0";
  const int width = 17000;
  for (int c = 1; c < width; ++c)
    in += ",h" + std::to_string(c);
  in += '\n';
  for (int r = 0; r < 6; ++r) {
    for (int c = 0; c < width; ++c) {
      if (c) in += ',';
      if ((r * 7 + c) % 13 == 0) continue;  // null
      switch (c % 4) {
        case 0:
          in += std::to_string(r + c);
          break;
        case 1:
          in += std::to_string((std::int64_t{1} << 40) + c);
          break;
        case 2:
          in += std::to_string(r) + ".25";
          break;
        default:
          in += "t" + std::to_string(c);
          break;
      }
    }
    in += '\n';
  }
  Table expected;
  {
    detail::ScopedColumnWiseColumns off(~std::size_t{0});
    expected = read_ok(in, with_threads({}, 1));
  }
  ASSERT_EQ(expected.width(), std::size_t(width));
  ASSERT_EQ(expected.height(), 6u);
  for (unsigned t : {1u, 4u}) {
    for (std::size_t bytes : {std::size_t{0}, detail::kBigOutputBytes}) {
      SCOPED_TRACE(::testing::Message() << t << " threads, big from " << bytes);
      detail::ScopedBigOutputBytes lowered(bytes);
      expect_same_table(expected, read_ok(in, with_threads({}, t)));
    }
  }
}

// A raised cancel flag stops a read on either path, seen before it starts or
// while it runs: the read then fails and gives no table, never a part of one.
TEST(CsvParallel, ACancelledReadGivesNoTable) {
  std::string wide;
  for (int r = 0; r < 400; ++r) {
    for (int c = 0; c < 600; ++c) {
      if (c) wide += ',';
      wide += std::to_string(r * c);
    }
    wide += '\n';
  }
  const std::string awkward = awkward_csv(60000, 4);
  struct Case {
    const char* what;
    const std::string& in;
    bool column_wise;
  };
  const Case cases[] = {
      {"wide, by columns", wide, true},
      {"wide, by rows", wide, false},
      {"awkward, by columns", awkward, true},
      {"awkward, by rows", awkward, false},
  };
  for (const Case& c : cases) {
    for (unsigned threads : {1u, 4u}) {
      SCOPED_TRACE(::testing::Message() << c.what << ", " << threads << " threads");
      detail::ScopedColumnWiseColumns column_wise(c.column_wise ? 1 : ~std::size_t{0});
      CsvOptions o = with_threads({}, threads);
      const Table expected = read_ok(c.in, o);
      o.cancel = make_cancel_flag();
      raise_cancel(o.cancel);
      Result<CsvResult> before = read_csv(c.in, o);
      ASSERT_FALSE(before);
      EXPECT_EQ(before.error().message, "the read was cancelled");
      EXPECT_FALSE(read_csv("a,b\n", o));  // a header alone too
      for (int delay_us : {0, 200, 2000}) {
        o.cancel = make_cancel_flag();
        std::thread canceller([&] {
          std::this_thread::sleep_for(std::chrono::microseconds(delay_us));
          raise_cancel(o.cancel);
        });
        Result<CsvResult> during = read_csv(c.in, o);
        canceller.join();
        if (during) {
          expect_same_table(expected, during->table);
        } else {
          EXPECT_EQ(during.error().message, "the read was cancelled");
        }
      }
    }
  }
}

TEST(CsvParallel, BatchesOfAnySizeStackToTheWholeTable) {
  CsvOptions o;
  o.schema = Schema{{"id", DataType::Int64},
                    {"num", DataType::Float64},
                    {"text", DataType::Utf8},
                    {"note", DataType::Utf8}};
  // Tiny inputs cut nearly every record; the larger ones cut a few.
  for (auto [rows, step] :
       {std::pair<std::size_t, std::size_t>{1500, 7}, {1500, 100}, {20000, 1000}, {20000, 65536}}) {
    SCOPED_TRACE(step);
    const std::string in = awkward_csv(rows, 3);
    Table whole = read_ok(in, o);
    ASSERT_EQ(whole.height(), rows);
    expect_same_table(whole, testing::read_in_batches(in, step, o));
  }
}

// The copy of a started read runs on the workers while the caller goes on:
// it must not read the input, which the caller may refill at once.
TEST(CsvParallel, StartedReadKeepsItsRowsWhenTheInputIsOverwritten) {
  const std::string in = awkward_csv(120000, 5);
  for (unsigned t : {1u, 4u}) {
    SCOPED_TRACE(t);
    CsvOptions o = with_threads({}, t);
    o.final_input = false;
    auto expected = read_csv(in, o);
    ASSERT_TRUE(expected) << expected.error().message;
    std::string input = in;
    auto started = start_read_csv(input, o);
    ASSERT_TRUE(started) << started.error().message;
    EXPECT_EQ(started->consumed(), expected->consumed);
    EXPECT_EQ(started->rows(), expected->table.height());
    std::fill(input.begin(), input.end(), 'x');
    input = std::string();
    auto done = started->finish();
    ASSERT_TRUE(done) << done.error().message;
    EXPECT_EQ(done->consumed, expected->consumed);
    expect_same_table(expected->table, done->table);
  }
}

}  // namespace
}  // namespace velmora::frame
