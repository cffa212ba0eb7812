// One rule for line ends, wherever in the file a CR stands: outside quotes a
// CR ends a record whether or not an LF follows (CR LF is one end), inside
// quotes it stays data. The expected tables are Python's csv module's
// readings of the same bytes (short rows padded with nulls).

#include <algorithm>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/line_ends.hpp"
#include "source_test_files.hpp"

namespace velmora::engine {
namespace {

using testing::TempDir;
using Rows = std::vector<std::vector<std::string>>;

struct Table {
  std::vector<std::string> names;
  Rows rows;
  char delimiter = 0;
};

Table read_file(const std::string& bytes, LoadOptions options = {}) {
  TempDir dir;
  auto src = testing::open_ok(dir.write("t.csv", bytes), std::move(options));
  Table out;
  if (!src) return out;
  auto all = testing::read_all(*src);
  EXPECT_FALSE(all.error) << all.error->message;
  if (!all.batches.empty()) out.names = all.batches.back().names();
  out.rows = testing::rows_of(all);
  out.delimiter = src->effective_delimiter().value_or(0);
  return out;
}

TEST(LineEnds, EachKindOfLineEndReadsTheSameTable) {
  struct Case {
    const char* what;
    std::string bytes;
    std::vector<std::string> names;
    Rows rows;
    char delimiter = ',';
  };
  const std::vector<std::string> ab{"a", "b"};
  const Case cases[] = {
      {"CR only", "a,b\r1,x\r2,y\r", ab, {{"1", "x"}, {"2", "y"}}},
      {"CR only, no final CR", "a,b\r1,x\r2,y", ab, {{"1", "x"}, {"2", "y"}}},
      {"CRLF", "a,b\r\n1,x\r\n2,y\r\n", ab, {{"1", "x"}, {"2", "y"}}},
      {"LF", "a,b\n1,x\n2,y\n", ab, {{"1", "x"}, {"2", "y"}}},
      {"CR inside quotes stays data",
       "a,b\r1,\"p\rq\"\r2,\"\"\"\r\"\r",
       ab,
       {{"1", "p\rq"}, {"2", "\"\r"}}},
      {"an LF inside quotes of a CR file stays data", "a,b\r1,\"p\nq\"\r", ab, {{"1", "p\nq"}}},
      {"a CR inside quotes of an LF file stays data", "a,b\n1,\"p\rq\"\n", ab, {{"1", "p\rq"}}},
      {"an LF file whose only CR is quoted in the header",
       "\"h\r1\",b\n1,2\n",
       {"h\r1", "b"},
       {{"1", "2"}}},
      {"the delimiter is sniffed over CR lines", "a;b\r1;\"x;\ry\"\r", ab, {{"1", "x;\ry"}}, ';'},
      {"a directive ended by CR", "sep=|\ra|b\r1|2\r", ab, {{"1", "2"}}, '|'},
      {"a lone CR inside an unquoted field of an LF file ends its record",
       "id;txt;n\n1;ab\rcd;3\n4;x;5\n6;y;7\n",
       {"id", "txt", "n"},
       {{"1", "ab", ""}, {"cd", "3", ""}, {"4", "x", "5"}, {"6", "y", "7"}},
       ';'},
      {"CR LF, LF and lone CR mixed",
       "a,b\r\n1,x\n2,y\r3,z\r\n",
       ab,
       {{"1", "x"}, {"2", "y"}, {"3", "z"}}},
      {"a CR after a closing quote ends the record",
       "a,b\r\n1,\"x\"\r2,y\n",
       ab,
       {{"1", "x"}, {"2", "y"}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Table t = read_file(c.bytes);
    EXPECT_EQ(t.names, c.names);
    EXPECT_EQ(t.rows, c.rows);
    EXPECT_EQ(t.delimiter, c.delimiter);
  }
}

TEST(LineEnds, ACrFileLargerThanTheFirstBatchReadsWholeInBatches) {
  std::string bytes = "id,text,n\r";
  const int n = 30000;
  for (int i = 0; i < n; ++i) {
    bytes += std::to_string(i) + ",";
    bytes += i % 7 == 0 ? "\"two\rlines, \"\"quoted\"\"\"" : "plain";
    bytes += "," + std::to_string(i * 3) + "\r";
  }
  ASSERT_GT(bytes.size(), 2u * 262144);
  LoadOptions small;  // many reads and batches, each cut where the reads fall
  small.first_chunk_bytes = 1000;
  small.chunk_bytes = 4096;
  for (const LoadOptions& options : {LoadOptions{}, small}) {
    SCOPED_TRACE(options.first_chunk_bytes);
    TempDir dir;
    auto src = testing::open_ok(dir.write("big.csv", bytes), options);
    ASSERT_TRUE(src);
    auto all = testing::read_all(*src);
    ASSERT_FALSE(all.error) << all.error->message;
    EXPECT_GE(all.batches.size(), 2u);
    // The first batch stays near its target, as in a file with LF.
    EXPECT_LT(all.batches.front().height(), static_cast<std::size_t>(n) / 2);
    ASSERT_EQ(all.rows(), static_cast<std::size_t>(n));
    std::size_t row = 0;
    for (const auto& b : all.batches) {
      ASSERT_EQ(b.names(), (std::vector<std::string>{"id", "text", "n"}));
      for (std::size_t r = 0; r < b.height(); ++r, ++row) {
        ASSERT_EQ(testing::cell(b, r, 0), std::to_string(row));
        ASSERT_EQ(testing::cell(b, r, 1), row % 7 == 0 ? "two\rlines, \"quoted\"" : "plain");
        ASSERT_EQ(testing::cell(b, r, 2), std::to_string(row * 3));
      }
    }
  }
}

TEST(LineEnds, RewriteResumesAcrossPiecesAndKeepsQuotedCrsAndCrLfPairs) {
  struct Case {
    std::string bytes, want;
  };
  const Case cases[] = {
      {"a,\"x\ry\"\"\r\"\rb,c\r\"\"\r", "a,\"x\ry\"\"\r\"\nb,c\n\"\"\n"},
      {"a,b\r\n1,2\r3,\"4\r\"\r\n5\r", "a,b\r\n1,2\n3,\"4\r\"\r\n5\n"},
      {"\r\r\n\r", "\n\r\n\n"},
  };
  for (const Case& c : cases) {
    for (std::size_t cut = 0; cut <= c.bytes.size(); ++cut) {
      std::string s = c.bytes;
      CrLineEnds ends(',');
      ends.rewrite(s.data(), 0, cut, false);
      ends.rewrite(s.data(), cut, s.size(), false);
      ends.rewrite(s.data(), s.size(), s.size(), true);  // the end shows only now
      EXPECT_EQ(s, c.want) << "cut at " << cut;
    }
  }
  // Where the front is consumed between pieces (at a record boundary), the
  // quote state carries on from there.
  struct Consumed {
    std::string first, second, want;
    std::size_t consumed;
  };
  const Consumed consumed[] = {
      {"a,b\n\"x\r", "y\"\rz\r", "\"x\ry\"\nz\n", 4},                // inside quotes across it
      {"a,b\n1,\"q\"\n", "2,\"p\rq\"\r3\r", "2,\"p\rq\"\n3\n", 10},  // all of it consumed
  };
  for (const Consumed& c : consumed) {
    SCOPED_TRACE(c.want);
    std::string s = c.first;
    CrLineEnds ends(',');
    ends.rewrite(s.data(), 0, s.size(), false);
    const std::size_t from = s.size() - c.consumed;
    s.erase(0, c.consumed);
    ends.front_replaced(c.consumed, 0);
    s += c.second;
    ends.rewrite(s.data(), from, s.size(), true);
    EXPECT_EQ(s, c.want);
  }
}

// Wherever a lone CR stands, the first batch or long after it, it reads the
// same: the record it ends is two rows, in every batch size.
TEST(LineEnds, ALoneCrFarIntoTheFileEndsItsRecordAsInTheHead) {
  const int n = 30000;
  const std::set<int> split{3, 25000, 29998};  // in the head, far after it, near the end
  const std::set<int> quoted{5, 20000};        // a CR inside quotes stays data everywhere
  std::string bytes = "id;txt;n\n";
  Rows want;
  for (int i = 0; i < n; ++i) {
    const std::string id = std::to_string(i);
    if (split.count(i)) {
      bytes += id + ";ab\rcd;" + id + "\n";
      want.push_back({id, "ab", ""});
      want.push_back({"cd", id, ""});
    } else if (quoted.count(i)) {
      bytes += id + ";\"p\rq\";" + id + "\n";
      want.push_back({id, "p\rq", id});
    } else {
      bytes += id + ";x;" + id + "\n";
      want.push_back({id, "x", id});
    }
  }
  ASSERT_GT(bytes.size(), 262144u);
  LoadOptions small;
  small.first_chunk_bytes = 1000;
  small.chunk_bytes = 4096;
  for (const LoadOptions& options : {LoadOptions{}, small}) {
    SCOPED_TRACE(options.first_chunk_bytes);
    Table t = read_file(bytes, options);
    EXPECT_EQ(t.delimiter, ';');
    EXPECT_EQ(t.names, (std::vector<std::string>{"id", "txt", "n"}));
    EXPECT_EQ(t.rows, want);
  }
}

// A range of megabytes is searched for CRs in parts at once; it must come
// out as the same bytes arriving in small steps do, wherever a CR stands
// against the parts' bounds (every MiB from where the call starts).
TEST(LineEnds, ALongRangeRewritesAsTheSameBytesInSmallSteps) {
  constexpr std::size_t kMiB = std::size_t{1} << 20;
  constexpr std::size_t kFrom = 10;  // the long call starts here, after a short one
  std::string filler;
  while (filler.size() < 5 * kMiB + 3)
    filler += "abcdefghi\n";  // a field start every 10 bytes, from kFrom on too
  struct Case {
    const char* what;
    std::vector<std::pair<std::size_t, char>> bytes;  // at kFrom + offset
    std::vector<std::size_t> lone;                    // offsets of CRs that become LF
  };
  const std::size_t b = 2 * kMiB;          // a part's bound
  const std::size_t line = (b / 10) * 10;  // the field start before it
  std::vector<Case> cases = {
      {"no CR", {}, {}},
      {"a lone CR just before a bound", {{b - 1, '\r'}}, {b - 1}},
      {"a lone CR on a bound", {{b, '\r'}}, {b}},
      {"a lone CR in the last part only", {{5 * kMiB - 20, '\r'}}, {5 * kMiB - 20}},
      {"a CR LF across a bound", {{b - 1, '\r'}, {b, '\n'}}, {}},
      {"a quoted CR across a bound, then a lone one",
       {{line, '"'}, {b, '\r'}, {line + 8, '"'}, {line + 15, '\r'}},
       {line + 15}},
      {"lone CRs in the first and the third part", {{5, '\r'}, {b + 5, '\r'}}, {5, b + 5}},
  };
  Case crlf{"a CR LF file", {}, {}};
  for (std::size_t at = 8; at + kFrom < filler.size(); at += 10)
    crlf.bytes.emplace_back(at, '\r');
  cases.push_back(crlf);
  Case sparse{"a lone CR every 100 KiB", {}, {}};
  for (std::size_t at = 3; at + kFrom < filler.size(); at += 100 << 10) {
    if (at % 10 == 8) continue;  // an LF follows there: a CR LF
    sparse.bytes.emplace_back(at, '\r');
    sparse.lone.push_back(at);
  }
  cases.push_back(sparse);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::string in = filler;
    for (auto [at, byte] : c.bytes)
      in[kFrom + at] = byte;
    std::string at_once = in;
    CrLineEnds once(',');
    once.rewrite(at_once.data(), 0, kFrom, false);
    once.rewrite(at_once.data(), kFrom, at_once.size(), false);
    once.rewrite(at_once.data(), at_once.size(), at_once.size(), true);
    std::string stepped = in;
    CrLineEnds steps(',');
    steps.rewrite(stepped.data(), 0, kFrom, false);
    for (std::size_t at = kFrom; at < stepped.size(); at += 64 << 10)
      steps.rewrite(stepped.data(), at, std::min(stepped.size(), at + (64 << 10)), false);
    steps.rewrite(stepped.data(), stepped.size(), stepped.size(), true);
    EXPECT_TRUE(at_once == stepped);
    for (std::size_t at : c.lone)
      EXPECT_EQ(at_once[kFrom + at], '\n') << at;
    const std::size_t crs =
        static_cast<std::size_t>(std::count(at_once.begin(), at_once.end(), '\r'));
    EXPECT_EQ(crs,
              static_cast<std::size_t>(std::count(in.begin(), in.end(), '\r')) - c.lone.size());
  }
}

}  // namespace
}  // namespace velmora::engine
