// The load drain of the job pump, frame by frame against a scripted worker.

#include <sys/mman.h>

#include <cstdint>

#include <gtest/gtest.h>

#include "buffer/table_buffer.hpp"
#include "core/startup_hold.hpp"
#include "engine/pump.hpp"
#include "engine/pump_steps.hpp"
#include "grid_model/header_cells.hpp"
#include "grid_model/width_job.hpp"
#include "pump_harness.hpp"

namespace velmora::engine {
namespace {

using testing::PumpHarness;
using testing::rows_chunk;

// The names end the drain only for a view waiting to be put on them: then
// the first rows meet its rules; otherwise the first frame shows rows.
TEST(PumpDrain, ColumnNamesEndTheDrainOnlyWhileAViewWaitsForThem) {
  for (const bool waits : {true, false}) {
    SCOPED_TRACE(waits ? "a view waits" : "no view waits");
    PumpHarness h;
    TabDocument tab = h.open();
    tab.view_waits_for_names = waits;
    h.names({"k", "v"});
    h.chunk(rows_chunk(3));
    pump_tab_jobs(tab);
    EXPECT_EQ(tab.buffer.names, (std::vector<std::string>{"k", "v"}));
    EXPECT_EQ(tab.view.col_visible.size(), 2u);
    EXPECT_EQ(tab.buffer.row_count(), waits ? 0u : 3u);
    pump_tab_jobs(tab);
    EXPECT_EQ(testing::rows_of(tab), testing::iota_rows(3));
  }
}

TEST(PumpDrain, StopsAfterTheFirstChunkThatEndsPastTheBudget) {
  PumpHarness h;
  TabDocument tab = h.open_with_names();
  for (int i = 0; i < 4; ++i)
    h.chunk(rows_chunk(2, 2 * i));
  // Each clock reading moves 3 ms: the chunks end at 3, 6 and 9 ms.
  h.clock.step = std::chrono::milliseconds(3);
  pump_tab_jobs(tab);
  h.clock.step = Nanos(0);
  EXPECT_EQ(tab.buffer.row_count(), 6u) << "one chunk past the budget, no more";
  pump_tab_jobs(tab);
  EXPECT_EQ(tab.buffer.row_count(), 8u);
  EXPECT_TRUE(is_loading(tab.load_status));
}

TEST(PumpDrain, WithoutRulesTheDisplayOrderGrowsInPlaceAndCopiesWhenShared) {
  PumpHarness h;
  TabDocument tab = h.open_with_names();
  h.chunk(rows_chunk(3));
  pump_tab_jobs(tab);
  EXPECT_EQ(testing::rows_of(tab), testing::iota_rows(3));
  DisplayRows held = tab.display_rows;  // a job's handle
  h.chunk(rows_chunk(2, 3));
  pump_tab_jobs(tab);
  EXPECT_EQ(testing::rows_of(tab), testing::iota_rows(5));
  EXPECT_EQ(*held, testing::iota_rows(3)) << "a shared order is never changed";
  EXPECT_EQ(h.spawner.spawned, 0) << "no compute job while loading without rules";
  EXPECT_FALSE(tab.recompute_pending);
}

// A long plain order is not copied into fresh pages on the main thread each
// time it outgrows its room: a worker builds the room ahead, sized from the
// first chunk's rows per byte, and the order moves into it unchanged.
TEST(PumpDrain, ALongPlainOrderGrowsIntoRoomBuiltByAWorker) {
  PumpHarness h;
  h.early_room_rows = 0;  // the worker's room alone
  TabDocument tab = h.open_with_names();
  const auto n = static_cast<std::uint32_t>(pump::kDisplayRoomMinRows + 10);
  tab.file_size = 8 * tab.first_chunk_bytes;  // about eight first chunks' worth of rows
  h.chunk(rows_chunk(n));
  pump_tab_jobs(tab);
  ASSERT_EQ(h.spawner.pending(""), 1u) << "room asked for once the order is full";
  h.chunk(rows_chunk(n, n));
  pump_tab_jobs(tab);  // before the room is there the order still grows
  EXPECT_EQ(testing::rows_of(tab), testing::iota_rows(2 * n));
  EXPECT_EQ(h.spawner.pending(""), 1u) << "one room at a time";

  h.spawner.run_labelled("");
  DisplayRows held = tab.display_rows;
  h.chunk(rows_chunk(n, 2 * n));
  pump_tab_jobs(tab);
  EXPECT_EQ(testing::rows_of(tab), testing::iota_rows(3 * n));
  EXPECT_GE(tab.display_rows->capacity(), 9u * n) << "room for the estimated file";
  EXPECT_EQ(*held, testing::iota_rows(2 * n)) << "a shared order is never changed";
  EXPECT_EQ(h.spawner.pending(""), 0u);

  // The estimate holds: the rest of the file fits, and no larger room is
  // made (it would be memory the finished order keeps).
  for (std::uint32_t k = 3; k < 8; ++k) {
    h.chunk(rows_chunk(n, k * n));
    pump_tab_jobs(tab);
    EXPECT_EQ(h.spawner.pending(""), 0u) << "after chunk " << k;
  }
  h.end();
  pump_tab_jobs(tab);
  EXPECT_EQ(testing::rows_of(tab), testing::iota_rows(8 * n));
  EXPECT_TRUE(tab.display_room_slot.empty()) << "no room is kept once loaded";
}

// While the window starts, building that room would take the cores and the
// memory map the first frame needs: the chunk that comes after the first
// frame asks for it instead.
TEST(PumpDrain, TheRoomWaitsForTheFirstFrame) {
  struct Reopen {
    ~Reopen() { startup_hold().open(); }
  } reopen;
  startup_hold().close();
  PumpHarness h;
  const auto n = static_cast<std::uint32_t>(pump::kDisplayRoomMinRows + 10);
  h.early_room_rows = 4 * n;
  TabDocument tab = h.open_with_names();
  tab.file_size = 8 * tab.first_chunk_bytes;
  h.chunk(rows_chunk(n));
  pump_tab_jobs(tab);
  EXPECT_EQ(testing::rows_of(tab), testing::iota_rows(n));
  EXPECT_EQ(h.spawner.pending(""), 0u) << "no room while the window starts";
  EXPECT_EQ(tab.display_rows->capacity(), 4u * n) << "the estimate, up to the early bound";
  const std::uint32_t* first_list = tab.display_rows->data();

  startup_hold().open();
  h.chunk(rows_chunk(n, n));
  pump_tab_jobs(tab);
  EXPECT_EQ(tab.display_rows->data(), first_list) << "grown in place, not moved";
  EXPECT_EQ(h.spawner.pending(""), 1u) << "the rest of the estimate from a worker";
  h.spawner.run_labelled("");
  h.chunk(rows_chunk(n, 2 * n));
  pump_tab_jobs(tab);
  EXPECT_EQ(testing::rows_of(tab), testing::iota_rows(3 * n));
  EXPECT_GE(tab.display_rows->capacity(), 9u * n) << "room for the estimated file";
}

// A file whose estimate fits the early bound reserves it with its first
// chunk: every later chunk grows the order in place, and no worker is needed.
TEST(PumpDrain, AnEstimateWithinTheEarlyBoundIsReservedByTheFirstChunk) {
  PumpHarness h;
  TabDocument tab = h.open_with_names();
  const auto n = static_cast<std::uint32_t>(pump::kDisplayRoomMinRows + 10);
  tab.file_size = 8 * tab.first_chunk_bytes;
  h.chunk(rows_chunk(n));
  pump_tab_jobs(tab);
  EXPECT_EQ(tab.display_rows->capacity(), 9u * n) << "the estimate and an eighth";
  const std::uint32_t* list = tab.display_rows->data();
  for (std::uint32_t k = 1; k < 8; ++k) {
    h.chunk(rows_chunk(n, k * n));
    pump_tab_jobs(tab);
  }
  EXPECT_EQ(testing::rows_of(tab), testing::iota_rows(8 * n));
  EXPECT_EQ(tab.display_rows->data(), list) << "never moved";
  EXPECT_EQ(h.spawner.pending(""), 0u);
  h.end();
  pump_tab_jobs(tab);
  EXPECT_EQ(testing::rows_of(tab), testing::iota_rows(8 * n));
}

// Whether the whole page at `p` is in memory.
bool resident(const void* p) {
  const auto page = reinterpret_cast<std::uintptr_t>(p) & ~std::uintptr_t{4095};
  unsigned char in = 0;
  return ::mincore(reinterpret_cast<void*>(page), 4096, &in) == 0 && (in & 1);
}

// A file longer than its first chunk suggests gets more room once the
// estimate is nearly used up, and once loaded the order holds no memory
// for the rows that never came.
TEST(PumpDrain, AnOrderPastItsEstimateGetsMoreRoomAndGivesBackWhatStaysUnused) {
  PumpHarness h;
  h.early_room_rows = 0;  // the worker's room alone
  TabDocument tab = h.open_with_names();
  const auto n = static_cast<std::uint32_t>(pump::kDisplayRoomMinRows + 10);
  tab.file_size = 2 * tab.first_chunk_bytes;  // two chunks' worth, with an eighth to spare
  h.chunk(rows_chunk(n));
  pump_tab_jobs(tab);
  ASSERT_EQ(h.spawner.pending(""), 1u);
  h.spawner.run_labelled("");
  h.chunk(rows_chunk(n, n));
  pump_tab_jobs(tab);
  EXPECT_EQ(tab.display_rows->capacity(), 2 * n + 2 * n / 8) << "room for the estimate";
  EXPECT_EQ(h.spawner.pending(""), 0u) << "the estimate may still hold";
  h.chunk(rows_chunk(n / 8, 2 * n));
  pump_tab_jobs(tab);
  ASSERT_EQ(h.spawner.pending(""), 1u) << "fifteen sixteenths used: more room";
  h.spawner.run_labelled("");
  const std::uint32_t rows = 2 * n + n / 8 + n / 8;
  h.chunk(rows_chunk(n / 8, 2 * n + n / 8));
  pump_tab_jobs(tab);
  EXPECT_EQ(testing::rows_of(tab), testing::iota_rows(rows));
  const std::size_t capacity = tab.display_rows->capacity();
  EXPECT_GE(capacity, 3 * n + n / 4) << "half as much again";
  EXPECT_LT(capacity, 4 * n) << "not doubled";

  // A page well inside the part the file never filled.
  const std::uint32_t* unused = tab.display_rows->data() + (rows + capacity) / 2;
  ASSERT_TRUE(resident(unused)) << "the worker filled the room";
  h.end();
  pump_tab_jobs(tab);
  EXPECT_EQ(testing::rows_of(tab), testing::iota_rows(rows));
  EXPECT_FALSE(resident(unused)) << "the unused room is handed back";
}

TEST(PumpDrain, EndMakesTheTabDoneRequestsTheAfterLoadJobsAndStopsTheWorker) {
  PumpHarness h;
  TabDocument tab = h.open_with_names();
  h.chunk(rows_chunk(2));
  h.end();
  pump_tab_jobs(tab);
  EXPECT_TRUE(is_done(tab.load_status));
  EXPECT_FALSE(tab.load_link.has_value());
  // The after-load jobs start in the same frame (heights only with wrapped columns).
  EXPECT_EQ(h.spawner.started,
            (std::vector<std::string>{"rechunk", "sentinel_classify", "width_scan"}));
  EXPECT_FALSE(tab.rechunk_wanted || tab.classify_wanted || tab.width_scan_wanted);
  EXPECT_TRUE(h.worker->cancel->load());
  EXPECT_EQ(h.worker->decisions.try_recv().value, ParseDecision::Cancel);
  EXPECT_EQ(testing::rows_of(tab), testing::iota_rows(2));
}

struct EndCase {
  const char* name;
  std::function<void(PumpHarness&)> script;
  std::string failed_text;  // empty: ParseError expected
};

class PumpLoadEnd : public ::testing::TestWithParam<EndCase> {};

TEST_P(PumpLoadEnd, EndsWithTheExpectedStatus) {
  PumpHarness h;
  h.row_limit = 5;
  TabDocument tab = h.open_with_names();
  GetParam().script(h);
  pump_tab_jobs(tab);
  if (GetParam().failed_text.empty()) {
    ASSERT_TRUE(std::holds_alternative<load_status::ParseError>(tab.load_status));
    EXPECT_TRUE(tab.load_link.has_value()) << "the worker waits for the decision";
    EXPECT_FALSE(tab.rechunk_wanted);
    EXPECT_TRUE(tab.width_scan_wanted || !tab.width_scan_slot.empty());
    return;
  }
  ASSERT_TRUE(is_failed(tab.load_status));
  EXPECT_EQ(std::get<load_status::Failed>(tab.load_status).text.rfind(GetParam().failed_text, 0),
            0u)
      << std::get<load_status::Failed>(tab.load_status).text;
  EXPECT_FALSE(tab.load_link.has_value());
  EXPECT_FALSE(tab.rechunk_wanted);
  EXPECT_TRUE(tab.width_scan_wanted || !tab.width_scan_slot.empty());
}

INSTANTIATE_TEST_SUITE_P(
    Cases, PumpLoadEnd,
    ::testing::Values(EndCase{"WorkerGone", [](PumpHarness& h) { h.worker->messages.close(); },
                              "load worker stopped unexpectedly"},
                      EndCase{"WorkerPanicked",
                              [](PumpHarness& h) {
                                h.worker->panicked->store(true);
                                h.worker->messages.close();
                              },
                              "load worker panicked"},
                      EndCase{
                          "WorkerFailed",
                          [](PumpHarness& h) { h.send(load_msg::Failed{"cannot read the file"}); },
                          "cannot read the file"},
                      EndCase{"SchemaMismatch",
                              [](PumpHarness& h) {
                                h.chunk(rows_chunk(2));
                                h.chunk(*frame::Table::make({"k"}, {testing::int_column({1})}));
                              },
                              "batch could not be appended (schema mismatch): "},
                      EndCase{"ParseError",
                              [](PumpHarness& h) {
                                h.send(load_msg::ParseError{ParseErrorInfo{"bad", {}, {}, ""}});
                              },
                              ""}),
    [](const auto& p) { return std::string(p.param.name); });

TEST(PumpDrain, TheRowLimitIsCheckedBeforeTheChunkIsAppended) {
  PumpHarness h;
  h.row_limit = 5;
  TabDocument tab = h.open_with_names();
  h.chunk(rows_chunk(3));
  h.chunk(rows_chunk(3, 3));
  pump_tab_jobs(tab);
  ASSERT_TRUE(is_failed(tab.load_status));
  EXPECT_EQ(std::get<load_status::Failed>(tab.load_status).text,
            "file has more than 5 rows, past the display pipeline's row-index limit — refusing to "
            "load a partial or corrupted view");
  EXPECT_EQ(tab.buffer.row_count(), 3u) << "the table never holds rows past the limit";
  EXPECT_TRUE(h.worker->cancel->load());
}

TEST(PumpDrain, ExtraColumnsAddNullTextColumnsOnceAndKeepTheFirst64RaggedRows) {
  PumpHarness h;
  TabDocument tab = h.open_with_names();
  h.chunk(rows_chunk(3));
  pump_tab_jobs(tab);
  tab.view.col_visible[0] = false;  // a choice made before the extra columns came

  RaggedRows first{{"v", "extra_1"}, {}};
  for (std::uint64_t r = 0; r < 60; ++r)
    first.rows.push_back(r);
  RaggedRows second{{"extra_1", "extra_2", "extra_2"}, {100, 101, 102, 103, 104, 105}};
  h.send(load_msg::ExtraColumns{first});
  h.send(load_msg::ExtraColumns{second});
  pump_tab_jobs(tab);

  EXPECT_EQ(tab.buffer.names, (std::vector<std::string>{"k", "v", "extra_1", "extra_2"}));
  ASSERT_EQ(tab.buffer.frame->width(), 4u);
  EXPECT_EQ(tab.buffer.frame->column(3).type(), frame::DataType::Utf8);
  EXPECT_EQ(tab.buffer.frame->column(3).null_count(), 3u);
  EXPECT_EQ(tab.buffer.ranges.size(), 4u);
  EXPECT_EQ(tab.ragged_count, 66u);
  ASSERT_EQ(tab.ragged_rows.size(), 64u);
  EXPECT_EQ(tab.ragged_rows.back(), 103u);
  EXPECT_TRUE(tab.columns_changed);
  ASSERT_EQ(tab.view.col_visible.size(), 4u);
  EXPECT_FALSE(tab.view.col_visible[0]) << "growing the column set keeps per-column choices";

  h.end();
  pump_tab_jobs(tab);
  EXPECT_TRUE(tab.grid.ragged_notice_pending);
  EXPECT_TRUE(tab.ragged_notice_raised);
  pump_tab_jobs(tab);
  EXPECT_FALSE(tab.ragged_notice_raised) << "raised for one frame only";
}

TEST(PumpDrain, ColumnAsTextTurnsTheLoadedRowsOfThatColumnIntoText) {
  PumpHarness h;
  TabDocument tab = h.open_with_names();
  h.chunk(testing::kv_chunk({"a", "b"}, {7, -12}));
  h.send(load_msg::ColumnAsText{"v", 1});
  h.send(load_msg::Delimiter{';'});
  h.send(load_msg::DeclaredDelimiter{'|'});
  pump_tab_jobs(tab);
  ASSERT_EQ(tab.buffer.frame->column(1).type(), frame::DataType::Utf8);
  EXPECT_EQ(buffer::cell_text(tab.buffer, 1, 1), "-12");
  EXPECT_FALSE(tab.buffer.ranges[1].has_value());
  EXPECT_TRUE(tab.columns_changed);
  EXPECT_EQ(tab.data_version, 1u) << "orders cached from the numbers are stale";
  EXPECT_EQ(tab.delimiter, ';');
  EXPECT_EQ(tab.declared_delimiter, '|');
  // The batches behind it are text in that column too, and stack.
  h.chunk(
      *frame::Table::make({"k", "v"}, {testing::text_column({"c"}), testing::text_column({"x"})}));
  pump_tab_jobs(tab);
  EXPECT_EQ(tab.buffer.row_count(), 3u);
  EXPECT_TRUE(is_loading(tab.load_status));
}

// The budget is looked at after a chunk only: the other messages never end
// the drain by time, while whatever waits behind a chunk that ends past the
// budget is taken in the next frame.
TEST(PumpDrain, OnlyAChunkEndsTheDrainByTime) {
  PumpHarness h;
  TabDocument tab = h.open_with_names();
  h.chunk(rows_chunk(3));
  pump_tab_jobs(tab);
  // Every clock reading moves 10 ms, so each reading is past the budget.
  h.clock.step = std::chrono::milliseconds(10);
  h.chunk(rows_chunk(2, 3));
  h.send(load_msg::Delimiter{','});
  pump_tab_jobs(tab);
  EXPECT_EQ(tab.buffer.row_count(), 5u);
  EXPECT_FALSE(tab.delimiter.has_value()) << "behind a chunk past the budget: the next frame";
  pump_tab_jobs(tab);
  EXPECT_EQ(tab.delimiter, ',');

  for (int i = 0; i < 3; ++i)  // the channel holds four messages
    h.send(load_msg::ExtraColumns{RaggedRows{{"extra_" + std::to_string(i)}, {}}});
  h.send(load_msg::Delimiter{';'});
  pump_tab_jobs(tab);
  h.clock.step = Nanos(0);
  EXPECT_EQ(tab.buffer.column_count(), 5u) << "no message but a chunk looks at the clock";
  EXPECT_EQ(tab.delimiter, ';');
  EXPECT_TRUE(is_loading(tab.load_status));
}

// A tall loaded column turned into text is cast on a worker; the chunks
// behind the message (text in that column) wait until it is in place.
TEST(PumpDrain, ATallColumnTurnsIntoTextOnAWorkerWhileTheDrainWaits) {
  PumpHarness h;
  TabDocument tab = h.open_with_names();
  const auto n = static_cast<std::uint32_t>(pump::kTextRevertJobMinRows);
  h.chunk(rows_chunk(n));
  pump_tab_jobs(tab);
  h.spawner.run_labelled("");  // room for the order, if asked for
  h.send(load_msg::ColumnAsText{"v", 1});
  h.chunk(
      *frame::Table::make({"k", "v"}, {testing::text_column({"c"}), testing::text_column({"x"})}));
  for (int frame = 0; frame < 2; ++frame) {
    pump_tab_jobs(tab);
    EXPECT_EQ(tab.buffer.frame->column(1).type(), frame::DataType::Int64) << "frame " << frame;
    EXPECT_EQ(tab.buffer.row_count(), n) << "frame " << frame;
  }
  ASSERT_EQ(h.spawner.pending(""), 1u);
  h.spawner.run_labelled("");
  pump_tab_jobs(tab);
  ASSERT_EQ(tab.buffer.frame->column(1).type(), frame::DataType::Utf8);
  EXPECT_EQ(buffer::cell_text(tab.buffer, n - 1, 1), std::to_string(n - 1));
  EXPECT_EQ(buffer::cell_text(tab.buffer, n, 1), "x");
  EXPECT_FALSE(tab.buffer.ranges[1].has_value());
  EXPECT_EQ(tab.data_version, 1u);
  EXPECT_EQ(testing::rows_of(tab), testing::iota_rows(n + 1));
}

// The grid's widths step of a frame: statistics, then a fit when none holds.
void grid_widths_step(TabDocument& tab) {
  grid::WidthJobInputs in;
  in.table = &tab.buffer;
  in.data_version = tab.data_version;
  in.fit = grid::FitParams{900, 40, 7, 1, false, true, 1, 0};
  grid::ensure_width_statistics_in_background(tab.layout_cache, tab.fitted_widths, in);
  if (!tab.fitted_widths)
    tab.fitted_widths = grid::fit_columns(*tab.layout_cache.statistics, in.fit);
}

// The grid draws a numeric column's cells through the kind its width
// statistics and fit hold. A column turned to text while loading (in the
// frame, or on a worker for a tall one) is measured again as text, so its
// cells show their texts: formatted as the numbers they no longer hold, the
// whole column was drawn empty.
TEST(PumpDrain, AColumnTurnedToTextWhileLoadingIsDrawnAsText) {
  for (const std::size_t rows : {std::size_t{3}, pump::kTextRevertJobMinRows}) {
    SCOPED_TRACE(rows);
    PumpHarness h;
    TabDocument tab = h.open_with_names();
    h.chunk(rows_chunk(rows));
    pump_tab_jobs(tab);
    h.spawner.run_labelled("");  // room for the order, if asked for
    grid_widths_step(tab);
    auto display = [&tab] { return grid::column_display_info(1, 120.0f, tab.fitted_widths, 7.0f); };
    ASSERT_EQ(display().kind, 1) << "integers";
    ASSERT_TRUE(display().spec);

    h.send(load_msg::ColumnAsText{"v", 1});
    h.chunk(*frame::Table::make({"k", "v"},
                                {testing::text_column({"c"}), testing::text_column({"x"})}));
    pump_tab_jobs(tab);
    h.spawner.run_labelled("");  // the tall column's cast
    pump_tab_jobs(tab);
    ASSERT_EQ(tab.buffer.frame->column(1).type(), frame::DataType::Utf8);
    ASSERT_EQ(tab.buffer.row_count(), rows + 1);
    grid_widths_step(tab);
    EXPECT_EQ(display().kind, grid::kNumericClassText);
    EXPECT_FALSE(display().spec) << "drawn as its text";
    EXPECT_EQ(tab.layout_cache.statistics->shapes.at(1).kind, grid::kNumericClassText);
    EXPECT_FALSE(tab.layout_cache.statistics->profiles.at(1).numeric);
  }
}

// One row per column per chunk: a table of `width` Int64 columns c0.. whose
// cell (r, c) holds first + r.
frame::Table wide_chunk(std::size_t width, std::size_t rows, std::int64_t first) {
  std::vector<std::string> names;
  std::vector<frame::Column> columns;
  for (std::size_t c = 0; c < width; ++c) {
    names.push_back("c" + std::to_string(c));
    frame::ChunkBuilder b(frame::DataType::Int64);
    for (std::size_t r = 0; r < rows; ++r)
      b.push_i64(first + static_cast<std::int64_t>(r));
    columns.push_back(frame::Column::from_chunk(b.finish()));
  }
  return *frame::Table::make(std::move(names), std::move(columns));
}

// A wide batch is stacked by a worker: appending costs a step per column,
// too many for a frame. The frame keeps the rows it has until then, and the
// messages behind the batch wait for it.
TEST(PumpDrain, AWideBatchIsAppendedOnAWorkerWhileTheDrainWaits) {
  PumpHarness h;
  TabDocument tab = h.open();
  const std::size_t width = pump::kAppendJobMinColumns;
  std::vector<std::string> names;
  for (std::size_t c = 0; c < width; ++c)
    names.push_back("c" + std::to_string(c));
  h.names(names);
  pump_tab_jobs(tab);
  h.chunk(wide_chunk(width, 2, 0));
  pump_tab_jobs(tab);
  ASSERT_EQ(tab.buffer.row_count(), 2u) << "the first batch becomes the table here";
  h.spawner.run_labelled("");  // room for the order, if asked for
  const frame::Table shown = *tab.buffer.frame;
  h.chunk(wide_chunk(width, 3, 2));
  h.end();
  for (int frame = 0; frame < 2; ++frame) {
    pump_tab_jobs(tab);
    EXPECT_EQ(tab.buffer.row_count(), 2u) << "frame " << frame;
    EXPECT_TRUE(is_loading(tab.load_status)) << "frame " << frame;
    EXPECT_EQ(&tab.buffer.frame->columns(), &shown.columns()) << "no copy of the column list";
  }
  ASSERT_EQ(h.spawner.pending(""), 1u);
  h.spawner.run_labelled("");
  pump_tab_jobs(tab);
  ASSERT_EQ(tab.buffer.row_count(), 5u);
  EXPECT_EQ(shown.height(), 2u) << "the table the frames showed is unchanged";
  EXPECT_EQ(buffer::cell_text(tab.buffer, 4, width - 1), "4");
  ASSERT_TRUE(tab.buffer.ranges[width - 1].has_value());
  EXPECT_EQ(tab.buffer.ranges[width - 1]->max, 4.0);
  EXPECT_EQ(testing::rows_of(tab), testing::iota_rows(5));
  EXPECT_TRUE(is_done(tab.load_status));
}

}  // namespace
}  // namespace velmora::engine
