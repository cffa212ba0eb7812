// The quote state machine and its fast forms: record cuts, the incremental
// scanner, field counts and the boundaries that hold for every start state.

#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "csv_test_util.hpp"
#include "frame/csv_scan.hpp"

namespace velmora::frame {
namespace {

// The cut by scan_step alone.
std::size_t reference_cut(std::string_view s, char delim) {
  // The scan starts at a field start with nothing consumed, as at the head of an input. One state
  // value is threaded through every byte, so an open quote carries across LFs.
  ScanState st = ScanState::FieldStart;
  ScanEvent ev;
  std::size_t cut = 0;
  for (std::size_t i = 0; i < s.size(); ++i) {
    st = scan_step(st, s[i], delim, ev);
    // Each record end overwrites the last, so the result is the offset just past the final LF that
    // ends a record, or 0 if none does. In "a,b\n1,2\n3" the LFs sit at 3 and 7, which gives 8 and
    // leaves "3" as the tail.
    if (ev.record_end) cut = i + 1;
  }
  return cut;
}

std::string random_text(std::mt19937& rng, std::size_t n, std::string_view alphabet) {
  std::string s(n, ' ');
  for (auto& c : s)
    c = alphabet[rng() % alphabet.size()];
  return s;
}

// One input with both answers expected of it. The counts cover the same records as the cut, so a
// tail after the cut adds no entry.
struct CutCase {
  const char* name;
  std::string input;
  char delim;
  std::size_t cut;
  std::vector<std::size_t> counts;  // field_counts, LF-ended lines only
};

TEST(CsvScan, CutsAndFieldCountsFollowTheQuoteRules) {
  // In "doubled quotes stay inside" the LF at offset 4 is still quoted because the pair before it
  // is an escaped quote; the LFs at 9 and 11 end records, so the cut is 12. In "quote after the
  // close then text" the b turns the field into plain text, so the later quote is literal and the
  // next LF ends the record.
  const std::vector<CutCase> cases = {
      {"empty", "", ',', 0, {}},
      {"no LF", "a,b,c", ',', 0, {}},
      {"two lines and a tail", "a,b\n1,2\n3", ',', 8, {2, 2}},
      {"quoted LF is no record end", "a,\"x\ny\"\n1,2\n", ',', 12, {2, 2}},
      {"open quote hides the rest", "a,b\n\"open\n1,2\n", ',', 4, {2}},
      {"doubled quotes stay inside", "\"a\"\"\nb\",c\nd\n", ',', 12, {2, 1}},
      {"stray quote in an unquoted field is literal", "5\" pipe,x\n1,2\n", ',', 14, {2, 2}},
      {"doubled quotes keep the field open", "\"a\"\"b\"\"\n,\n", ',', 0, {}},
      {"quote after the close then text", "\"a\"b\"\nc\n", ',', 8, {1, 1}},
      {"delimiter in quotes is not counted", "\"a,b\",c\n", ',', 8, {2}},
      {"quote right after a delimiter opens", "a,\"b\nc\",d\n", ',', 10, {3}},
      {"CRLF", "a,b\r\n1,2\r\n", ',', 10, {2, 2}},
      {"other delimiter", "a;\"b;c\"\n1;2\n", ';', 12, {2, 2}},
      {"comma is text under ';'", "a,b;c\n", ';', 6, {2}},
      {"quote as delimiter quotes nothing", "a\"b\nc\n", '"', 6, {2, 1}},
      {"empty lines count one field", "\n\n", ',', 2, {1, 1}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(find_record_cut(c.input, c.delim), c.cut);
    EXPECT_EQ(reference_cut(c.input, c.delim), c.cut);
    EXPECT_EQ(field_counts(c.input, c.delim), c.counts);
  }
}

// By default a last line without its LF is left out. The third argument adds it, but input that
// ends in LF gains no extra empty line.
TEST(CsvScan, FieldCountsOfAnUnendedLastLineOnlyWhenAsked) {
  EXPECT_EQ(field_counts("a,b\n1,2,3", ','), (std::vector<std::size_t>{2}));
  EXPECT_EQ(field_counts("a,b\n1,2,3", ',', true), (std::vector<std::size_t>{2, 3}));
  EXPECT_EQ(field_counts("a,b\n", ',', true), (std::vector<std::size_t>{2}));
}

TEST(CsvScan, BlockScannerAgreesWithTheStepFunctionOnRandomInput) {
  std::mt19937 rng(1);
  for (int round = 0; round < 3000; ++round) {
    std::size_t n = rng() % 300;
    // The second alphabet lists the quote twice, so 2 in 7 bytes are quotes and states change
    // often. Lengths run from 0 to 299.
    std::string s = random_text(rng, n, round % 2 ? "a,\"\n\r" : "ab;,\"\"\n");
    // With the first alphabet ';' never occurs, so in those rounds commas are text and a quote can
    // open a field only at a record start.
    char delim = round % 3 == 0 ? ';' : ',';
    ASSERT_EQ(find_record_cut(s, delim), reference_cut(s, delim)) << s;
  }
}

TEST(CsvScan, RecordScannerFedAGrowingBufferMatchesAFullScan) {
  std::mt19937 rng(2);
  for (int round = 0; round < 300; ++round) {
    std::string s = random_text(rng, 2000, "ab,\"\n");
    RecordScanner scanner(',');
    std::size_t len = 0;
    while (len < s.size()) {
      // Grows by 1 to 150 bytes, so the loop must end. Each feed passes the whole buffer from its
      // start, not just the new bytes, and the cut is an offset into that buffer.
      len = std::min(s.size(), len + 1 + rng() % 150);
      std::string_view so_far(s.data(), len);
      ASSERT_EQ(scanner.feed(so_far), reference_cut(so_far, ','));
      ASSERT_EQ(scanner.scanned(), len);
    }
  }
}

TEST(CsvScan, RecordScannerFollowsConsumedBytes) {
  std::string buf = "a,\"b\nc\"\n1,2\n\"tail";
  RecordScanner scanner(',');
  ASSERT_EQ(scanner.feed(buf), 12u);
  buf.erase(0, 12);
  // The scanner keeps offsets into the buffer, so it must be told of the erased bytes before the
  // next feed. The open quote has to survive this: read from a field start, the quote added below
  // would open a field and hide its LF.
  scanner.consume(12);
  EXPECT_EQ(scanner.cut(), 0u);
  buf += "\"\nnext";  // closes the open quote: the tail's record ends now
  EXPECT_EQ(scanner.feed(buf), 7u);
}

TEST(CsvScan, SyncBoundaryIsARecordBoundaryOfTheSequentialScan) {
  std::mt19937 rng(3);
  int found = 0;
  for (int round = 0; round < 2000; ++round) {
    std::string s = testing::awkward_csv(20, static_cast<std::uint32_t>(round), false);
    if (round % 4 == 0) s = random_text(rng, 400, "a,\"\n");
    // Every record end of the sequential scan.
    std::vector<bool> is_end(s.size() + 1, false);
    ScanState st = ScanState::FieldStart;
    ScanEvent ev;
    for (std::size_t i = 0; i < s.size(); ++i) {
      st = scan_step(st, s[i], ',', ev);
      if (ev.record_end) is_end[i + 1] = true;
    }
    // The guard keeps the modulo from dividing by zero on empty text.
    std::size_t from = s.empty() ? 0 : rng() % s.size();
    auto b = find_sync_boundary(s, from, s.size(), ',');
    // No answer is allowed, since a boundary may not be provable from here on. Only a wrong offset
    // fails.
    if (!b) continue;
    ++found;
    ASSERT_GT(*b, from);
    ASSERT_TRUE(is_end[*b]) << "from " << from << " in " << s;
  }
  // Keeps the test from passing without checking much: over half of the 2000 rounds must give a
  // boundary.
  EXPECT_GT(found, 1000);
}

TEST(CsvScan, SyncBoundaryIsNoneWhileTheStartStateStillMatters) {
  // Inside or outside quotes, these lines read differently all the way.
  std::string s = "\"x\n\"\"y\n\"\"z\n\"\"w\n";
  // Read from inside quotes, each "" is an escape and no LF ends a record. Read from outside, each
  // "" opens and closes a field and every LF ends one. The two readings never meet.
  EXPECT_EQ(find_sync_boundary(s, 1, s.size(), ','), std::nullopt);
  EXPECT_EQ(find_sync_boundary("abc,def", 0, 7, ','), std::nullopt);
  // No quote at all: the start could lie inside a quoted field.
  EXPECT_EQ(find_sync_boundary("ab\ncd\n", 1, 6, ','), std::nullopt);
  // Starting at the comma, an unquoted reading opens and closes "y" and ends the record at the LF
  // at 5. A quoted reading closes at the first quote, takes y and the next quote as text, and ends
  // at the same LF. Both agree on 6.
  EXPECT_EQ(find_sync_boundary("x,\"y\"\nz\n", 1, 8, ','), std::optional<std::size_t>(6));
}

}  // namespace
}  // namespace velmora::frame
