// The conversion jobs frame by frame: auto-typing after a load, the user's
// casts and reverts, the rules a type change drops, and the guards that keep
// whole-table results from undoing each other or a growing load.

#include <gtest/gtest.h>

#include "engine/conversion_notice.hpp"
#include "engine/conversion_queue.hpp"
#include "engine/pump.hpp"
#include "grid_model/auto_widths.hpp"
#include "pump_harness.hpp"
#include "view/column_settings.hpp"
#include "view/rules.hpp"

namespace velmora::engine {
namespace {

using testing::PumpHarness;
using testing::text_column;

// One text column "n" holding `cells`, under a text key column "k".
frame::Table text_chunk(std::vector<std::optional<std::string>> cells) {
  std::vector<std::optional<std::string>> keys;
  for (std::size_t i = 0; i < cells.size(); ++i)
    keys.push_back("r" + std::to_string(i));
  return *frame::Table::make({"k", "n"}, {text_column(keys), text_column(std::move(cells))});
}

std::vector<std::optional<std::string>> numbers_and(std::string token) {
  return {"1,5", "2,25", "3", "4,5", "5", "6,75", "7", "8,5", "9", std::move(token)};
}

frame::DataType type_of(const TabDocument& tab, std::size_t col) {
  return tab.buffer.frame->column(col).type();
}

// Runs every job and pumps until nothing is left in flight.
void settle(PumpHarness& h, TabDocument& tab) {
  for (int i = 0; i < 20; ++i) {
    pump_tab_jobs(tab);
    if (h.spawner.bodies.empty() && !tab.rechunk_wanted && tab.pending_conversions.empty() &&
        tab.to_text_columns.empty()) {
      return;
    }
    h.spawner.run_all();
  }
  FAIL() << "jobs keep starting";
}

// A loaded tab (Done) whose table is `chunk`, with every job settled.
TabDocument loaded(PumpHarness& h, frame::Table chunk) {
  TabDocument tab = h.open();
  h.names(chunk.names());
  pump_tab_jobs(tab);
  h.chunk(std::move(chunk));
  h.end();
  settle(h, tab);
  return tab;
}

struct AutoTypeCase {
  std::string token;
  frame::DataType type;
  std::optional<std::string> notice;
};

class ConversionAutoType : public ::testing::TestWithParam<AutoTypeCase> {};

TEST_P(ConversionAutoType, NullPlaceholdersAloneLetAColumnBecomeNumbers) {
  PumpHarness h;
  std::vector<std::optional<std::string>> cells = numbers_and(GetParam().token);
  if (GetParam().type == frame::DataType::Int64) {
    cells = {"1", "2", "3", "4", "5", "6", "7", "8", "9", GetParam().token};
  }
  TabDocument tab = loaded(h, text_chunk(cells));
  EXPECT_EQ(type_of(tab, 1), GetParam().type);
  EXPECT_EQ(type_of(tab, 0), frame::DataType::Utf8);
  EXPECT_EQ(auto_type_notice_text(tab, tab.gui_context), GetParam().notice);
  if (GetParam().type != frame::DataType::Utf8) {
    EXPECT_EQ(tab.auto_typed_columns, std::vector<std::string>{"n"});
    EXPECT_TRUE(frame::is_null(tab.buffer.frame->column(1).value(9)));
    EXPECT_EQ(tab.data_version, 1u);
    EXPECT_EQ(tab.buffer.frame->column(1).chunk_count(), 1u) << "rechunked after the cast";
  }
  EXPECT_FALSE(tab.conversion_notice) << "placeholders are meant to become null";
  // The classification stays for the menus, the number column listed in it,
  // also when a real word kept the column text.
  ASSERT_TRUE(tab.text_classes);
  ASSERT_EQ(tab.text_classes->size(), 1u);
  EXPECT_EQ(std::get<numparse::Numeric>(tab.text_classes->front()).column, 1u);
}

INSTANTIATE_TEST_SUITE_P(
    Tokens, ConversionAutoType,
    ::testing::Values(AutoTypeCase{"N/A", frame::DataType::Float64, "1 column read as 1,5"},
                      AutoTypeCase{" null ", frame::DataType::Int64, "1 column auto-typed"},
                      AutoTypeCase{"n.a.", frame::DataType::Utf8, std::nullopt}));

// A column of ids read as text (a late value that did not fit, or a
// placeholder) is typed at the end of the load unless a double would change
// some of its digits: one id beyond 64 bits keeps the whole column text.
TEST(ConversionAutoTypeWideIntegers, IdsBeyond64BitsKeepEveryDigit) {
  const struct {
    std::vector<std::optional<std::string>> tail;  // after the ids 1 to 7
    frame::DataType want;
  } cases[] = {
      {{"12345678901234567890", "12345678901234567891", "98765432109876543210"},
       frame::DataType::Utf8},
      {{"9007199254740993", "-12345678901234567890", "N/A"}, frame::DataType::Utf8},
      {{"9007199254740993", "8", "N/A"}, frame::DataType::Int64},
      {{"1.5", "12345678901234567890", "9"}, frame::DataType::Float64},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(*c.tail[1]);
    std::vector<std::optional<std::string>> cells = {"1", "2", "3", "4", "5", "6", "7"};
    cells.insert(cells.end(), c.tail.begin(), c.tail.end());
    PumpHarness h;
    TabDocument tab = loaded(h, text_chunk(cells));
    ASSERT_EQ(type_of(tab, 1), c.want);
    if (c.want != frame::DataType::Utf8) continue;
    for (std::size_t r = 0; r < cells.size(); ++r)
      EXPECT_EQ(std::get<std::string_view>(tab.buffer.frame->column(1).value(r)), *cells[r]);
  }
}

TEST(ConversionNullLike, TrimmedPlaceholdersInAnyCase) {
  for (std::string_view t : {"-", "*", ".", "?", "na", "N/a", "NaN", "Null", " NONE\t"})
    EXPECT_TRUE(is_null_like(t)) << t;
  for (std::string_view t : {"", "  ", "n.a.", "nil", "--", "0"})
    EXPECT_FALSE(is_null_like(t)) << t;
}

// The end of a load starts "rechunk" and "sentinel_classify" together. The
// cast that the classification queues must not run beside the rechunk: the
// rechunk's copy of the still-text table would, applied after the cast,
// turn the column back into text.
TEST(ConversionRace, ALateRechunkNeverUndoesTheAutoCast) {
  PumpHarness h;
  TabDocument tab = h.open();
  h.names({"k", "n"});
  pump_tab_jobs(tab);
  h.chunk(text_chunk(numbers_and("N/A")));
  h.end();
  pump_tab_jobs(tab);
  ASSERT_GE(h.spawner.bodies.size(), 2u);
  ASSERT_FALSE(tab.rechunk_slot.empty());
  ASSERT_FALSE(tab.sentinel_classify_slot.empty());

  // The classification (started second) finishes first; the rechunk is
  // still running.
  std::function<void()> classify = std::move(h.spawner.bodies[1]);
  h.spawner.bodies.erase(h.spawner.bodies.begin() + 1);
  classify();
  pump_tab_jobs(tab);
  ASSERT_FALSE(tab.rechunk_slot.empty());
  EXPECT_TRUE(tab.sentinel_cast_slot.empty()) << "the cast waits for the rechunk";
  EXPECT_EQ(tab.pending_conversions.size(), 1u);

  // Newest job first, one per frame: the order that lost the cast.
  for (int i = 0; i < 10 && !h.spawner.bodies.empty(); ++i) {
    h.spawner.bodies.back()();
    h.spawner.bodies.pop_back();
    pump_tab_jobs(tab);
  }
  settle(h, tab);
  EXPECT_EQ(type_of(tab, 1), frame::DataType::Float64);
  EXPECT_EQ(tab.auto_typed_columns, std::vector<std::string>{"n"});
}

// A conversion asked for while the file loads waits for the end of the
// load: a job started on the partial table would drop the later rows.
TEST(ConversionWhileLoading, RequestsWaitAndNoRowIsLost) {
  PumpHarness h;
  TabDocument tab = h.open();
  h.names({"k", "n"});
  pump_tab_jobs(tab);
  h.chunk(text_chunk({"1", "2", "3"}));
  pump_tab_jobs(tab);
  tab.grid.number_requests.push_back({1, numparse::kFormatPoint});
  tab.grid.text_requests.push_back(1);  // not numeric yet: ignored
  tab.path = "/tmp/velmora-none.csv";
  tab.grid.format_requests.push_back({0, numparse::kFormatComma});
  pump_tab_jobs(tab);
  pump_tab_jobs(tab);
  EXPECT_TRUE(tab.sentinel_cast_slot.empty());
  EXPECT_TRUE(tab.reconvert_slot.empty());
  EXPECT_EQ(tab.pending_conversions.size(), 1u);
  EXPECT_EQ(tab.pending_reconverts.size(), 1u);
  tab.pending_reconverts.clear();  // the file does not exist: keep this test on the cast

  h.chunk(text_chunk({"4", "5"}));
  pump_tab_jobs(tab);
  EXPECT_TRUE(tab.sentinel_cast_slot.empty());
  h.end();
  settle(h, tab);
  ASSERT_EQ(tab.buffer.row_count(), 5u);
  EXPECT_EQ(type_of(tab, 1), frame::DataType::Int64);
  EXPECT_EQ(std::get<std::int64_t>(tab.buffer.frame->column(1).value(4)), 5);
}

TEST(ConversionWhileLoading, AParseErrorHoldsEveryWholeTableJob) {
  PumpHarness h;
  TabDocument tab = h.open();
  h.names({"k", "n"});
  pump_tab_jobs(tab);
  h.chunk(text_chunk({"1", "2"}));
  h.send(load_msg::ParseError{ParseErrorInfo{"bad", std::nullopt, std::nullopt, ""}});
  pump_tab_jobs(tab);
  ASSERT_TRUE(std::holds_alternative<load_status::ParseError>(tab.load_status));
  tab.rechunk_wanted = true;
  tab.grid.number_requests.push_back({1, numparse::kFormatPoint});
  tab.path = "/tmp/velmora-none.csv";
  tab.grid.format_requests.push_back({1, numparse::kFormatComma});
  for (int i = 0; i < 3; ++i)
    pump_tab_jobs(tab);
  EXPECT_TRUE(tab.rechunk_slot.empty());
  EXPECT_TRUE(tab.sentinel_cast_slot.empty());
  EXPECT_TRUE(tab.reconvert_slot.empty());
  EXPECT_TRUE(tab.rechunk_wanted);
  EXPECT_EQ(tab.pending_conversions.size(), 1u);
  EXPECT_EQ(tab.pending_reconverts.size(), 1u);
}

TEST(ConversionUser, ACastDropsTheColumnsRulesAndTellsOfLostCells) {
  PumpHarness h;
  TabDocument tab = loaded(h, text_chunk({"10", "oops", "7", "x"}));
  ASSERT_EQ(type_of(tab, 1), frame::DataType::Utf8);
  tab.view.sorts.push_back(view::SortKey{1, view::SortDir::Asc, true});
  tab.grid.view_changed = false;
  const std::uint64_t version = tab.data_version;

  tab.grid.number_requests.push_back({1, numparse::kFormatPoint});
  pump_tab_jobs(tab);  // intake at the end of the frame
  ASSERT_EQ(tab.pending_conversions.size(), 1u);
  pump_tab_jobs(tab);  // the cast starts
  EXPECT_EQ(tab.converting_column, 1u);
  h.spawner.run_all();
  pump_tab_jobs(tab);
  EXPECT_FALSE(tab.converting_column);
  EXPECT_EQ(type_of(tab, 1), frame::DataType::Int64);
  EXPECT_TRUE(frame::is_null(tab.buffer.frame->column(1).value(1)));
  EXPECT_EQ(tab.view.col_type[1],
            view::ColTypeOverride{view::ColTypeNumber{numparse::kFormatPoint}});
  EXPECT_TRUE(tab.view.sorts.empty());
  EXPECT_EQ(tab.dropped_on_type_change, std::vector<std::string>{"sort by n"});
  EXPECT_TRUE(tab.dropped_notice_at);
  EXPECT_EQ(tab.data_version, version + 1);
  EXPECT_TRUE(tab.rechunk_wanted || !tab.rechunk_slot.empty());
  EXPECT_EQ(conversion_notice_text(tab, tab.gui_context),
            "2 cells of n held no number and became empty");
  h.clock.advance(std::chrono::seconds(6));
  EXPECT_FALSE(conversion_notice_text(tab, tab.gui_context));
  settle(h, tab);
}

// A cast or re-read replaces the table and drops the grid's width statistics;
// the job sends the sample of the new table's first rows with its result, so
// the next draw builds the same statistics without sampling them itself.
TEST(ConversionUser, TheNewTablesWidthSampleComesWithTheResult) {
  PumpHarness h;
  TabDocument tab = loaded(h, text_chunk({"10", "oops", "-7.25", "123456"}));
  tab.layout_cache.statistics = grid::ColumnWidthStats{};
  tab.grid.number_requests.push_back({1, numparse::kFormatPoint});
  pump_tab_jobs(tab);
  pump_tab_jobs(tab);
  h.spawner.run_all();
  pump_tab_jobs(tab);
  ASSERT_EQ(type_of(tab, 1), frame::DataType::Float64);
  EXPECT_FALSE(tab.layout_cache.statistics);
  ASSERT_TRUE(tab.head_width_sample);
  const WidthSampleRecord& head = *tab.head_width_sample;
  EXPECT_EQ(head.data_version, tab.data_version);
  EXPECT_EQ(head.samples, compute::sample_column_widths(tab.buffer, compute::kAllRows));
  // The grid takes it for exactly these rows, so it builds the same statistics.
  EXPECT_TRUE(grid::head_sample_fits(tab.buffer, grid::SampledHead{head.samples, head.row_count}));
  settle(h, tab);
}

// The width scan at the end of a load sees a text column. Once auto-typing
// has cast it, the scan runs again over every row, so a fraction below the
// rows the grid's statistics sample still gives the column its decimals.
TEST(ConversionAutoType, TheWholeColumnIsScannedAgainAfterTheCast) {
  PumpHarness h;
  std::vector<std::optional<std::string>> cells;
  for (int i = 0; i < 20000; ++i)
    cells.push_back(std::to_string(i % 100));
  cells.push_back("10.5");
  TabDocument tab = loaded(h, text_chunk(cells));
  ASSERT_EQ(type_of(tab, 1), frame::DataType::Float64);
  ASSERT_TRUE(tab.latest_width_sample);
  EXPECT_EQ(tab.latest_width_sample->data_version, tab.data_version);
  EXPECT_EQ(tab.latest_width_sample->samples.at(1).frac_digits, 1u);

  // The grid builds its statistics from the first rows, then checks them
  // against the scan: the column is fitted for one decimal.
  grid::ensure_width_statistics(tab.layout_cache, tab.buffer);
  ASSERT_EQ(tab.layout_cache.statistics->shapes.at(1).frac_digits, 0u);
  check_widths_against_scan(tab);
  ASSERT_TRUE(tab.layout_cache.statistics);
  EXPECT_EQ(tab.layout_cache.statistics->shapes.at(1).frac_digits, 1u);
  EXPECT_FALSE(tab.fitted_widths) << "fitted again from the whole column";
}

TEST(ConversionUser, RequestsQueuedWhileACastRunsShareTheNextJob) {
  PumpHarness h;
  TabDocument tab = loaded(h, *frame::Table::make({"a", "b", "c"}, {testing::int_column({1, 2}),
                                                                    testing::int_column({3, 4}),
                                                                    text_column({"5", "x"})}));
  tab.grid.text_requests.push_back(0);
  pump_tab_jobs(tab);
  pump_tab_jobs(tab);
  ASSERT_FALSE(tab.sentinel_cast_slot.empty());
  tab.grid.text_requests.push_back(1);
  tab.grid.number_requests.push_back({2, numparse::kFormatPoint});
  pump_tab_jobs(tab);
  pump_tab_jobs(tab);
  EXPECT_EQ(tab.to_text_columns.size(), 1u) << "one cast at a time";
  EXPECT_EQ(tab.pending_conversions.size(), 1u);
  h.spawner.run_all();
  pump_tab_jobs(tab);
  EXPECT_EQ(type_of(tab, 0), frame::DataType::Utf8);
  EXPECT_EQ(tab.type_changed_columns, (std::vector<std::uint64_t>{2, 1})) << "casts, then reverts";
  settle(h, tab);
  EXPECT_EQ(type_of(tab, 1), frame::DataType::Utf8);
  EXPECT_EQ(type_of(tab, 2), frame::DataType::Int64);
  EXPECT_EQ(std::get<std::string_view>(tab.buffer.frame->column(1).value(1)), "4");

  // And back: the texts read as the same numbers.
  tab.grid.number_requests.push_back({0, numparse::kFormatPoint});
  settle(h, tab);
  EXPECT_EQ(type_of(tab, 0), frame::DataType::Int64);
  EXPECT_EQ(std::get<std::int64_t>(tab.buffer.frame->column(0).value(1)), 2);
}

TEST(ConversionUser, IndicesPastTheTableAreIgnored) {
  PumpHarness h;
  TabDocument tab = loaded(h, text_chunk({"1", "2"}));
  tab.path = "/tmp/velmora-none.csv";
  tab.grid.number_requests.push_back({2, numparse::kFormatPoint});
  tab.grid.format_requests.push_back({99, numparse::kFormatComma});
  tab.grid.text_requests.push_back(7);
  tab.to_text_columns.push_back(42);  // a writer outside the grid
  settle(h, tab);
  EXPECT_TRUE(tab.pending_conversions.empty());
  EXPECT_TRUE(tab.pending_reconverts.empty());
  EXPECT_EQ(tab.view.col_type.size(), 2u);
  EXPECT_EQ(type_of(tab, 1), frame::DataType::Int64) << "auto-typed, untouched since";
}

TEST(ConversionUser, ADeadCastClearsTheBusyColumn) {
  PumpHarness h;
  TabDocument tab = loaded(h, text_chunk({"a", "b"}));
  tab.grid.number_requests.push_back({1, numparse::kFormatPoint});
  h.spawner.mode = testing::CountingSpawner::Mode::Drop;
  pump_tab_jobs(tab);
  ::testing::internal::CaptureStderr();
  pump_tab_jobs(tab);
  ASSERT_EQ(tab.converting_column, 1u);
  pump_tab_jobs(tab);
  EXPECT_EQ(::testing::internal::GetCapturedStderr(),
            "velmora: background worker 'sentinel_cast' died without a result (panicked)\n");
  EXPECT_FALSE(tab.converting_column);
  EXPECT_TRUE(tab.type_changed_columns.empty());
  EXPECT_EQ(type_of(tab, 1), frame::DataType::Utf8);
}

TEST(ConversionOverrides, TheSessionsTypeChoiceWinsOverTheClassification) {
  PumpHarness h;
  TabDocument tab = h.open();
  h.names({"a", "b"});
  pump_tab_jobs(tab);
  h.chunk(*frame::Table::make({"a", "b"},
                              {text_column({"1", "2", "3", "4", "5", "6", "7", "8", "9", "10"}),
                               text_column(numbers_and("-"))}));
  pump_tab_jobs(tab);
  ASSERT_EQ(tab.view.col_type.size(), 2u);
  tab.view.col_type[0] = view::ColTypeText{};
  tab.view.col_type[1] = view::ColTypeNumber{numparse::kFormatComma};
  h.end();
  settle(h, tab);
  EXPECT_EQ(type_of(tab, 0), frame::DataType::Utf8);
  ASSERT_EQ(type_of(tab, 1), frame::DataType::Float64);
  EXPECT_EQ(std::get<double>(tab.buffer.frame->column(1).value(0)), 1.5);
  EXPECT_TRUE(frame::is_null(tab.buffer.frame->column(1).value(9)));
  EXPECT_TRUE(tab.auto_typed_columns.empty()) << "nothing was cast on its own";
  EXPECT_TRUE(tab.ambiguous_columns.empty());
}

// Overrides take their columns out of every list the classification made,
// and a Number override queues its own cast ahead of the automatic ones.
TEST(ConversionOverrides, AppliedClassificationLeavesOutOverriddenColumns) {
  TabDocument tab;
  std::vector<frame::Column> columns;
  std::vector<std::string> names;
  for (std::size_t c = 0; c < 7; ++c) {
    columns.push_back(text_column({"1,5"}));
    names.push_back("c" + std::to_string(c));
  }
  tab.buffer.frame = *frame::Table::make(names, std::move(columns));
  tab.buffer.names = names;
  tab.buffer.ranges = std::vector<buffer::ColumnRange>(7);
  view::rebuild_column_settings(tab.view, 7);
  tab.view.col_type[4] = view::ColTypeNumber{numparse::kFormatComma};
  tab.view.col_type[5] = view::ColTypeText{};
  tab.view.col_type[6] = view::ColTypeText{};
  using numparse::Numeric;
  const auto f64 = frame::DataType::Float64;
  std::vector<numparse::ColumnClass> classes = {
      Numeric{f64, 0, {}, numparse::kFormatPoint, false},
      Numeric{frame::DataType::Int64, 1, {{"NA", 2}}, numparse::kFormatComma, true},
      Numeric{f64, 2, {{"abc", 1}}, numparse::kFormatPoint, false},  // a real word
      numparse::Ambiguous{{numparse::kFormatPoint, numparse::kFormatComma}, 3},
      Numeric{f64, 4, {}, numparse::kFormatPoint, false},
      numparse::Ambiguous{{numparse::kFormatPoint}, 5},
      Numeric{f64, 6, {}, numparse::kFormatPoint, false},
  };
  const Instant now = Instant(std::chrono::seconds(5));
  apply_classification(tab, prepare_classification(classes, tab.buffer.names), now);

  ASSERT_TRUE(tab.text_classes);
  EXPECT_EQ(tab.text_classes->size(), classes.size()) << "kept whole, overrides not applied";
  EXPECT_EQ(tab.ambiguous_columns, (std::vector<std::uint64_t>{3}));
  ASSERT_EQ(tab.pending_conversions.size(), 3u);
  const PendingConversion& user = tab.pending_conversions[0];
  EXPECT_EQ(user.column, 4u);
  EXPECT_FALSE(user.target_type);
  EXPECT_EQ(user.format, numparse::kFormatComma);
  EXPECT_EQ(tab.pending_conversions[1].column, 0u);
  EXPECT_EQ(tab.pending_conversions[1].target_type, f64);
  EXPECT_TRUE(tab.pending_conversions[1].sentinels.empty());
  EXPECT_EQ(tab.pending_conversions[2].column, 1u);
  EXPECT_EQ(tab.pending_conversions[2].target_type, frame::DataType::Int64);
  EXPECT_EQ(tab.pending_conversions[2].sentinels, (numparse::SentinelSet{"NA"}));
  EXPECT_EQ(tab.auto_typed_columns, (std::vector<std::string>{"c0", "c1"}));
  EXPECT_EQ(tab.auto_typed_column_indices, (std::vector<std::uint64_t>{0, 1}));
  EXPECT_EQ(tab.auto_type_format_label, "1,5") << "column 1 reads commas";
  EXPECT_EQ(tab.auto_type_notice_at, now);
}

}  // namespace
}  // namespace velmora::engine
