/*
 * Checks the worker that reads a table source on its own thread and reports to a tab through a
 * channel. The worker tests start load_worker, drain what it sends, turn each message into a short
 * string and compare the list, order included, with the one expected. Most of the control runs
 * through a script: it tells a fake source what each read gives, keeps a log of the calls, and is
 * looked at once the thread has ended. A fixture then runs the worker over the real source on
 * files it writes, and its last two tests replay the recorded messages through the tab's pump. The
 * message channel is bounded, so a test that stops draining also stops the worker.
 */
#include "engine/load_worker.hpp"

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <future>
#include <thread>

#include <fmt/format.h>
#include <gtest/gtest.h>

#include "compute/width_sampling.hpp"
#include "engine/fake_table_source.hpp"
#include "engine/load_error_info.hpp"
#include "engine/open_table_source.hpp"
#include "engine/pump_harness.hpp"
#include "engine/source_test_files.hpp"

namespace velmora::engine {
namespace {

using namespace std::chrono_literals;
using testing::batch;
using testing::error;
using testing::FakeScript;
using testing::FakeTableSource;
using testing::int_table;

// There is no default label, so a compiler that warns about unhandled enumerators points here when
// a kind is added. The "?" is reached only by a value outside the listed kinds.
std::string encoding_name(const SourceEncoding& e) {
  switch (e.kind) {
    case SourceEncoding::Kind::Utf8:
      return "UTF-8";
    case SourceEncoding::Kind::Utf8Bom:
      return "UTF-8 BOM";
    case SourceEncoding::Kind::Utf16Le:
      return "UTF-16 LE";
    case SourceEncoding::Kind::Utf16Be:
      return "UTF-16 BE";
    case SourceEncoding::Kind::Detected:
      return e.detected;
  }
  return "?";
}

// Gives the one-line form in which the expected lists are written; a table of 3 rows and 2 columns
// becomes "Chunk:3x2". std::visit needs an overload for each alternative, so a new message type
// does not compile here until it gets its own line.
std::string describe(const LoadMsg& m) {
  struct V {
    std::string operator()(const load_msg::ColumnNames& x) const {
      return "ColumnNames:" + fmt::format("{}", fmt::join(x.names, ","));
    }
    std::string operator()(const load_msg::Chunk& x) const {
      return fmt::format("Chunk:{}x{}", x.table.height(), x.table.width());
    }
    std::string operator()(const load_msg::ParseError& x) const {
      // A missing value or column prints as "-", so "value=- column=-" in an expected list asserts
      // that the dialog would have neither to show.
      return fmt::format("ParseError:{} value={} column={}", x.info.message,
                         x.info.value.value_or("-"), x.info.column.value_or("-"));
    }
    std::string operator()(const load_msg::End&) const { return "End"; }
    std::string operator()(const load_msg::Failed& x) const { return "Failed:" + x.text; }
    std::string operator()(const load_msg::DeclaredDelimiter& x) const {
      // The literal has to become a std::string first: adding a char to a const char* would move
      // the pointer instead of appending.
      return std::string("DeclaredDelimiter:") + x.delimiter;
    }
    std::string operator()(const load_msg::Encoding& x) const {
      return "Encoding:" + encoding_name(x.encoding);
    }
    std::string operator()(const load_msg::Delimiter& x) const {
      return std::string("Delimiter:") + x.delimiter;
    }
    std::string operator()(const load_msg::ColumnAsText& x) const {
      // The position counts from 0 and follows an "@", as in "ColumnAsText:price@1" for the second
      // column. It is what tells two columns of the same name apart.
      return "ColumnAsText:" + x.name + (x.index ? fmt::format("@{}", *x.index) : "");
    }
    std::string operator()(const load_msg::ExtraColumns& x) const {
      return "ExtraColumns:" + fmt::format("{}", fmt::join(x.ragged.names, ","));
    }
  };
  return std::visit(V{}, m);
}

// Ignores path and options and hands the same script to each source it makes. The test keeps its
// own shared_ptr to the script, so calls and released can still be read after the worker has
// destroyed the source.
SourceFactory fake_factory(std::shared_ptr<FakeScript> script) {
  return [script](const std::string&, const LoadOptions&) -> Result<std::unique_ptr<TableSource>> {
    return std::unique_ptr<TableSource>(std::make_unique<FakeTableSource>(script));
  };
}

// A worker on its own thread; `finished` turns ready when the body returned.
struct Started {
  // Has to be joined or detached before a Started is destroyed, because destroying a joinable
  // std::thread ends the program. join_within does one or the other.
  std::thread thread;
  std::future<void> finished;
  Receiver<LoadMsg> messages;
  // Closing this end counts as an answer too: a worker waiting for a decision then ends without a
  // further message.
  Sender<ParseDecision> decisions;
  CancelFlag cancel;
  // Shared with the worker, which raises it when a read throws. It has to be up by the time
  // messages reports Closed.
  std::shared_ptr<std::atomic<bool>> panicked;

  // Joins when the thread ended within `limit`; a hung worker is detached so
  // the test binary can still report.
  bool join_within(std::chrono::milliseconds limit) {
    // std::thread has no timed join, so the wait is done on the future, which is set as the last
    // step of the thread's body.
    if (finished.wait_for(limit) != std::future_status::ready) {
      // The thread's lambda owns its inputs and its promise, so a detached worker does not reach
      // back into this object after it is gone.
      thread.detach();
      return false;
    }
    thread.join();
    return true;
  }
};

// Wires two channels in opposite directions: the worker gets the sending end for messages and the
// receiving end for decisions, and the caller gets the other two. cancel and panicked are shared
// pointers held by both sides. Messages are limited to kLoadChannelCapacity, decisions are not
// limited.
Started start(SourceFactory open, std::string path = "/data/x.csv", LoadOptions options = {}) {
  Started s;
  auto [tx, rx] = make_channel<LoadMsg>(kLoadChannelCapacity);
  auto [dtx, drx] = make_unbounded_channel<ParseDecision>();
  s.messages = std::move(rx);
  s.decisions = std::move(dtx);
  s.cancel = std::make_shared<std::atomic<bool>>(false);
  s.panicked = std::make_shared<std::atomic<bool>>(false);
  LoadWorkerInputs in{std::move(tx),   std::move(drx), std::move(path), std::move(options),
                      RepaintHandle{}, s.cancel,       std::move(open), s.panicked};
  std::promise<void> done;
  // The future must be taken before the promise moves into the lambda below; afterwards done is
  // empty.
  s.finished = done.get_future();
  // mutable is needed because the body moves out of in and sets the promise, and a const closure
  // would allow neither.
  s.thread = std::thread([in = std::move(in), done = std::move(done)]() mutable {
    load_worker(std::move(in));
    done.set_value();
  });
  return s;
}

struct LoadRun {
  // Parallel to raw: messages[i] is describe(raw[i]).
  std::vector<std::string> messages;
  std::vector<LoadMsg> raw;
  // Stays false when the thread had to be detached. A detached worker may still be using the
  // script, so callers check this before they look at one.
  bool ended = false;
};

// Drains every message; a ParseError is answered with the next scripted
// decision, or by closing the decision channel when none is left.
LoadRun run_load(SourceFactory open, std::vector<ParseDecision> decisions,
                 std::string path = "/data/x.csv", LoadOptions options = {}) {
  Started s = start(std::move(open), std::move(path), std::move(options));
  LoadRun run;
  // Bounds the whole drain, including a worker that keeps sending without end. The 100 ms waits
  // below bring the loop back to this check, and with the 5 s join at the end a hung worker costs
  // about 15 s.
  auto deadline = std::chrono::steady_clock::now() + 10s;
  std::size_t next_decision = 0;
  while (std::chrono::steady_clock::now() < deadline) {
    TryRecv<LoadMsg> got = s.messages.recv_for(100ms);
    // Closed is the normal way out: the worker has dropped its sender and what was queued has been
    // taken. Empty only means that this wait ran out.
    if (got.status == RecvStatus::Closed) break;
    if (got.status == RecvStatus::Empty) continue;
    run.messages.push_back(describe(*got.value));
    // A copy of the message itself, kept so that a test can inspect the tables or send the whole
    // load through the pump later.
    run.raw.push_back(*got.value);
    if (std::holds_alternative<load_msg::ParseError>(*got.value)) {
      // Decisions are used up in order. With {Retry}, the first ParseError is answered with Retry
      // and a second one would close the channel.
      if (next_decision < decisions.size()) {
        s.decisions.try_send(decisions[next_decision++]);
      } else {
        s.decisions.close();
      }
    }
  }
  run.ended = s.join_within(5s);
  return run;
}

// Collects the ignore flag of the reads the script logged, one character each. "next_batch(" is 11
// characters long, so c[11] is the first character of the argument; two reads without ignore and
// one with it give "001".
std::string batch_flags(const FakeScript& script) {
  std::string flags;
  for (const std::string& c : script.calls) {
    if (c.rfind("next_batch(", 0) == 0) flags += c[11];
  }
  return flags;
}

// Compares the whole logged text, argument included: "force_text_column_at(1)" does not match a
// call for column 0.
bool called(const FakeScript& script, const std::string& call) {
  return std::find(script.calls.begin(), script.calls.end(), call) != script.calls.end();
}

// Has no ParseFault attached, so the worker has no value, column or wide row to work on. It goes
// to the user, or fails the load once Ignore is on.
const Error kUnrepairable(ErrorKind::Compute, "record longer than 268435456 bytes");

// One scripted load. A read takes the next step of the script, and a read past the last step
// reports the end, so a load that reaches End has one flag more than it has steps.
struct SequenceCase {
  // Becomes part of the test's name, so it must be unique in the table and hold only letters,
  // digits and underscores, as GoogleTest demands.
  const char* name;
  std::function<void(FakeScript&)> setup;
  // Answers for the ParseErrors of the run, in order. An empty list means that the first
  // ParseError finds the decision channel closed.
  std::vector<ParseDecision> decisions;
  // The complete list: a missing, extra or swapped message fails the case.
  std::vector<std::string> expected;
  std::string flags;           // ignore flag of every next_batch call, in order; "" = unchecked
  std::string must_call = {};  // a repair call the worker had to make
};

// "price" sits at index 1, which is where the "@1" in the expected lists comes from.
const std::vector<std::string> kNames{"a", "price"};

// Types all the columns as Int64, for the cases where a value fails to fit and the worker has to
// find a numeric column to turn into text.
frame::Schema int_schema(const std::vector<std::string>& names) {
  frame::Schema s;
  for (const std::string& n : names)
    s.push_back({n, frame::DataType::Int64});
  return s;
}

// Common order in these cases: Encoding goes out before the first read, while Delimiter and
// ColumnNames wait for the first batch that succeeds, since a reopen or an added column may still
// change them. A case whose first read fails therefore shows the repair or the dialog ahead of the
// names. Only the sep= line on its own gives a Delimiter without a batch.
const SequenceCase kSequences[] = {
    {"EmptyFile", [](FakeScript&) {}, {}, {"Encoding:UTF-8", "End"}, "0"},
    {"SepDirective",
     [](FakeScript& s) {
       // declared is what the sep= line states and delimiter is what the source splits by. Each
       // has its own message, even when both are the same character.
       s.declared = ';';
       s.delimiter = ';';
       s.steps.push_back(batch(int_table(kNames, 3)));
     },
     {},
     {"Encoding:UTF-8", "DeclaredDelimiter:;", "Delimiter:;", "ColumnNames:a,price", "Chunk:3x2",
      "End"},
     "00"},
    // No batch tells the delimiter of a file that holds only its sep= line.
    {"SepDirectiveOnly",
     [](FakeScript& s) {
       s.declared = '|';
       s.delimiter = '|';
     },
     {},
     {"Encoding:UTF-8", "DeclaredDelimiter:|", "Delimiter:|", "End"},
     "0"},
    {"OneBatch",
     [](FakeScript& s) { s.steps.push_back(batch(int_table(kNames, 3))); },
     {},
     {"Encoding:UTF-8", "Delimiter:,", "ColumnNames:a,price", "Chunk:3x2", "End"},
     "00"},
    {"FirstBatchTextColumnsThenMoreBatches",
     [](FakeScript& s) {
       // The second argument lists columns that the batch itself read as text. The worker finds
       // "price" at index 1 and announces it ahead of the names; the later batches send nothing
       // but their Chunk.
       s.steps.push_back(batch(int_table(kNames, 3), {"price"}));
       s.steps.push_back(batch(int_table(kNames, 2)));
       s.steps.push_back(batch(int_table(kNames, 1)));
     },
     {},
     {"Encoding:UTF-8", "Delimiter:,", "ColumnAsText:price@1", "ColumnNames:a,price", "Chunk:3x2",
      "Chunk:2x2", "Chunk:1x2", "End"},
     "0000"},
    {"EncodingReopenReadsAgainFromTheStart",
     [](FakeScript& s) {
       // The very first read fails, so nothing about columns has gone to the tab and a reopen is
       // still allowed.
       s.steps.push_back(error(testing::utf8_error()));
       // The new source logs into a script of its own. The case's flags look at the first script
       // only, hence "0" although the second source is read as well.
       auto second = std::make_shared<FakeScript>();
       second->encoding = {SourceEncoding::Kind::Detected, "windows-1252"};
       second->steps.push_back(batch(int_table(kNames, 3)));
       s.reopen = [second](const Error& e) -> Result<std::unique_ptr<TableSource>> {
         EXPECT_EQ(e.parse->kind, ParseFault::Kind::InvalidUtf8);
         return std::unique_ptr<TableSource>(std::make_unique<FakeTableSource>(second));
       };
     },
     {},
     {"Encoding:UTF-8", "Encoding:windows-1252", "Delimiter:,", "ColumnNames:a,price", "Chunk:3x2",
      "End"},
     "0"},
    // A reopened source starts over knowing nothing of the columns the tab
    // was already told about (here a header-only first batch and an added
    // column): the bad bytes go to the dialog instead.
    {"NoReopenOnceTheTabKnowsTheColumns",
     [](FakeScript& s) {
       s.steps.push_back(batch(int_table(kNames, 0)));
       s.steps.push_back(error(testing::utf8_error()));
       s.reopen = [](const Error&) -> Result<std::unique_ptr<TableSource>> {
         ADD_FAILURE() << "reopened after the columns were sent";
         return std::unique_ptr<TableSource>();
       };
     },
     {ParseDecision::Cancel},
     {"Encoding:UTF-8", "Delimiter:,", "ColumnNames:a,price", "Chunk:0x2",
      "ParseError:invalid utf-8 sequence at byte 12 value=- column=-"},
     "00"},
    {"ReopenErrorFails",
     [](FakeScript& s) {
       // The error from reopening takes the place of the UTF-8 error: the load ends with its text
       // and no dialog comes up.
       s.steps.push_back(error(testing::utf8_error()));
       s.reopen = [](const Error&) -> Result<std::unique_ptr<TableSource>> {
         return fail(ErrorKind::Io, "cannot open /data/x.csv");
       };
     },
     {},
     {"Encoding:UTF-8", "Failed:cannot open /data/x.csv"},
     "0"},
    {"TextInNumericColumnIsReadAsText",
     [](FakeScript& s) {
       s.schema = int_schema(kNames);
       s.steps.push_back(batch(int_table(kNames, 3)));
       // Traced: read 1 gives the batch, read 2 fails on column 1, the worker forces that column
       // to text and announces it, read 3 gives the batch, read 4 finds the end. That makes the
       // four flags "0000", all without ignore.
       s.steps.push_back(error(testing::unfit_error("n/a", 1, "price")));
       s.steps.push_back(batch(int_table(kNames, 2)));
     },
     {},
     {"Encoding:UTF-8", "Delimiter:,", "ColumnNames:a,price", "Chunk:3x2", "ColumnAsText:price@1",
      "Chunk:2x2", "End"},
     "0000",
     "force_text_column_at(1)"},
    // A decimal after integers is repaired too, not put to the user.
    {"DecimalInIntegerColumnIsReadAsText",
     [](FakeScript& s) {
       s.schema = int_schema(kNames);
       s.steps.push_back(batch(int_table(kNames, 3)));
       s.steps.push_back(error(testing::unfit_error("10.5", 1, "price")));
       s.steps.push_back(batch(int_table(kNames, 2)));
     },
     {},
     {"Encoding:UTF-8", "Delimiter:,", "ColumnNames:a,price", "Chunk:3x2", "ColumnAsText:price@1",
      "Chunk:2x2", "End"},
     "0000",
     "force_text_column_at(1)"},
    // With two columns named x, the one the fault points at is converted.
    {"DuplicateNameForcedByPosition",
     [](FakeScript& s) {
       s.schema = int_schema({"x", "x"});
       s.steps.push_back(batch(int_table({"x", "x"}, 3)));
       // The name "x" matches both columns; only the index 1 in the fault picks the second, and
       // must_call checks that the worker forced by position.
       s.steps.push_back(error(testing::unfit_error("n/a", 1, "x")));
       s.steps.push_back(batch(int_table({"x", "x"}, 2)));
     },
     {},
     {"Encoding:UTF-8", "Delimiter:,", "ColumnNames:x,x", "Chunk:3x2", "ColumnAsText:x@1",
      "Chunk:2x2", "End"},
     "0000",
     "force_text_column_at(1)"},
    // An error that carries only text is never read for a column to force:
    // the user decides, and the dialog shows no value or column cut from it.
    {"TextOnlyErrorAsksTheUser",
     [](FakeScript& s) {
       // The schema does hold an integer column "price", the very name in the text below, so the
       // missing fault is all that keeps the worker from forcing it.
       s.schema = int_schema(kNames);
       s.steps.push_back(
           error(Error(ErrorKind::Compute, "could not parse `n/a` as Int64 in column 'price'")));
       s.steps.push_back(batch(int_table(kNames, 2)));
     },
     {ParseDecision::Cancel},
     {"Encoding:UTF-8",
      "ParseError:could not parse `n/a` as Int64 in column 'price' value=- column=-"},
     "0"},
    {"ValueWithoutColumnAsksTheUser",
     [](FakeScript& s) {
       s.schema = int_schema(kNames);
       s.steps.push_back(batch(int_table(kNames, 3)));
       // The fault has a value but does not say which column it came from. The worker has nothing
       // to force, yet the dialog can still show the value.
       s.steps.push_back(error(
           Error(ErrorKind::Compute, "could not parse `n/a` in this batch",
                 ParseFault{ParseFault::Kind::UnfitValue, "n/a", std::nullopt, "", std::nullopt})));
     },
     {ParseDecision::Cancel},
     {"Encoding:UTF-8", "Delimiter:,", "ColumnNames:a,price", "Chunk:3x2",
      "ParseError:could not parse `n/a` in this batch value=n/a column=-"},
     "00"},
    // Forcing the same column again would change nothing: the user decides.
    {"SameColumnFailingAgainAsksTheUser",
     [](FakeScript& s) {
       s.schema = int_schema(kNames);
       // The first failure is answered by forcing column 1 and reading again. The second names the
       // column that was just forced, so another round could go on without end; the dialog stops
       // it after two reads.
       s.steps.push_back(error(testing::unfit_error("n/a", 1, "price")));
       s.steps.push_back(error(testing::unfit_error("n/a", 1, "price")));
     },
     {ParseDecision::Cancel},
     {"Encoding:UTF-8", "ColumnAsText:price@1",
      "ParseError:could not parse `n/a` as Int64 in column 'price' value=n/a column=price"},
     "00"},
    {"WideRowsAddColumns",
     [](FakeScript& s) {
       // The wide row turns up in the first read, so ExtraColumns comes before ColumnNames and the
       // names already include "Column 3".
       s.steps.push_back(error(testing::ragged_error()));
       s.steps.push_back(batch(int_table({"a", "price", "Column 3"}, 3)));
       s.ragged = [](const Error& e) -> std::optional<RaggedRows> {
         // Answers only a too-many-fields fault; nullopt says that there is nothing to recover and
         // leaves the error to the worker's other ways of handling it.
         if (!e.parse || e.parse->kind != ParseFault::Kind::TooManyFields) return std::nullopt;
         return RaggedRows{{"Column 3"}, {2}};
       };
     },
     {},
     {"Encoding:UTF-8", "ExtraColumns:Column 3", "Delimiter:,", "ColumnNames:a,price,Column 3",
      "Chunk:3x3", "End"},
     "000"},
    {"RetryReadsTheBatchAgain",
     [](FakeScript& s) {
       s.steps.push_back(batch(int_table(kNames, 3)));
       // Retry only asks for another read and leaves the ignore flag as it was, so the reads on
       // both sides of the dialog are logged as 0.
       s.steps.push_back(error(kUnrepairable));
       s.steps.push_back(batch(int_table(kNames, 2)));
     },
     {ParseDecision::Retry},
     {"Encoding:UTF-8", "Delimiter:,", "ColumnNames:a,price", "Chunk:3x2",
      "ParseError:record longer than 268435456 bytes value=- column=-", "Chunk:2x2", "End"},
     "0000"},
    // Ignore stays on for later batches; an error no repair covers then fails the load.
    {"IgnoreStaysOnThenFails",
     [](FakeScript& s) {
       s.steps.push_back(batch(int_table(kNames, 3)));
       // The first two reads run with 0; Ignore, given for this error, turns the next two into 1.
       // The second kUnrepairable therefore ends in Failed instead of a second dialog.
       s.steps.push_back(error(kUnrepairable));
       s.steps.push_back(batch(int_table(kNames, 2)));
       s.steps.push_back(error(kUnrepairable));
     },
     {ParseDecision::Ignore},
     {"Encoding:UTF-8", "Delimiter:,", "ColumnNames:a,price", "Chunk:3x2",
      "ParseError:record longer than 268435456 bytes value=- column=-", "Chunk:2x2",
      "Failed:record longer than 268435456 bytes"},
     "0011"},
    // After Ignore, wide rows are still repaired instead of ending the load.
    {"RaggedRepairAfterIgnore",
     [](FakeScript& s) {
       s.steps.push_back(batch(int_table(kNames, 3)));
       s.steps.push_back(error(kUnrepairable));
       s.steps.push_back(batch(int_table(kNames, 2)));
       // Read 4 of 6, already with the ignore flag on. The columns are added and the batch is read
       // again with the flag still 1, which gives "001111".
       s.steps.push_back(error(testing::ragged_error()));
       s.steps.push_back(batch(int_table({"a", "price", "Column 3"}, 1)));
       s.ragged = [](const Error& e) -> std::optional<RaggedRows> {
         if (!e.parse || e.parse->kind != ParseFault::Kind::TooManyFields) return std::nullopt;
         return RaggedRows{{"Column 3"}, {7}};
       };
     },
     {ParseDecision::Ignore},
     {"Encoding:UTF-8", "Delimiter:,", "ColumnNames:a,price", "Chunk:3x2",
      "ParseError:record longer than 268435456 bytes value=- column=-", "Chunk:2x2",
      "ExtraColumns:Column 3", "Chunk:1x3", "End"},
     "001111"},
    {"CancelDecisionEndsSilently",
     [](FakeScript& s) {
       s.steps.push_back(batch(int_table(kNames, 3)));
       s.steps.push_back(error(kUnrepairable));
       // Must stay unread: the "00" shows that no third read follows the Cancel, and the list has
       // neither End nor Failed.
       s.steps.push_back(batch(int_table(kNames, 2)));
     },
     {ParseDecision::Cancel},
     {"Encoding:UTF-8", "Delimiter:,", "ColumnNames:a,price", "Chunk:3x2",
      "ParseError:record longer than 268435456 bytes value=- column=-"},
     "00"},
    {"ClosedDecisionChannelEndsSilently",
     [](FakeScript& s) {
       // With no decisions scripted, run_load closes the channel at this ParseError. The worker
       // takes that like Cancel: it stops after one read and sends nothing more.
       s.steps.push_back(
           error(Error(ErrorKind::SchemaMismatch, "batch does not match the schema")));
       s.steps.push_back(batch(int_table(kNames, 2)));
     },
     {},
     {"Encoding:UTF-8", "ParseError:batch does not match the schema value=- column=-"},
     "0"},
    {"ReadErrorFails",
     [](FakeScript& s) {
       s.steps.push_back(batch(int_table(kNames, 3)));
       // An Io error goes straight to Failed with ignore off, where the Compute and SchemaMismatch
       // errors that no repair covers are put to the user.
       s.steps.push_back(error(Error(ErrorKind::Io, "read failed: Input/output error")));
     },
     {},
     {"Encoding:UTF-8", "Delimiter:,", "ColumnNames:a,price", "Chunk:3x2",
      "Failed:read failed: Input/output error"},
     "00"},
    {"CancelSeenAfterNextBatchDropsTheBatch",
     [](FakeScript& s) {
       s.steps.push_back(batch(int_table(kNames, 3)));
       // Raises the cancel flag during the read, which still returns its batch. The worker has to
       // look at the flag again after next_batch; otherwise Delimiter, ColumnNames and Chunk would
       // follow.
       s.steps.back().set_cancel = true;
       s.steps.push_back(batch(int_table(kNames, 2)));
     },
     {},
     {"Encoding:UTF-8"},
     "0"},
};

// GoogleTest finds this by argument-dependent lookup. Without it, a failing case would print the
// raw bytes of the struct as its parameter.
void PrintTo(const SequenceCase& c, std::ostream* os) {
  *os << c.name;
}

class LoadSequence : public ::testing::TestWithParam<SequenceCase> {};

// Runs one row of kSequences on a script of its own. The setup is called here, not when the table
// is built, so no state passes from one case to the next.
TEST_P(LoadSequence, SendsExactlyTheseMessages) {
  const SequenceCase& c = GetParam();
  auto script = std::make_shared<FakeScript>();
  c.setup(*script);
  LoadRun run = run_load(fake_factory(script), c.decisions);
  // Has to stop the test on failure: the checks below read the script without a lock, which is
  // only sound after the worker thread has been joined.
  ASSERT_TRUE(run.ended) << "the worker did not end";
  EXPECT_EQ(run.messages, c.expected);
  if (!c.flags.empty()) {
    EXPECT_EQ(batch_flags(*script), c.flags);
  }
  if (!c.must_call.empty()) {
    EXPECT_TRUE(called(*script, c.must_call)) << c.must_call;
  }
  // The thread has ended, so the source it owned must be gone as well.
  EXPECT_TRUE(script->released);
}

INSTANTIATE_TEST_SUITE_P(Scripts, LoadSequence, ::testing::ValuesIn(kSequences),
                         [](const auto& p) { return std::string(p.param.name); });

// Without a source there is no encoding to report, so Failed is the first and only message.
TEST(LoadWorker, OpenFailureIsReportedAsFailed) {
  LoadRun run = run_load(
      [](const std::string&, const LoadOptions&) -> Result<std::unique_ptr<TableSource>> {
        return fail(ErrorKind::Compute, "unsupported file format: .xyz");
      },
      {});
  ASSERT_TRUE(run.ended);
  EXPECT_EQ(run.messages, std::vector<std::string>{"Failed:unsupported file format: .xyz"});
}

// The second script looks at the first one's released flag from inside its own read, which is the
// moment that counts: checked after the run, both sources would be gone in either order.
TEST(LoadWorker, ReopenReleasesTheOldSourceBeforeReadingTheNew) {
  auto first = std::make_shared<FakeScript>();
  auto second = std::make_shared<FakeScript>();
  first->steps.push_back(error(testing::utf8_error()));
  bool old_released_at_read = false;
  second->steps.push_back(batch(int_table(kNames, 1)));
  // Runs on the worker thread and writes to a local of this test. That holds because run_load
  // joins the thread before the local is read or goes out of scope.
  second->steps.back().on_read = [&old_released_at_read, first] {
    old_released_at_read = first->released;
  };
  first->reopen = [second](const Error&) -> Result<std::unique_ptr<TableSource>> {
    return std::unique_ptr<TableSource>(std::make_unique<FakeTableSource>(second));
  };
  LoadRun run = run_load(fake_factory(first), {});
  ASSERT_TRUE(run.ended);
  EXPECT_TRUE(old_released_at_read);
  EXPECT_EQ(batch_flags(*second), "00");
}

// Lets the worker block on a full channel and shows that the cancel flag alone frees it. The
// thread is joined before anything is drained, so room in the channel cannot be what let it go on.
TEST(LoadWorker, CancelWhileTheChannelIsFullEndsTheThread) {
  auto script = std::make_shared<FakeScript>();
  // Far more batches than will be read, so the worker cannot reach the end by itself.
  for (int i = 0; i < 100; ++i)
    script->steps.push_back(batch(int_table(kNames, 1)));
  Started s = start(fake_factory(script));
  // Encoding, Delimiter, ColumnNames and the first Chunk fill the channel; the
  // second batch's Chunk cannot go in while nobody drains.
  while (script->batch_calls.load() < 2)
    std::this_thread::sleep_for(1ms);
  // The counter says that the second read was asked for, not that its Chunk has reached the full
  // channel. The pause gives the worker time to get there.
  std::this_thread::sleep_for(20ms);
  s.cancel->store(true);
  ASSERT_TRUE(s.join_within(2s));
  std::vector<std::string> got;
  for (;;) {
    TryRecv<LoadMsg> m = s.messages.try_recv();
    if (m.status != RecvStatus::Value) {
      // Messages queued before the thread ended can still be received; Closed follows once they
      // are taken.
      EXPECT_EQ(m.status, RecvStatus::Closed);
      break;
    }
    got.push_back(describe(*m.value));
  }
  EXPECT_EQ(got, (std::vector<std::string>{"Encoding:UTF-8", "Delimiter:,", "ColumnNames:a,price",
                                           "Chunk:1x2"}));
  // The Chunk of the second batch was dropped and no third batch was asked for.
  EXPECT_EQ(script->batch_calls.load(), 2);
}

// Waiting for a decision must not outlive the tab, whether it raised the
// cancel flag without sending Cancel or stopped listening altogether.
TEST(LoadWorker, DecisionWaitEndsOnCancelOrWhenTheTabIsGone) {
  for (bool drop_receiver : {false, true}) {
    SCOPED_TRACE(drop_receiver ? "receiver dropped" : "cancel raised");
    auto script = std::make_shared<FakeScript>();
    script->steps.push_back(error(kUnrepairable));
    Started s = start(fake_factory(script));
    bool asked = false;
    // At most 100 waits of 100 ms, so about 10 s for the ParseError to arrive. The Encoding
    // message comes first and leaves asked false.
    for (int i = 0; i < 100 && !asked; ++i) {
      TryRecv<LoadMsg> m = s.messages.recv_for(100ms);
      if (m.status == RecvStatus::Value) {
        asked = std::holds_alternative<load_msg::ParseError>(*m.value);
      }
    }
    ASSERT_TRUE(asked);
    if (drop_receiver) {
      // Neither the cancel flag nor the decision channel changes here, so the worker can only
      // learn of it from the closed message channel while it waits.
      s.messages.close();
    } else {
      s.cancel->store(true);
    }
    EXPECT_TRUE(s.join_within(2s));
    EXPECT_TRUE(script->released);
  }
}

// A read that throws must not escape the thread. The worker raises panicked and then lets the
// channel close, so a reader that sees Closed can tell at once a broken load from one that ended
// quietly.
TEST(LoadWorker, BrokenInvariantRaisesPanickedBeforeTheChannelCloses) {
  auto script = std::make_shared<FakeScript>();
  script->steps.push_back(batch(int_table(kNames, 1)));
  script->steps.back().throws = true;
  Started s = start(fake_factory(script));
  std::vector<std::string> got;
  for (;;) {
    TryRecv<LoadMsg> m = s.messages.recv_for(5s);
    if (m.status != RecvStatus::Value) {
      // Also fails on Empty, which would mean that the worker sent nothing for 5 s and did not
      // close the channel either.
      ASSERT_EQ(m.status, RecvStatus::Closed);
      break;
    }
    got.push_back(describe(*m.value));
  }
  // Read before the join on purpose of order: after a join the flag would be up even if the worker
  // had raised it later than the close.
  EXPECT_TRUE(s.panicked->load());
  EXPECT_EQ(got, std::vector<std::string>{"Encoding:UTF-8"});
  EXPECT_TRUE(s.join_within(2s));
  EXPECT_TRUE(script->released);
}

// Takes send_load_msg through its outcomes on a channel of two places. End and Delimiter fill it,
// the next message is dropped because cancel is set, one more waits for room, and the last finds
// the receiver closed.
TEST(SendLoadMsg, DeliversDropsAndWaits) {
  auto cancel = std::make_shared<std::atomic<bool>>(false);
  auto [tx, rx] = make_channel<LoadMsg>(2);
  EXPECT_TRUE(send_load_msg(tx, load_msg::End{}, cancel));
  cancel->store(true);
  // Room left: sent although cancel is set.
  EXPECT_TRUE(send_load_msg(tx, load_msg::Delimiter{';'}, cancel));
  // Full and cancelled: dropped.
  EXPECT_FALSE(send_load_msg(tx, load_msg::Failed{"x"}, cancel));
  // Lowered again, or the next send would be dropped at the full channel just like the one before.
  cancel->store(false);

  // Full without cancel: waits until the receiver makes room.
  std::thread drain([&receiver = rx] {
    // The delay makes it likely that the send below has already found the channel full and is
    // waiting.
    std::this_thread::sleep_for(30ms);
    // Takes End, the oldest message. That leaves Delimiter in front and one free place for "late",
    // the order checked below.
    receiver.try_recv();
  });
  EXPECT_TRUE(send_load_msg(tx, load_msg::Failed{"late"}, cancel));
  drain.join();
  std::vector<std::string> rest;
  while (auto m = rx.try_recv().value)
    rest.push_back(describe(*m));
  EXPECT_EQ(rest, (std::vector<std::string>{"Delimiter:;", "Failed:late"}));

  // The channel has room now and cancel is down, so the closed receiver is the only reason left
  // for the send to return false.
  rx.close();
  EXPECT_FALSE(send_load_msg(tx, load_msg::End{}, cancel));
}

// The message is the text up to the first blank line with the blanks around it trimmed, while text
// keeps the error whole. Here the cut falls before "row 5", and the two leading blanks and the
// trailing one go.
TEST(ParseErrorInfoTest, MessageIsTheTrimmedHeadAndValueColumnComeFromTheFault) {
  ParseErrorInfo plain = parse_error_info(
      Error(ErrorKind::Compute, "  could not parse `x` as Int64 in column 'c' \n\nrow 5: x,1\n"));
  EXPECT_EQ(plain.message, "could not parse `x` as Int64 in column 'c'");
  EXPECT_EQ(plain.value, std::nullopt) << "the text alone is never searched";
  EXPECT_EQ(plain.column, std::nullopt);
  EXPECT_EQ(plain.text, "  could not parse `x` as Int64 in column 'c' \n\nrow 5: x,1\n");

  // With no blank line the whole text is the head. Only its ends are trimmed: the tab and the last
  // blank go, the line break inside stays.
  ParseErrorInfo whole = parse_error_info(Error(ErrorKind::Compute, "\tno blank line\nhere "));
  EXPECT_EQ(whole.message, "no blank line\nhere");
  EXPECT_EQ(whole.value, std::nullopt);
  EXPECT_EQ(whole.column, std::nullopt);

  // Quote and backtick inside the names cannot misplace the cut.
  ParseErrorInfo quoted = parse_error_info(testing::unfit_error("it`s", 2, "O'Brien"));
  EXPECT_EQ(quoted.value, "it`s");
  EXPECT_EQ(quoted.column, "O'Brien");

  // A too-many-fields text never shows as a value that does not fit.
  Error wide(ErrorKind::Compute, "found more fields than defined near `a`,'b'",
             ParseFault{ParseFault::Kind::TooManyFields, "", std::nullopt, "", 1});
  // The text has a backtick-quoted part that looks like a value, and a fault is present, but its
  // kind is not UnfitValue, so value and column stay empty.
  ParseErrorInfo ragged = parse_error_info(wide);
  EXPECT_EQ(ragged.value, std::nullopt);
  EXPECT_EQ(ragged.column, std::nullopt);
}

// The worker over the real table source, on small files with small batches
// so that the trouble shows in a later batch. Runs of Chunk messages are
// folded into one "Chunk+" entry: how the source cuts batches is its own
// business.
class LoadWorkerOnFiles : public ::testing::Test {
 protected:
  // A directory of this process's own: ctest runs the cases of this
  // fixture side by side, and a shared one let one case's clean-up delete
  // the file another was reading.
  std::string write(const std::string& name, const std::string& bytes) {
    return dir_.write(name, bytes).string();
  }

  // id,val,name rows 0..n-1 with `odd` placed as row `at`'s line.
  static std::string numbered(std::size_t n, std::size_t at, const std::string& odd) {
    // Row i stands on line i + 2 of the file, below the header, and is data row i + 1. A plain row
    // 4 reads "4,12,n4".
    std::string out = "id,val,name\n";
    for (std::size_t i = 0; i < n; ++i) {
      // The odd line replaces a row and does not add one, so the file has n rows either way.
      out += i == at ? odd : fmt::format("{},{},n{}", i, i * 3, i);
      out += '\n';
    }
    return out;
  }

  LoadRun load(const std::string& path) {
    // Small enough to put row 2000 of numbered() in a later batch: rows 1000 to 1999 alone take 16
    // bytes each, far beyond the first 4096. No decision is scripted, so a dialog nobody expected
    // would show as a list without End.
    LoadOptions small;
    small.first_chunk_bytes = 4096;
    small.chunk_bytes = 16384;
    return run_load({}, {}, path, small);
  }

  // "Chunk:250x3", "Chunk:900x3", "End" becomes "Chunk+", "End". Chunks with another message
  // between them stay two entries, so the folded list still shows on which side of a repair
  // batches arrived.
  static std::vector<std::string> folded(const LoadRun& run) {
    std::vector<std::string> out;
    for (const std::string& m : run.messages) {
      bool chunk = m.rfind("Chunk:", 0) == 0;
      if (chunk && !out.empty() && out.back() == "Chunk+") continue;
      out.push_back(chunk ? "Chunk+" : m);
    }
    return out;
  }

  // Counts over the tables themselves, so a batch lost or read twice changes the sum even though
  // folded() hides it.
  static std::size_t rows(const LoadRun& run) {
    std::size_t n = 0;
    for (const LoadMsg& m : run.raw) {
      if (auto* c = std::get_if<load_msg::Chunk>(&m)) n += c->table.height();
    }
    return n;
  }

  // Null when the run sent no chunk. The pointer leads into run.raw, so it holds only while the
  // run lives and its messages have not been moved out.
  static const frame::Table* last_chunk(const LoadRun& run) {
    const frame::Table* t = nullptr;
    for (const LoadMsg& m : run.raw) {
      if (auto* c = std::get_if<load_msg::Chunk>(&m)) t = &c->table;
    }
    return t;
  }

  testing::TempDir dir_;
};

// A later value that does not fit the integer column: the column turns to
// text without a dialog, and no row is lost or read twice.
TEST_F(LoadWorkerOnFiles, UnfitValueInALaterBatchTurnsTheColumnToText) {
  // A decimal, a text and an integer too large for 64 bits: all three fail to fit Int64 and must
  // take the same path.
  for (const char* odd : {"2000,10.5,x", "2000,n/a,x", "2000,99999999999999999999,x"}) {
    SCOPED_TRACE(odd);
    LoadRun run = load(write("unfit.csv", numbered(3000, 2000, odd)));
    ASSERT_TRUE(run.ended);
    EXPECT_EQ(folded(run),
              (std::vector<std::string>{"Encoding:UTF-8", "Delimiter:,", "ColumnNames:id,val,name",
                                        "Chunk+", "ColumnAsText:val@1", "Chunk+", "End"}));
    EXPECT_EQ(rows(run), 3000u);
    ASSERT_NE(last_chunk(run), nullptr);
    // Only "val" changes its type; "id" in the same batch stays an integer.
    EXPECT_EQ(last_chunk(run)->column(1).type(), frame::DataType::Utf8);
    EXPECT_EQ(last_chunk(run)->column(0).type(), frame::DataType::Int64);
  }
}

// The real source, counting the batches asked of it.
class CountingSource final : public TableSource {
 public:
  // Takes over the inner source but shares the counter, so the test can read the count after the
  // worker has destroyed this object.
  CountingSource(std::unique_ptr<TableSource> inner, std::shared_ptr<int> reads)
      : in_(std::move(inner)), reads_(std::move(reads)) {}
  Result<std::optional<frame::Table>> next_batch(bool ignore_errors,
                                                 const CancelFlag& cancel) override {
    // Counted before the call is passed on, so failed reads and the one that finds the end are
    // included.
    ++*reads_;
    return in_->next_batch(ignore_errors, cancel);
  }
  std::optional<char> declared_delimiter() const override { return in_->declared_delimiter(); }
  SourceEncoding source_encoding() const override { return in_->source_encoding(); }
  std::optional<char> effective_delimiter() const override { return in_->effective_delimiter(); }
  void ensure_schema(bool ignore_errors) override { in_->ensure_schema(ignore_errors); }
  bool is_numeric_column(const std::string& n) const override { return in_->is_numeric_column(n); }
  bool force_text_column(const std::string& n) override { return in_->force_text_column(n); }
  bool force_text_column_at(std::size_t i) override { return in_->force_text_column_at(i); }
  std::vector<std::size_t> unfit_numeric_columns() override { return in_->unfit_numeric_columns(); }
  std::string column_name_at(std::size_t i) const override { return in_->column_name_at(i); }
  std::vector<std::string> take_text_columns() override { return in_->take_text_columns(); }
  std::optional<RaggedRows> recover_ragged_rows(const Error& e) override {
    return in_->recover_ragged_rows(e);
  }
  // Hands back the inner source's replacement without wrapping it, so reads after a reopen would
  // not be counted. The test below uses plain ASCII and does not get there.
  Result<std::unique_ptr<TableSource>> reopen_with_detected_encoding(const Error& e) override {
    return in_->reopen_with_detected_encoding(e);
  }

 private:
  std::unique_ptr<TableSource> in_;
  std::shared_ptr<int> reads_;
};

// Text in many integer columns of a later batch (integers, floats and text
// in columns guessed from integers, beside one that stays integer): every
// such column turns to text after one failed read of the batch, not one per
// column, and the columns that fit keep their types.
TEST_F(LoadWorkerOnFiles, UnfitValuesInManyColumnsCostOneReadAgain) {
  // Of c1 to c40, the 20 even ones get text in row 500, and c1, c11, c21 and c31 get 1.5, so 24
  // columns must change. A row takes about 84 bytes, which puts row 500 some 40 kB into the file,
  // well after the first batch.
  constexpr std::size_t kColumns = 40;
  std::string csv = "id";
  for (std::size_t c = 1; c <= kColumns; ++c)
    csv += fmt::format(",c{}", c);
  csv += '\n';
  for (std::size_t r = 0; r < 600; ++r) {
    csv += fmt::format("{}", r);
    for (std::size_t c = 1; c <= kColumns; ++c) {
      const bool odd = r == 500;
      // The even test comes first: c6 also has c % 5 == 1, but it gets "t6", not 1.5.
      csv += odd && c % 2 == 0 ? fmt::format(",t{}", c) : odd && c % 5 == 1 ? ",1.5" : ",7";
    }
    csv += '\n';
  }
  auto reads = std::make_shared<int>(0);
  SourceFactory counted = [reads](const std::string& path,
                                  const LoadOptions& o) -> Result<std::unique_ptr<TableSource>> {
    // A failure to open is passed on as it is; only a source that did open is wrapped.
    auto opened = open_table_source(path, o);
    if (!opened) return opened;
    return std::unique_ptr<TableSource>(
        std::make_unique<CountingSource>(std::move(*opened), reads));
  };
  LoadOptions small;
  small.first_chunk_bytes = 4096;
  small.chunk_bytes = 16384;
  LoadRun run = run_load(counted, {}, write("many.csv", csv), small);
  ASSERT_TRUE(run.ended);
  std::vector<std::string> forced;
  std::size_t batches = 0;
  for (const std::string& m : run.messages) {
    if (m.rfind("ColumnAsText:", 0) == 0) forced.push_back(m);
    if (m.rfind("Chunk:", 0) == 0) ++batches;
  }
  std::vector<std::string> expected;
  for (std::size_t c = 1; c <= kColumns; ++c) {
    if (c % 2 == 0 || c % 5 == 1) expected.push_back(fmt::format("ColumnAsText:c{}@{}", c, c));
  }
  // Both lists are sorted as text, so the order in which the worker announces the columns is not
  // part of the check.
  std::sort(forced.begin(), forced.end());
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(forced, expected);
  EXPECT_EQ(rows(run), 600u);
  // Each batch once, the failed one twice, and the call that finds the end.
  EXPECT_EQ(*reads, static_cast<int>(batches) + 2);
  const frame::Table* last = last_chunk(run);
  ASSERT_NE(last, nullptr);
  EXPECT_EQ(last->column(0).type(), frame::DataType::Int64);
  EXPECT_EQ(last->column(1).type(), frame::DataType::Utf8);   // c1: 1.5 among integers
  EXPECT_EQ(last->column(2).type(), frame::DataType::Utf8);   // c2: text
  EXPECT_EQ(last->column(3).type(), frame::DataType::Int64);  // c3: integers only
}

TEST_F(LoadWorkerOnFiles, WideRowInALaterBatchAddsColumns) {
  // The odd row has five fields under a header of three, so two columns are added, named after
  // their positions 4 and 5.
  LoadRun run = load(write("wide.csv", numbered(3000, 2000, "2000,1,x,extra,more")));
  ASSERT_TRUE(run.ended);
  EXPECT_EQ(folded(run), (std::vector<std::string>{
                             "Encoding:UTF-8", "Delimiter:,", "ColumnNames:id,val,name", "Chunk+",
                             "ExtraColumns:Column 4,Column 5", "Chunk+", "End"}));
  EXPECT_EQ(rows(run), 3000u);
  EXPECT_EQ(last_chunk(run)->width(), 5u);
}

// A file saved with lone CR line ends loads its rows, not one header line of
// every field.
TEST_F(LoadWorkerOnFiles, LinesEndedByALoneCrLoadAsRows) {
  // The odd line equals the plain row 0, so this is an ordinary file of 3000 rows until the line
  // ends are swapped.
  std::string bytes = numbered(3000, 0, "0,0,n0");
  std::replace(bytes.begin(), bytes.end(), '\n', '\r');
  LoadRun run = load(write("mac.csv", bytes));
  ASSERT_TRUE(run.ended);
  EXPECT_EQ(folded(run), (std::vector<std::string>{"Encoding:UTF-8", "Delimiter:,",
                                                   "ColumnNames:id,val,name", "Chunk+", "End"}));
  EXPECT_EQ(rows(run), 3000u);
  ASSERT_NE(last_chunk(run), nullptr);
  // The last row must come through whole, with its closing CR not left in the cell.
  EXPECT_EQ(testing::cell(*last_chunk(run), last_chunk(run)->height() - 1, 2), "n2999");
}

TEST_F(LoadWorkerOnFiles, DeclaredDelimiterEmptyFileAndUnsupportedFile) {
  // The sep= line is used up as a declaration: the names come from the line after it, and the file
  // splits at ";".
  LoadRun sep = load(write("sep.csv", "sep=;\na;b\n1;2\n"));
  EXPECT_EQ(folded(sep),
            (std::vector<std::string>{"Encoding:UTF-8", "DeclaredDelimiter:;", "Delimiter:;",
                                      "ColumnNames:a,b", "Chunk+", "End"}));
  // An empty .csv does open, so it gives Encoding and End. The .txt below is turned down while
  // opening, before any Encoding is sent.
  LoadRun empty = load(write("empty.csv", ""));
  EXPECT_EQ(folded(empty), (std::vector<std::string>{"Encoding:UTF-8", "End"}));
  LoadRun text = load(write("notes.txt", "a,b\n"));
  EXPECT_EQ(folded(text), std::vector<std::string>{"Failed:unsupported file format: .txt"});
}

// ASCII for the whole UTF-8 sample, Latin-1 later inside the first batch: the
// first batch fails, the source is reopened in the probe's guess and the
// batch is read again from the start of the data.
TEST_F(LoadWorkerOnFiles, LegacyBytesInTheFirstBatchReopenTheFile) {
  std::string bytes = "id,name\n";
  int n = 0;
  // 80 KiB of plain ASCII go first, so the file looks like UTF-8 when it is opened and the odd
  // bytes show only when the batch is read.
  while (bytes.size() < 80 * 1024) {
    bytes += fmt::format("{},plain {}\n", n, n);
    ++n;
  }
  // \xe9 and \xe8 are é and è in Latin-1. A hex escape takes in each hex digit after it; the blank
  // and the "m" end these two. As UTF-8 both bytes would need continuation bytes behind them, so
  // the read fails. n keeps counting and ends as the total of rows.
  for (int i = 0; i < 200; ++i, ++n)
    bytes += fmt::format("{},caf\xe9 cr\xe8me {}\n", n, i);
  LoadRun run = run_load({}, {}, write("legacy.csv", bytes), LoadOptions{});
  ASSERT_TRUE(run.ended);
  std::vector<std::string> seq = folded(run);
  // The six are Encoding twice, Delimiter, ColumnNames, Chunk+ and End. The exact name of the
  // guess is left open; it only has to differ from UTF-8.
  ASSERT_EQ(seq.size(), 6u) << fmt::format("{}", fmt::join(seq, " | "));
  EXPECT_EQ(seq[0], "Encoding:UTF-8");
  EXPECT_EQ(seq[1].rfind("Encoding:", 0), 0u);
  EXPECT_NE(seq[1], "Encoding:UTF-8");
  EXPECT_EQ(seq.back(), "End");
  EXPECT_EQ(rows(run), static_cast<std::size_t>(n));
  const frame::Table* t = last_chunk(run);
  ASSERT_NE(t, nullptr);
  frame::Value v = t->column(1).value(t->height() - 1);
  ASSERT_TRUE(std::holds_alternative<std::string_view>(v));
  // Five bytes, since é takes two in UTF-8: the text has been converted, not passed on as the
  // file's bytes.
  EXPECT_EQ(std::get<std::string_view>(v).substr(0, 5), "caf\xc3\xa9");
}

// An invalid byte far after the first batch: the dialog names the file's
// own data row (counted from 1, as in the first batch), and Ignore loads every row with the byte
// read as U+FFFD, as in the first batch.
TEST_F(LoadWorkerOnFiles, InvalidUtf8InALaterBatchNamesTheFileRowAndIgnoreLoadsIt) {
  LoadOptions small;
  small.first_chunk_bytes = 4096;
  small.chunk_bytes = 16384;
  const struct {
    std::size_t rows, at;
    LoadOptions options;
  } cases[] = {{3000, 2000, small}, {3000, 2999, small}, {32000, 24000, LoadOptions{}}};
  for (const auto& tc : cases) {
    const std::size_t at = tc.at;
    SCOPED_TRACE(at);
    // 0xFF occurs nowhere in valid UTF-8, and the "{" after it ends the hex escape.
    const std::string odd = fmt::format("{},{},bad\xff{}", at, at * 3, at);
    // Only one Ignore is scripted, so a second error could not be answered and the check for End
    // below would fail.
    LoadRun run = run_load({}, {ParseDecision::Ignore},
                           write("bad.csv", numbered(tc.rows, at, odd)), tc.options);
    ASSERT_TRUE(run.ended);
    std::vector<std::string> seq = folded(run);
    ASSERT_FALSE(seq.empty());
    EXPECT_EQ(seq.back(), "End") << fmt::format("{}", fmt::join(seq, " | "));
    const auto error = std::find_if(
        seq.begin(), seq.end(), [](const std::string& m) { return m.starts_with("ParseError:"); });
    ASSERT_NE(error, seq.end()) << fmt::format("{}", fmt::join(seq, " | "));
    // at counts from 0 and the dialog from 1: at = 2000 must be reported as "(row 2001)".
    EXPECT_NE(error->find(fmt::format("(row {})", at + 1)), std::string::npos) << *error;
    EXPECT_EQ(rows(run), tc.rows);
    bool found = false;
    for (const LoadMsg& m : run.raw) {
      const auto* c = std::get_if<load_msg::Chunk>(&m);
      if (!c) continue;
      for (std::size_t r = 0; r < c->table.height(); ++r) {
        // One bad byte becomes one U+FFFD and the rest of the cell stays, as in "bad", the mark,
        // then "2000".
        if (frame::display_text(c->table.column(2).value(r)) == fmt::format("bad\uFFFD{}", at))
          found = true;
      }
    }
    EXPECT_TRUE(found);
  }
}

// The tab keeps the ranges the worker sent with each chunk; after a whole
// load through the pump they equal a scan over the loaded cells: integers
// and floats with nulls, a column null in every row of whole batches, and
// dates (read as text, so without a range, as a scan of the cells says).
TEST_F(LoadWorkerOnFiles, LoadedRangesEqualAScanOverTheCells) {
  std::string csv = "id,amount,sparse,day,name\n";
  // The multipliers and remainders scatter the values, so the extremes do not simply sit in the
  // first or last row: id runs from -500 to 508 over and over. Every seventh amount is empty, and
  // sparse is empty from row 100 to 2999, long enough to fill whole batches.
  for (int i = 0; i < 4000; ++i) {
    const std::string amount = i % 7 == 3 ? "" : fmt::format("{:.2f}", (i * 53 % 2003) / 4.0 - 250);
    const std::string sparse = i < 100 || i >= 3000 ? fmt::format("{}", i * 31 % 977 - 400) : "";
    csv += fmt::format("{},{},{},2021-{:02}-{:02},n{}\n", i * 37 % 1009 - 500, amount, sparse,
                       i % 12 + 1, i % 28 + 1, i);
  }
  LoadRun run = load(write("ranges.csv", csv));
  ASSERT_TRUE(run.ended);
  bool all_null_chunk = false;
  for (const LoadMsg& m : run.raw) {
    const auto* c = std::get_if<load_msg::Chunk>(&m);
    // The height test keeps a chunk without rows from counting, as its 0 nulls would equal its 0
    // rows.
    if (c && c->table.height() > 0 && c->table.column(2).null_count() == c->table.height())
      all_null_chunk = true;
  }
  EXPECT_TRUE(all_null_chunk) << "no batch held only nulls in \"sparse\"";

  testing::PumpHarness h;
  TabDocument tab = h.open();
  // Moves the messages out of raw, so the run's tables are not to be used after this loop. Pumping
  // after each send lets the tab take the messages one at a time, as in a live load.
  for (LoadMsg& m : run.raw) {
    h.send(std::move(m));
    pump_tab_jobs(tab);
  }
  ASSERT_TRUE(is_done(tab.load_status));
  const buffer::TableBuffer& b = tab.buffer;
  ASSERT_EQ(b.row_count(), 4000u);
  ASSERT_EQ(b.ranges.size(), 5u);
  EXPECT_EQ(b.frame->column(0).type(), frame::DataType::Int64);
  EXPECT_EQ(b.frame->column(1).type(), frame::DataType::Float64);
  EXPECT_EQ(b.frame->column(2).type(), frame::DataType::Int64);
  for (std::size_t col = 0; col < b.column_count(); ++col) {
    SCOPED_TRACE(b.names[col]);
    // Stays empty until the first number, so a column without any compares equal to a tab that
    // holds no range for it.
    buffer::ColumnRange scan;
    for (std::size_t row = 0; row < b.row_count(); ++row) {
      const std::optional<double> v = buffer::cell_number(b, row, col);
      if (!v) continue;
      scan = scan ? buffer::MinMax{std::min(scan->min, *v), std::max(scan->max, *v)}
                  : buffer::MinMax{*v, *v};
    }
    EXPECT_EQ(b.ranges[col], scan);
    // id, amount and sparse must have a range, day and name must not. Without this, the comparison
    // above would also pass if both sides were empty throughout.
    EXPECT_EQ(scan.has_value(), col < 3);
  }
}

// The worker's sample of the first rows, taken over the chunks that bring
// them: after a load through the pump it is the grid's own sample of those
// rows. A column read as text part way through changes the data version,
// after which the tab holds no sample the grid would take.
TEST_F(LoadWorkerOnFiles, HeadWidthSampleIsTheGridsSampleOfTheFirstRows) {
  // The 4 is the number of columns in the file below; the worker and the grid must agree on this
  // row limit for the samples to match.
  const std::uint64_t limit = compute::grid_sample_row_limit(4);
  auto file = [&](std::size_t text_at) {
    std::string csv = "id,amount,name,flag\n";
    // 2000 rows beyond the limit, so the sample has to stop at the limit and not at the end of the
    // file.
    for (std::size_t i = 0; i < limit + 2000; ++i) {
      const std::string id = i == text_at ? "n/a" : fmt::format("{}", i * 37 % 100003);
      csv += fmt::format("{},{:.3f},{},{}\n", id, (i * 53 % 2003) / 8.0 - 99,
                         std::string(i % 23, 'w'), i % 3 == 0 ? "true" : "false");
    }
    return csv;
  };
  for (bool revert : {false, true}) {
    SCOPED_TRACE(revert ? "a column read as text" : "plain");
    // SIZE_MAX matches no row, so the plain file has only integers in id. In the other one, row
    // 5000 holds "n/a" and turns the column to text part way through.
    LoadRun run = load(write("head.csv", file(revert ? 5000 : SIZE_MAX)));
    ASSERT_TRUE(run.ended);
    testing::PumpHarness h;
    TabDocument tab = h.open();
    for (LoadMsg& m : run.raw) {
      h.send(std::move(m));
      pump_tab_jobs(tab);
    }
    // Up to 200 rounds of 10 ms, about 2 s, for the job to finish; a plain load that is already
    // done skips the loop.
    for (int i = 0; i < 200 && !is_done(tab.load_status); ++i) {
      std::this_thread::sleep_for(10ms);  // a text revert runs as a job
      pump_tab_jobs(tab);
    }
    ASSERT_TRUE(is_done(tab.load_status));
    ASSERT_GT(tab.first_chunk_stats->rows, 0u);
    ASSERT_LT(tab.first_chunk_stats->rows, limit) << "the sample spans several chunks";
    const auto& head = tab.head_width_sample;
    if (revert) {
      EXPECT_GT(tab.data_version, 0u);
      // Either outcome is fine here, no sample at all or one taken under an older data version,
      // since the grid would use neither.
      EXPECT_FALSE(head && head->data_version == tab.data_version);
      continue;
    }
    ASSERT_TRUE(head);
    EXPECT_EQ(head->data_version, tab.data_version);
    EXPECT_EQ(head->row_count, limit);
    // Taken afresh over the loaded cells, so the sample gathered chunk by chunk must equal one
    // made in a single pass.
    EXPECT_EQ(head->samples, compute::sample_column_widths(tab.buffer, limit));
  }
}

}  // namespace
}  // namespace velmora::engine
