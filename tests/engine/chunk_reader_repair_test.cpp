// The repairs after a failed batch: wide rows, a restart in the probe's
// guessed encoding, text columns chosen by the first batch, and the schema
// operations the load worker calls.

#include <chrono>
#include <string>

#include <gtest/gtest.h>

#include "source_test_files.hpp"

namespace velmora::engine {
namespace {

using testing::TempDir;

// Drives a TableSource over CSV files written to a temporary directory, makes a batch fail and
// checks what the repair does with the resulting Error. The usual path is open, fail through
// failed_batch, hand the Error to a repair, then read again. recover_ragged_rows widens the source
// in place, so the same source is read on, while reopen_with_detected_encoding hands back a second
// source to read instead. The remaining tests cover columns forced to text, schema calls made
// before any batch, and the probe's wait and cancel flag. When a batch unexpectedly succeeds,
// failed_batch returns an empty Error, so callers still check e.parse where they rely on it.
Error failed_batch(TableSource& src, bool ignore_errors = false) {
  auto b = src.next_batch(ignore_errors, testing::no_cancel());
  EXPECT_FALSE(b.has_value()) << "the batch was expected to fail";
  return b ? Error() : b.error();
}

// The widest line sets how many columns are added: five fields under a three-name header give two.
// A new name carries the column's 1-based position, and a name the header already uses gets a
// suffix, so the second case yields "Column 4 (2)".
TEST(RaggedRows, WideLinesOfTheFirstBatchAddTextColumns) {
  TempDir dir;
  struct Case {
    std::string header;
    std::vector<std::string> added;
  };
  const Case cases[] = {
      {"a,b,c", {"Column 4", "Column 5"}},
      {"a,Column 4,c", {"Column 4 (2)", "Column 5"}},
  };
  for (const Case& c : cases) {
    auto src =
        testing::open_ok(dir.write("r.csv", c.header + "\n1,2,3\n4,5,6,7,8\n9,10,11\n12,13,14,15"));
    ASSERT_TRUE(src);
    Error e = failed_batch(*src);
    ASSERT_TRUE(e.parse.has_value()) << e.message;
    EXPECT_EQ(e.parse->kind, ParseFault::Kind::TooManyFields);
    auto ragged = src->recover_ragged_rows(e);
    ASSERT_TRUE(ragged.has_value()) << c.header;
    EXPECT_EQ(ragged->names, c.added);
    // Rows are 1-based and leave out the header: "4,5,6,7,8" is row 2 and "12,13,14,15" is row 4.
    EXPECT_EQ(ragged->rows, (std::vector<std::uint64_t>{2, 4}));  // the unended last line counts
    // The repair must not skip the batch that failed. All four rows come back from the first one
    // on, in a single batch of the new width.
    auto all = testing::read_all(*src);
    ASSERT_FALSE(all.error) << all.error->message;
    ASSERT_EQ(all.batches.size(), 1u);
    const frame::Table& t = all.batches[0];
    ASSERT_EQ(t.width(), 5u);
    EXPECT_EQ(t.names()[3], c.added[0]);
    EXPECT_EQ(testing::cell(t, 1, 4), "8");
    EXPECT_EQ(testing::cell(t, 3, 3), "15");
    // A line that was not wide has nothing for the added columns and reads as empty there.
    EXPECT_EQ(testing::cell(t, 0, 3), "");
    // Only the added columns are text; the header's own columns keep their inferred type.
    EXPECT_EQ(t.column(0).type(), frame::DataType::Int64);
  }
}

TEST(RaggedRows, WideLineOfALaterBatchIsNumberedFromRowsEmitted) {
  TempDir dir;
  std::string text = "a,b,c\n";
  for (int i = 0; i < 50; ++i)
    text += "1,2,3\n";
  text += "4,5,6\n7,8,9,extra\n";
  LoadOptions o;
  // A small first chunk ends the first batch before the wide line, so the failure falls in a later
  // batch. The large second chunk then takes in all that remains.
  o.first_chunk_bytes = 64;
  o.chunk_bytes = 1 << 20;
  auto src = testing::open_ok(dir.write("r.csv", text), o);
  ASSERT_TRUE(src);
  auto first = src->next_batch(false, testing::no_cancel());
  ASSERT_TRUE(first.has_value() && first->has_value());
  const std::uint64_t emitted = (*first)->height();
  Error e = failed_batch(*src);
  auto ragged = src->recover_ragged_rows(e);
  ASSERT_TRUE(ragged.has_value()) << e.message;
  EXPECT_EQ(ragged->names, (std::vector<std::string>{"Column 4"}));
  // The wide line is data row 52: fifty equal rows, then "4,5,6", then itself. If the first batch
  // gave 9 rows, the position would be 50 - 9 + 2 = 43, and 9 + 43 is 52 again, so the check holds
  // for whatever size the first batch has.
  const std::uint64_t position = 50 - emitted + 2;  // 1-based within the batch
  EXPECT_EQ(ragged->rows, (std::vector<std::uint64_t>{emitted + position}));
  auto rest = testing::read_all(*src);
  ASSERT_FALSE(rest.error) << rest.error->message;
  // Batches of one source can differ in width: after the repair they have four columns, although
  // the header names three.
  EXPECT_EQ(rest.batches[0].width(), 4u);
  EXPECT_EQ(testing::cell(rest.batches[0], rest.batches[0].height() - 1, 3), "extra");
}

TEST(RaggedRows, OtherErrorsAndTablesWithoutWideLinesGiveNothing) {
  TempDir dir;
  auto src = testing::open_ok(dir.write("r.csv", "a,b\n1,2\n"));
  ASSERT_TRUE(src);
  Error unfit(ErrorKind::Compute, "found more fields than defined",  // text alone is not enough
              ParseFault{ParseFault::Kind::UnfitValue, "x", 0, "a", 0});
  EXPECT_FALSE(src->recover_ragged_rows(unfit).has_value());
  Error text_only(ErrorKind::Compute, "found more fields than defined in record 1");
  EXPECT_FALSE(src->recover_ragged_rows(text_only).has_value());  // no line is wider
  // The file has no "sep=" line, and a delimiter that was merely sniffed is not reported as
  // declared.
  EXPECT_FALSE(src->declared_delimiter().has_value());
}

TEST(RaggedRows, OnlyTheStructuredFaultCountsNotTheText) {
  TempDir dir;
  // This file does have a wide line, so a refusal below can only come from the missing ParseFault.
  auto src = testing::open_ok(dir.write("r.csv", "a,b\n1,2,3\n"));
  ASSERT_TRUE(src);
  for (const char* text :
       {"x: found more fields than defined", "does not match number of columns"}) {
    EXPECT_FALSE(src->recover_ragged_rows(Error(ErrorKind::Compute, text)).has_value()) << text;
  }
  // The reverse case: the message shares no wording with the texts above, yet the fault's kind is
  // enough.
  Error wide(ErrorKind::Compute, "row 2 is wide",
             ParseFault{ParseFault::Kind::TooManyFields, "", std::nullopt, "", 0});
  EXPECT_TRUE(src->recover_ragged_rows(wide).has_value());
}

TEST(ForcedText, FirstBatchReadsAmbiguousNumbersAndRequestedColumnsAsText) {
  TempDir dir;
  std::string text = "code;price;qty;note\n";
  for (int i = 0; i < 20; ++i)
    text += "x" + std::to_string(i) + ";1.234;" + std::to_string(i) + ";n\n";
  text += "y;5.678;1;m\n";
  LoadOptions o;
  // The request mixes a plain integer column, one that is ambiguous anyway, and a name the header
  // lacks.
  o.text_columns = {"qty", "price", "missing"};
  auto src = testing::open_ok(dir.write("f.csv", text), o);
  ASSERT_TRUE(src);
  auto first = src->next_batch(false, testing::no_cancel());
  ASSERT_TRUE(first.has_value() && first->has_value());
  const frame::Table& t = **first;
  // 1.234 could be 1234 (grouping) or 1.234: the reader must not pick one.
  EXPECT_EQ(t.column(1).type(), frame::DataType::Utf8);
  EXPECT_EQ(testing::cell(t, 0, 1), "1.234");
  EXPECT_EQ(t.column(2).type(), frame::DataType::Utf8);
  // "price" is both ambiguous and requested but is listed once. The order is that of the table,
  // not of the request, and the name without a column comes last. "code" and "note" are text by
  // their content and are not listed.
  EXPECT_EQ(src->take_text_columns(), (std::vector<std::string>{"price", "qty", "missing"}));
  // Taking the list empties it, so a caller has to keep the first answer.
  EXPECT_EQ(src->take_text_columns(), std::vector<std::string>{});
}

TEST(ForcedText, ClassificationStillAppliesAfterTheRaggedRepair) {
  TempDir dir;
  // Declared: a wide line would make the sniff fall back to ','.
  std::string text = "sep=;\ncode;price\n";
  for (int i = 0; i < 20; ++i)
    text += "x;1.234\n";
  text += "y;5.678;wide\n";
  auto src = testing::open_ok(dir.write("f.csv", text));
  ASSERT_TRUE(src);
  Error e = failed_batch(*src);
  ASSERT_TRUE(src->recover_ragged_rows(e).has_value());
  auto first = src->next_batch(false, testing::no_cancel());
  ASSERT_TRUE(first.has_value() && first->has_value()) << first.error().message;
  EXPECT_EQ((*first)->column(1).type(), frame::DataType::Utf8);
  EXPECT_EQ(src->take_text_columns(), std::vector<std::string>{"price"});
}

TEST(SchemaOps, ForceTextColumnNeedsASchema) {
  TempDir dir;
  auto src = testing::open_ok(dir.write("s.csv", "n,t\n1,a\n2,b\n"));
  ASSERT_TRUE(src);
  // Without a schema there are no columns to look up, so both calls answer false even for a name
  // the file has.
  EXPECT_FALSE(src->force_text_column("n"));
  EXPECT_FALSE(src->is_numeric_column("n"));
  src->ensure_schema(false);
  EXPECT_TRUE(src->is_numeric_column("n"));
  EXPECT_FALSE(src->is_numeric_column("t"));
  EXPECT_TRUE(src->force_text_column("n"));
  // Names are matched with their case: "N" does not find "n".
  EXPECT_FALSE(src->force_text_column("N"));
  EXPECT_FALSE(src->is_numeric_column("n"));
  // Indices count from 0, so with two columns 2 is the first one past the end.
  EXPECT_FALSE(src->force_text_column_at(2));
  auto all = testing::read_all(*src);  // ensure_schema consumed nothing
  ASSERT_FALSE(all.error);
  ASSERT_EQ(all.rows(), 2u);
  EXPECT_EQ(all.batches[0].column(0).type(), frame::DataType::Utf8);
}

// Each tail holds two lines. want_cell is the second field of the first of them, and want_label
// can differ from `encoding`: text written as ISO-8859-1 is reported as windows-1252.
struct LegacyCase {
  const char* name;
  const char* encoding;
  std::string utf8_tail;  // written in `encoding` after a long ASCII head
  std::string want_label;
  std::string want_cell;
};

// The first 64 KiB are ASCII, so the source opens as UTF-8; legacy bytes
// later in the first batch fail it, and the restart decodes the whole file
// from the probe's guess.
TEST(Reopen, FirstBatchWithLegacyBytesStartsOverInTheProbesGuess) {
  TempDir dir;
  const LegacyCase cases[] = {
      {"latin", "ISO-8859-1", "Zürich,Große Straße,Äußeres\nMünchen,schön,Grüße\n", "windows-1252",
       "Große Straße"},
      {"sjis", "Shift_JIS",
       "東京,日本の首都です。人口はとても多いです,ありがとう\n大阪,関西地方の中心的な都市です,"
       "こんにちは\n",
       "Shift_JIS", "日本の首都です。人口はとても多いです"},
  };
  for (const LegacyCase& c : cases) {
    // The row count at the end relies on these sizes: the two opening lines take 6 + 15 = 21 bytes
    // and each filler row 16. The loop stops at 70005 bytes, past the 65536 of the ASCII sample,
    // with 4374 rows.
    std::string head = "sep=,\ncity,text,more\n";
    while (head.size() < 70000)
      head += "plain,ascii,row\n";
    std::string tail;
    for (int i = 0; i < 40; ++i)
      tail += c.utf8_tail;
    auto path =
        dir.write(std::string(c.name) + ".csv", head + testing::encode_as(tail, c.encoding));
    auto src = testing::open_ok(path);
    ASSERT_TRUE(src);
    EXPECT_EQ(src->source_encoding().kind, SourceEncoding::Kind::Utf8) << c.name;
    Error e = failed_batch(*src);
    ASSERT_TRUE(e.parse.has_value()) << e.message;
    EXPECT_EQ(e.parse->kind, ParseFault::Kind::InvalidUtf8);
    auto reopened = src->reopen_with_detected_encoding(e);
    ASSERT_TRUE(reopened.has_value()) << reopened.error().message;
    ASSERT_TRUE(*reopened) << c.name;
    EXPECT_FALSE(src->reopen_with_detected_encoding(e).value());  // the answer is taken once
    TableSource& fresh = **reopened;
    EXPECT_EQ(fresh.source_encoding().kind, SourceEncoding::Kind::Detected);
    EXPECT_EQ(fresh.source_encoding().label(), c.want_label);
    // The new source honours the "sep=" line too, so the restart does not lose the declared
    // delimiter.
    EXPECT_EQ(fresh.declared_delimiter(), ',');
    auto all = testing::read_all(fresh);
    ASSERT_FALSE(all.error) << all.error->message;
    const auto& last = all.batches.back();
    // The file ends with a whole tail, so the second row from the end is that tail's first line.
    EXPECT_EQ(testing::cell(last, last.height() - 2, 1), c.want_cell) << c.name;
    // Forty tails of two lines give the 80; with the filler that makes 4374 + 80 = 4454 rows, none
    // lost or read twice.
    EXPECT_EQ(all.rows(), (head.size() - 21) / 16 + 80);
  }
}

// A file no bigger than the sample is probed on the spot, with the answer a
// probe thread would give.
TEST(Reopen, ASmallFileIsProbedWithoutAThread) {
  TempDir dir;
  // The sample (64 bytes) is plain ASCII; the legacy bytes follow.
  std::string text =
      "city,text\nZurich," + std::string(60, 'a') + "\xfc" + std::string(20, 'a') + "\n";
  // The literal is split after \xdf because a hex escape takes in every hex digit that follows,
  // and the "e" would become part of it.
  for (int i = 0; i < 20; ++i)
    text +=
        "Z\xfcrich,Gro\xdf"
        "e Stra\xdf"
        "e\n";
  LoadOptions o;
  // The header and "Zurich," take 17 bytes, so the sample ends 47 letters into the run of 60,
  // before the first legacy byte.
  o.first_chunk_bytes = 64;
  auto src = testing::open_ok(dir.write("small.csv", text), o);
  ASSERT_TRUE(src);
  EXPECT_EQ(src->source_encoding().kind, SourceEncoding::Kind::Utf8);
  EXPECT_FALSE(testing::state_of(*src).probe_thread.joinable());
  // The error is built by hand, so no batch has been read when the restart is asked for.
  Error e(ErrorKind::Compute, "invalid utf-8",
          ParseFault{ParseFault::Kind::InvalidUtf8, "", std::nullopt, "", std::nullopt});
  auto reopened = src->reopen_with_detected_encoding(e);
  ASSERT_TRUE(reopened.has_value()) << reopened.error().message;
  ASSERT_TRUE(*reopened);
  EXPECT_EQ((*reopened)->source_encoding().label(), "windows-1252");
}

TEST(Reopen, DoesNotApplyOnceRowsWereReturnedOrForOtherErrors) {
  TempDir dir;
  // The file is long enough for the first batch to succeed and return rows before the legacy line
  // is reached. A restart would then deliver those rows a second time.
  std::string text = "a,b\n";
  while (text.size() < 300000)
    text += "plain,row\n";
  text += testing::encode_as("Zürich,schön\n", "ISO-8859-1");
  text += "after,it\n";
  auto src = testing::open_ok(dir.write("late.csv", text));
  ASSERT_TRUE(src);
  EXPECT_FALSE(src->reopen_with_detected_encoding(Error(ErrorKind::Compute, "other")).value());
  auto first = src->next_batch(false, testing::no_cancel());
  ASSERT_TRUE(first.has_value() && first->has_value());
  Error e = failed_batch(*src);
  ASSERT_TRUE(e.parse.has_value()) << e.message;
  EXPECT_EQ(e.parse->kind, ParseFault::Kind::InvalidUtf8);
  auto reopened = src->reopen_with_detected_encoding(e);
  ASSERT_TRUE(reopened.has_value());
  // Not applicable is a successful result holding no source, distinct from a restart that failed
  // with an error.
  EXPECT_FALSE(*reopened);

  // Ignore reads the rest, the bad bytes as U+FFFD, and loses no row.
  auto all = testing::read_all(*src, /*ignore_errors=*/true);
  ASSERT_FALSE(all.error) << all.error->message;
  const auto& last = all.batches.back();
  // The single byte 0xFC becomes one U+FFFD, which is the three bytes EF BF BD in UTF-8.
  EXPECT_EQ(testing::cell(last, last.height() - 2, 0), "Z\xEF\xBF\xBDrich");
  EXPECT_EQ(testing::cell(last, last.height() - 1, 1), "it");
}

TEST(Reopen, EmptyFileProbeAnswersNoEncoding) {
  TempDir dir;
  auto src = testing::open_ok(dir.write("e.csv", ""));
  ASSERT_TRUE(src);
  Error e(ErrorKind::Compute, "invalid utf-8 somewhere",
          ParseFault{ParseFault::Kind::InvalidUtf8, "", std::nullopt, "", std::nullopt});
  auto reopened = src->reopen_with_detected_encoding(e);
  ASSERT_TRUE(reopened.has_value());
  EXPECT_FALSE(*reopened);
}

// A probe that never answers (a stalled file system) must not hold the load
// worker for good: the wait is bounded and then gives up.
TEST(Reopen, SilentProbeIsNotWaitedForWithoutEnd) {
  // The sender stays alive to the end of the test, so the reader sees an open but silent channel
  // and only the time limit can end its wait.
  auto [probe_tx, probe_rx] = make_unbounded_channel<ProbeAnswer>();
  ReadingState st;
  st.probe_receiver = std::move(probe_rx);
  st.probe_wait = std::chrono::milliseconds(50);
  ChunkReader src(std::move(st));
  Error e(ErrorKind::Compute, "invalid utf-8",
          ParseFault{ParseFault::Kind::InvalidUtf8, "", std::nullopt, "", std::nullopt});
  const auto start = std::chrono::steady_clock::now();
  auto reopened = src.reopen_with_detected_encoding(e);
  ASSERT_TRUE(reopened.has_value());
  EXPECT_FALSE(*reopened);
  // The limit is far above the 50 ms wait, so a slow machine does not fail the test.
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
  EXPECT_TRUE(probe_tx.is_closed());  // the late answer has nowhere to go
}

TEST(Release, RaisesTheProbeCancelFlag) {
  TempDir dir;
  auto src = testing::open_ok(dir.write("p.csv", "a\n1\n"));
  ASSERT_TRUE(src);
  // This copy of the shared pointer keeps the flag alive after the source is destroyed, so it can
  // still be read.
  std::shared_ptr<std::atomic<bool>> cancel = testing::state_of(*src).probe_cancel;
  EXPECT_FALSE(cancel->load());
  src.reset();
  EXPECT_TRUE(cancel->load());
}

}  // namespace
}  // namespace velmora::engine
