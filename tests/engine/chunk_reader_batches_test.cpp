// Cutting the buffer into batches of whole records, the delimiter sniff, the
// record limit and what a later batch does with a schema it no longer fits.

#include <atomic>
#include <chrono>
#include <optional>
#include <string>
#include <thread>

#include <gtest/gtest.h>

#include "engine/record_rules.hpp"
#include "source_test_files.hpp"

namespace velmora::engine {
namespace {

using testing::TempDir;

LoadOptions small_batches(std::uint64_t first = 512, std::uint64_t later = 2048) {
  LoadOptions o;
  o.first_chunk_bytes = first;
  o.chunk_bytes = later;
  return o;
}

TEST(SniffDelimiter, PicksTheFirstCandidateWithStableFieldCounts) {
  struct Case {
    const char* region;
    char want;
    bool count_unended = false;
  };
  const Case cases[] = {
      {"a;b;c\n1;2;3\n", ';'},
      {"a,b\n1,2,3\n", ','},  // no candidate: the fallback
      {"a|b|c", ','},         // a single line
      {"a|b|c\n", ','},
      {"a\tb\n1\t2\n", '\t'},
      {"a|b\n1|2\n", '|'},
      {"a;b\n\"x;y;z\";2\n", ';'},        // quoted delimiters do not count
      {"a;b\n\"x\ny;z\";2\n3;4\n", ';'},  // a quoted field spanning two lines is one line
      {"a,b;c\n1,2;3\n", ','},            // ',' is tried first
      {"a;b\n1;2", ',', false},           // the unended last line is not counted...
      {"a;b\n1;2", ';', true},            // ...unless the region ends the file
      // Every quote byte flips the quote count, whichever candidate is
      // tried: a comma inside quotes splits nothing for ','.
      {"a;\"b, c\";d\n1;\"x, y\";3\n4;\"5, 6\";6\n", ';'},
      {"a\t\"b, c\"\td\n1\t\"x, y\"\t3\n4\t\"5, 6\"\t6\n", '\t'},
      {"a|\"b, c\"|d\n1|\"x, y\"|3\n4|\"5, 6\"|6\n", '|'},
      {"a;\"b, c;d\";e\n1;\"x, y;z\";3\n", ';'},
      {"a;\"b, c\nd\";e\n1;\"x, y\nz\";3\n", ';'},
      {"a;b\n\"p\"\"q, r\";2\n", ';'},  // a doubled quote flips the count twice
      // A CR outside quotes ends a line whether or not an LF follows; a
      // lone one inside an unquoted field cuts its record into two short
      // ones, which the sniff allows beside it only.
      {"a;b\r1;2\r3;4\r", ';'},
      {"a;b\r\n1;2\r\n", ';'},
      {"id;txt;n\n1;ab\rcd;3\n4;x;5\n", ';'},
      {"a;b;c\n1;2\n3;4;5\n", ','},           // short without a CR: no candidate
      {"a,b;c\r1;2\r3;4\r", ';'},             // ',' has no line of the first's width
      {"a;\"b\rc\";d\n1;\"x\ry\";3\n", ';'},  // a CR inside quotes is data
      {"a;b\n1;2\r", ',', false},             // the next byte decides a last CR
      {"a;b\n1;2\r", ';', true},
  };
  for (const Case& c : cases)
    EXPECT_EQ(sniff_delimiter(c.region, c.count_unended), c.want) << c.region;
}

// A tab-separated export whose every line holds a quoted name with a comma:
// the commas inside quotes never make it a two-column ',' file.
TEST(SniffDelimiter, AWideTabFileWithQuotedCommasReadsAllItsColumns) {
  const std::size_t width = 94;
  std::string bytes;
  for (std::size_t c = 0; c < width; ++c)
    bytes += (c ? "\t" : "") + std::string(c == 1 ? "\"NAME, FULL\"" : "c" + std::to_string(c));
  bytes += "\n";
  const int rows = 40;
  for (int r = 0; r < rows; ++r) {
    for (std::size_t c = 0; c < width; ++c) {
      if (c) bytes += "\t";
      bytes += c == 1 ? "\"ABBOTT, AMELIA " + std::to_string(r) + "\"" : std::to_string(r * c);
    }
    bytes += "\n";
  }
  TempDir dir;
  auto src = testing::open_ok(dir.write("wide.tsv", bytes), LoadOptions{});
  ASSERT_TRUE(src);
  auto all = testing::read_all(*src);
  ASSERT_FALSE(all.error) << all.error->message;
  EXPECT_EQ(src->effective_delimiter(), '\t');
  ASSERT_EQ(all.rows(), static_cast<std::size_t>(rows));
  ASSERT_EQ(all.batches.front().width(), width);
  EXPECT_EQ(all.batches.front().names()[1], "NAME, FULL");
  EXPECT_EQ(testing::cell(all.batches.front(), 7, 1), "ABBOTT, AMELIA 7");
  EXPECT_EQ(testing::cell(all.batches.front(), 7, 93), std::to_string(7 * 93));
}

TEST(AddedColumnNames, SuffixesANumberUntilTheNameIsFree) {
  auto schema = [](std::initializer_list<const char*> names) {
    frame::Schema s;
    for (const char* n : names)
      s.push_back({n, frame::DataType::Utf8});
    return s;
  };
  using Names = std::vector<std::string>;
  EXPECT_EQ(added_column_names(schema({"a", "b"}), 4, 4), Names{"Column 4"});
  EXPECT_EQ(added_column_names(schema({"Column 4"}), 4, 4), Names{"Column 4 (2)"});
  EXPECT_EQ(added_column_names(schema({"Column 4", "Column 4 (2)"}), 4, 4), Names{"Column 4 (3)"});
  EXPECT_EQ(added_column_names(schema({"column 4"}), 4, 4), Names{"Column 4"});  // exact only
  // Each added name counts as taken for the later ones.
  EXPECT_EQ(added_column_names(schema({"x", "Column 4"}), 3, 5),
            (Names{"Column 3", "Column 4 (2)", "Column 5"}));
  EXPECT_EQ(added_column_names(schema({}), 2, 1), Names{});
}

TEST(RaggedRowNumbers, NumberWideLinesFromRowsEmitted) {
  const std::vector<std::size_t> counts{3, 5, 3, 4};
  EXPECT_EQ(ragged_row_numbers(counts, 3, 10), (std::vector<std::uint64_t>{12, 14}));
  EXPECT_EQ(ragged_row_numbers(counts, 5, 0), (std::vector<std::uint64_t>{}));
}

// Each batch makes a chunk per column: a table of thousands of columns must
// not get a few rows per chunk from batches sized for narrow rows.
// Columns c0, c1, ... and `rows` records whose field c holds r * step + c % 10.
std::string wide_csv(std::size_t columns, std::size_t rows, std::size_t step) {
  std::string text;
  for (std::size_t c = 0; c < columns; ++c)
    text += (c ? ",c" : "c") + std::to_string(c);
  text += "\n";
  for (std::size_t r = 0; r < rows; ++r) {
    for (std::size_t c = 0; c < columns; ++c)
      text += (c ? "," : "") + std::to_string(r * step + c % 10);
    text += "\n";
  }
  return text;
}

TEST(NextBatch, AWideTableReadsLaterBatchesOfManyRows) {
  TempDir dir;
  const std::size_t columns = 5000;
  const std::size_t rows = 60;
  const std::string text = wide_csv(columns, rows, 7);
  // About 15 KB a row: a later batch of 16 KiB held one row.
  auto src = testing::open_ok(dir.write("wide.csv", text), small_batches(512, 16384));
  ASSERT_TRUE(src);
  auto all = testing::read_all(*src);
  ASSERT_FALSE(all.error) << all.error->message;
  ASSERT_EQ(all.rows(), rows);
  EXPECT_LE(all.batches.size(), 2u) << "the first row, then the rest at once";
  const frame::Table& last = all.batches.back();
  EXPECT_EQ(testing::cell(last, last.height() - 1, columns - 1), std::to_string(59 * 7 + 9));
}

TEST(NextBatch, BatchesHoldWholeRecordsAndTogetherTheWholeFile) {
  TempDir dir;
  std::string text = "id,text,n\n";
  for (int i = 0; i < 2000; ++i) {
    text += std::to_string(i) + ",";
    text += i % 7 == 0 ? "\"two\nlines, \"\"quoted\"\"\"" : "plain";
    text += "," + std::to_string(i * 3) + "\n";
  }
  text += "2000,last,0";  // no final line feed
  auto src = testing::open_ok(dir.write("t.csv", text), small_batches());
  ASSERT_TRUE(src);
  EXPECT_EQ(src->effective_delimiter(), ',');
  auto all = testing::read_all(*src);
  ASSERT_FALSE(all.error) << all.error->message;
  EXPECT_GT(all.batches.size(), 5u);
  ASSERT_EQ(all.rows(), 2001u);
  std::size_t row = 0;
  for (const auto& b : all.batches) {
    ASSERT_EQ(b.names(), (std::vector<std::string>{"id", "text", "n"}));
    for (std::size_t r = 0; r < b.height(); ++r, ++row) {
      ASSERT_EQ(testing::cell(b, r, 0), std::to_string(row));
      if (row < 2000) {
        ASSERT_EQ(testing::cell(b, r, 1), row % 7 == 0 ? "two\nlines, \"quoted\"" : "plain");
      }
    }
  }
  EXPECT_EQ(testing::cell(all.batches.back(), all.batches.back().height() - 1, 1), "last");
  // The end stays the end.
  auto again = src->next_batch(false, testing::no_cancel());
  ASSERT_TRUE(again.has_value());
  EXPECT_FALSE(again->has_value());
}

TEST(NextBatch, DefaultSizesCrossTheFirstBatchAndLaterBatchTargets) {
  TempDir dir;
  std::string text = "a;b\n";
  for (int i = 0; text.size() < 9u * 1024 * 1024; ++i)
    text += std::to_string(i) + ";" + std::string(40, 'x') + "\n";
  const std::size_t rows = static_cast<std::size_t>(std::count(text.begin(), text.end(), '\n')) - 1;
  auto src = testing::open_ok(dir.write("big.csv", text));
  ASSERT_TRUE(src);
  auto first = src->next_batch(false, testing::no_cancel());
  ASSERT_TRUE(first.has_value() && first->has_value());
  EXPECT_EQ(src->effective_delimiter(), ';');
  EXPECT_LE((*first)->height() * 43, 262144u);  // rows of 43 bytes or more, within 256 KiB
  EXPECT_GT((*first)->height() * 50, 262144u - 100);
  auto rest = testing::read_all(*src);
  ASSERT_FALSE(rest.error);
  ASSERT_EQ(rest.batches.size(), 2u);  // one of about 8 MiB, then the remainder
  EXPECT_EQ((*first)->height() + rest.rows(), rows);
}

TEST(NextBatch, DeclaredDelimiterIsNeverSniffed) {
  TempDir dir;
  auto src = testing::open_ok(dir.write("s.csv", "sep=;\r\na,b;c\r\n1,2;3\r\n4,5;6\r\n"));
  ASSERT_TRUE(src);
  EXPECT_EQ(src->declared_delimiter(), ';');
  auto all = testing::read_all(*src);
  ASSERT_FALSE(all.error);
  ASSERT_EQ(all.batches.size(), 1u);
  EXPECT_EQ(all.batches[0].names(), (std::vector<std::string>{"a,b", "c"}));
  EXPECT_EQ(src->effective_delimiter(), ';');
}

TEST(NextBatch, SepLineThatIsDataBecomesTheHeader) {
  TempDir dir;
  auto src = testing::open_ok(dir.write("s.csv", "sep=,,\n1,2,3\n"));
  ASSERT_TRUE(src);
  EXPECT_EQ(src->declared_delimiter(), std::nullopt);
  auto all = testing::read_all(*src);
  ASSERT_FALSE(all.error);
  EXPECT_EQ(all.batches[0].width(), 3u);
  EXPECT_EQ(all.batches[0].names()[0], "sep=");
}

TEST(NextBatch, HeaderOnlyGivesOneEmptyBatch) {
  TempDir dir;
  for (const char* text : {"a;b;c\n", "a;b;c"}) {
    auto src = testing::open_ok(dir.write("h.csv", text));
    ASSERT_TRUE(src);
    auto all = testing::read_all(*src);
    ASSERT_FALSE(all.error) << all.error->message;
    ASSERT_EQ(all.batches.size(), 1u);
    EXPECT_EQ(all.batches[0].height(), 0u);
    EXPECT_EQ(src->effective_delimiter(), ',');  // a single line: the fallback
    EXPECT_EQ(all.batches[0].width(), 1u);
  }
}

// A literal quote inside an unquoted field must not make every later line
// feed look quoted: the cut follows the reader's own quote rules.
TEST(NextBatch, StrayQuoteInAnUnquotedFieldDoesNotStallTheCut) {
  TempDir dir;
  std::string text = "item,size\npipe,5\" pipe\n";
  for (int i = 0; i < 5000; ++i)
    text += "bolt," + std::to_string(i) + "\n";
  LoadOptions o = small_batches();
  o.max_record_bytes = 4096;  // a stalled cut would fail quickly
  auto src = testing::open_ok(dir.write("q.csv", text), o);
  ASSERT_TRUE(src);
  auto all = testing::read_all(*src);
  ASSERT_FALSE(all.error) << all.error->message;
  EXPECT_GT(all.batches.size(), 10u);
  EXPECT_EQ(all.rows(), 5001u);
  EXPECT_EQ(testing::cell(all.batches[0], 0, 1), "5\" pipe");
}

TEST(NextBatch, UnterminatedQuoteRunsToTheEndOfASmallFile) {
  TempDir dir;
  std::string text = "a,b\n1,x\n2,\"open\n";
  for (int i = 0; i < 2000; ++i)
    text += "3,y\n";
  auto src = testing::open_ok(dir.write("u.csv", text), small_batches(64, 256));
  ASSERT_TRUE(src);
  auto all = testing::read_all(*src);
  ASSERT_FALSE(all.error) << all.error->message;
  ASSERT_GE(all.batches.size(), 2u);
  const auto& last = all.batches.back();
  EXPECT_EQ(testing::cell(last, last.height() - 1, 0), "2");  // everything after is one field
  EXPECT_EQ(testing::cell(last, last.height() - 1, 1).substr(0, 8), "open\n3,y");
}

TEST(NextBatch, RecordWithoutEndFailsAtTheLimitAndConsumesNothing) {
  TempDir dir;
  std::string text = "a,b\n1,x\n2,\"open\n";
  while (text.size() < 600000)
    text += "3,y\n";
  LoadOptions o = small_batches(16, 16);
  o.max_record_bytes = 200000;
  auto src = testing::open_ok(dir.write("l.csv", text), o);
  ASSERT_TRUE(src);
  auto first = src->next_batch(false, testing::no_cancel());
  ASSERT_TRUE(first.has_value() && first->has_value());
  EXPECT_EQ((*first)->height(), 1u);
  for (int attempt = 0; attempt < 2; ++attempt) {
    auto b = src->next_batch(false, testing::no_cancel());
    ASSERT_FALSE(b.has_value());
    EXPECT_EQ(b.error().kind, ErrorKind::Compute);
    EXPECT_EQ(b.error().message,
              "a single record exceeds the 200000-byte limit with no end in sight — the file "
              "may be corrupt (e.g. an unterminated quote)");
    EXPECT_EQ(testing::buffered_text(*src).substr(0, 9), "2,\"open\n3");
  }
}

TEST(NextBatch, FirstLineLongerThanTheLimitFailsTheFirstBatch) {
  TempDir dir;
  LoadOptions o;
  o.first_chunk_bytes = 65536;  // below the limit: the first fill reads nothing more
  o.max_record_bytes = 100000;
  auto src = testing::open_ok(dir.write("w.csv", std::string(150000, 'a') + "\nb\n"), o);
  ASSERT_TRUE(src);
  auto b = src->next_batch(false, testing::no_cancel());
  ASSERT_FALSE(b.has_value());
  EXPECT_NE(b.error().message.find("100000-byte limit"), std::string::npos);
}

TEST(NextBatch, CancelReturnsNoBatch) {
  TempDir dir;
  auto src = testing::open_ok(dir.write("c.csv", "a\n1\n"));
  ASSERT_TRUE(src);
  auto cancel = std::make_shared<std::atomic<bool>>(true);
  auto b = src->next_batch(false, cancel);
  ASSERT_TRUE(b.has_value());
  EXPECT_FALSE(b->has_value());
  auto all = testing::read_all(*src);  // nothing was consumed
  ASSERT_EQ(all.rows(), 1u);
}

// The first batch types the column from its own rows; a later batch that
// holds a fraction does not fit. The error says where (structured), nothing
// is consumed, and widening the schema column lets the batch through.
TEST(NextBatch, IntegerColumnThatTurnsDecimalInALaterBatch) {
  TempDir dir;
  std::string text = "k,v\n";
  for (int i = 0; i < 100; ++i)
    text += "k" + std::to_string(i) + "," + std::to_string(i) + "\n";
  text += "late,10.5\n";
  auto src = testing::open_ok(dir.write("d.csv", text), small_batches(256, 1 << 20));
  ASSERT_TRUE(src);
  auto first = src->next_batch(false, testing::no_cancel());
  ASSERT_TRUE(first.has_value() && first->has_value());
  EXPECT_EQ((*first)->column(1).type(), frame::DataType::Int64);
  EXPECT_TRUE(src->is_numeric_column("v"));

  for (int attempt = 0; attempt < 2; ++attempt) {
    auto b = src->next_batch(false, testing::no_cancel());
    ASSERT_FALSE(b.has_value());
    EXPECT_EQ(b.error().kind, ErrorKind::Compute);
    ASSERT_TRUE(b.error().parse.has_value()) << b.error().message;
    EXPECT_EQ(b.error().parse->kind, ParseFault::Kind::UnfitValue);
    EXPECT_EQ(b.error().parse->value, "10.5");
    EXPECT_EQ(b.error().parse->column_index, 1u);
    EXPECT_NE(b.error().message.find("`10.5`"), std::string::npos) << b.error().message;
    EXPECT_NE(b.error().message.find("'v'"), std::string::npos) << b.error().message;
  }
  // Ignore nulls the value; the load worker repairs it by reading the column as text.
  auto ignored = src->next_batch(true, testing::no_cancel());
  ASSERT_TRUE(ignored.has_value() && ignored->has_value());
  EXPECT_TRUE((*ignored)->column(1).is_null((*ignored)->height() - 1));
}

// Later batches are read one ahead of the caller. A bad value deep in the
// file still comes after every good batch before it, names the file's own
// row, consumes nothing (twice), and the same bytes read with Ignore.
TEST(NextBatch, BadValueAfterBatchesReadAheadFailsInFileOrder) {
  TempDir dir;
  std::string text = "k,v\n";
  const int bad_row = 700, rows = 1500;
  for (int i = 0; i < rows; ++i)
    text += "k" + std::to_string(i) + "," + (i == bad_row ? "x" : std::to_string(i)) + "\n";
  auto src = testing::open_ok(dir.write("late.csv", text), small_batches(256, 1024));
  ASSERT_TRUE(src);
  std::size_t seen = 0;
  std::optional<Error> error;
  for (;;) {
    auto b = src->next_batch(false, testing::no_cancel());
    if (!b) {
      error = b.error();
      break;
    }
    ASSERT_TRUE(b->has_value()) << "the end before the bad row";
    for (std::size_t r = 0; r < (*b)->height(); ++r, ++seen)
      ASSERT_EQ(testing::cell(**b, r, 0), "k" + std::to_string(seen));
  }
  EXPECT_GT(seen, 500u);
  EXPECT_LE(seen, static_cast<std::size_t>(bad_row));
  for (int attempt = 0; attempt < 2; ++attempt) {
    ASSERT_TRUE(error->parse.has_value()) << error->message;
    EXPECT_EQ(error->parse->kind, ParseFault::Kind::UnfitValue);
    EXPECT_EQ(error->parse->row, static_cast<std::uint64_t>(bad_row));
    auto again = src->next_batch(false, testing::no_cancel());
    ASSERT_FALSE(again.has_value());
    error = again.error();
  }
  std::size_t rest = 0;
  for (bool ignore = true;; ignore = false) {
    auto b = src->next_batch(ignore, testing::no_cancel());
    ASSERT_TRUE(b.has_value()) << b.error().message;
    if (!b->has_value()) break;
    for (std::size_t r = 0; r < (*b)->height(); ++r, ++rest) {
      ASSERT_EQ(testing::cell(**b, r, 0), "k" + std::to_string(seen + rest));
      if (seen + rest == static_cast<std::size_t>(bad_row)) {
        EXPECT_TRUE((*b)->column(1).is_null(r));
      }
    }
  }
  EXPECT_EQ(seen + rest, static_cast<std::size_t>(rows));
}

// A cancel between batches drops the batch read ahead with the rest.
TEST(NextBatch, CancelWithABatchReadAheadReturnsNoBatch) {
  TempDir dir;
  std::string text = "a\n";
  for (int i = 0; i < 2000; ++i)
    text += std::to_string(i) + "\n";
  auto src = testing::open_ok(dir.write("c2.csv", text), small_batches(256, 512));
  ASSERT_TRUE(src);
  auto cancel = std::make_shared<std::atomic<bool>>(false);
  for (int i = 0; i < 3; ++i) {
    auto b = src->next_batch(false, cancel);
    ASSERT_TRUE(b.has_value() && b->has_value());
  }
  cancel->store(true);
  auto b = src->next_batch(false, cancel);
  ASSERT_TRUE(b.has_value());
  EXPECT_FALSE(b->has_value());
}

// A cancel raised while a wide batch is read or parsed ends the batch: the
// call returns a batch of whole rows in file order, or none, never an error
// or a part of a batch.
TEST(NextBatch, CancelDuringAWideBatchReturnsWholeBatchesOrNone) {
  TempDir dir;
  const std::size_t columns = 1500;
  const std::size_t rows = 400;
  const auto path = dir.write("wide.csv", wide_csv(columns, rows, 10));
  for (int delay_us : {0, 300, 3000, 30000}) {
    SCOPED_TRACE(delay_us);
    auto src = testing::open_ok(path, small_batches(512, 1 << 20));
    ASSERT_TRUE(src);
    auto cancel = std::make_shared<std::atomic<bool>>(false);
    std::size_t row = 0;
    std::thread canceller([&] {
      std::this_thread::sleep_for(std::chrono::microseconds(delay_us));
      cancel->store(true);
    });
    for (;;) {
      auto b = src->next_batch(false, cancel);
      ASSERT_TRUE(b.has_value()) << b.error().message;
      if (!b->has_value()) break;
      const frame::Table& t = **b;
      ASSERT_EQ(t.width(), columns);
      for (std::size_t r = 0; r < t.height(); ++r, ++row) {
        ASSERT_EQ(testing::cell(t, r, 0), std::to_string(row * 10));
        ASSERT_EQ(testing::cell(t, r, columns - 1), std::to_string(row * 10 + 9));
      }
    }
    canceller.join();
    EXPECT_LE(row, rows);
  }
}

}  // namespace
}  // namespace velmora::engine
