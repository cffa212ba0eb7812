// What the tab's thread makes of a table of many columns while it loads and
// right after: the steps that only take in what a worker made must not build
// or copy a list per column there (for 200,000 columns each such list is
// megabytes of fresh pages, a long frame). Checked by the bytes a frame
// allocates and by the lists that are moved rather than copied, never by time.

#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "alloc_count.hpp"
#include "engine/conversion_queue.hpp"
#include "engine/load_msg.hpp"
#include "pump_harness.hpp"
#include "view/column_settings.hpp"

namespace velmora::engine {
namespace {

using testing::bytes_allocated_by;
using testing::PumpHarness;
using testing::text_column;

constexpr std::size_t kColumns = 20'000;

std::vector<std::string> column_names(std::size_t n) {
  std::vector<std::string> names;
  for (std::size_t c = 0; c < n; ++c)
    names.push_back("c" + std::to_string(c));
  return names;
}

// `n` text columns of two numbers each, as the reader leaves them.
frame::Table wide_chunk(std::size_t n) {
  std::vector<frame::Column> columns;
  for (std::size_t c = 0; c < n; ++c)
    columns.push_back(text_column({"1.5", "-2.25"}));
  return *frame::Table::make(column_names(n), std::move(columns));
}

// The names as the load worker sends them: the chunk's own list, with the
// per-column lists made beside it.
void send_names_of(PumpHarness& h, const frame::Table& chunk) {
  h.send(load_msg::column_names_message(buffer::SharedList<std::string>(chunk.shared_names())));
}

TEST(WideLoadCost, TheFirstNamesMoveInListsTheWorkerMade) {
  PumpHarness h;
  TabDocument tab = h.open();
  frame::Table chunk = wide_chunk(kColumns);
  send_names_of(h, chunk);
  const std::uint64_t bytes = bytes_allocated_by([&] { pump_tab_jobs(tab); });
  EXPECT_LT(bytes, kColumns) << "under a byte per column";

  // The same settings as a view fitted here.
  view::ViewSpec expected;
  view::reset_column_settings(expected, kColumns);
  EXPECT_EQ(tab.view, expected);
  EXPECT_EQ(tab.buffer.ranges, std::vector<buffer::ColumnRange>(kColumns));
  EXPECT_EQ(tab.buffer.names.data(), chunk.names().data());

  // The first chunk keeps both lists: it brings the same names.
  const buffer::ColumnRange* ranges = tab.buffer.ranges.data();
  h.chunk(std::move(chunk));
  pump_tab_jobs(tab);
  ASSERT_TRUE(tab.buffer.frame);
  EXPECT_EQ(tab.buffer.names.data(), tab.buffer.frame->names().data());
  EXPECT_EQ(tab.buffer.ranges.data(), ranges);
}

// A restored view sized to the table before the names, and columns that
// ragged rows add later, keep their settings as before.
TEST(WideLoadCost, PreparedListsLeaveAViewOfItsOwnAndRaggedColumnsAlone) {
  PumpHarness h;
  TabDocument tab = h.open();
  view::reset_column_settings(tab.view, 3);
  tab.view.col_visible[1] = false;
  tab.view.col_order = {2, 0, 1};
  frame::Table chunk = wide_chunk(3);
  send_names_of(h, chunk);
  pump_tab_jobs(tab);
  h.chunk(std::move(chunk));
  pump_tab_jobs(tab);
  h.send(load_msg::ExtraColumns{RaggedRows{{"extra"}, {1}}});
  pump_tab_jobs(tab);
  EXPECT_EQ(tab.buffer.names, (std::vector<std::string>{"c0", "c1", "c2", "extra"}));
  EXPECT_EQ(tab.buffer.ranges.size(), 4u);
  EXPECT_EQ(tab.view.col_visible, (std::vector<bool>{true, false, true, true}));
  EXPECT_EQ(tab.view.col_order, (std::vector<std::size_t>{2, 0, 1, 3}));
  EXPECT_EQ(tab.view.heat.size(), 4u);
}

// A wide table loaded, its end seen: the frame that starts the end-of-load
// jobs, the one that applies the classification and starts the cast, and
// the one that takes the cast's table.
TEST(WideLoadCost, EndOfLoadStepsCopyNoColumnList) {
  PumpHarness h;
  TabDocument tab = h.open();
  frame::Table chunk = wide_chunk(kColumns);
  send_names_of(h, chunk);
  pump_tab_jobs(tab);
  h.chunk(std::move(chunk));
  pump_tab_jobs(tab);
  h.end();
  const std::uint64_t start = bytes_allocated_by([&] { pump_tab_jobs(tab); });
  ASSERT_EQ(h.spawner.pending("sentinel_classify"), 1u);
  ASSERT_EQ(h.spawner.pending("rechunk"), 1u);
  ASSERT_EQ(h.spawner.pending("width_scan"), 1u);
  EXPECT_LT(start, kColumns) << "the jobs' snapshots share the buffer's lists";

  // The cast waits for the rechunk, which replaces the buffer too.
  h.spawner.run_labelled("rechunk");
  h.spawner.run_labelled("sentinel_classify");
  const std::uint64_t classify = bytes_allocated_by([&] { pump_tab_jobs(tab); });
  ASSERT_EQ(h.spawner.pending("sentinel_cast"), 1u);
  ASSERT_TRUE(tab.text_classes);
  EXPECT_EQ(tab.text_classes->size(), kColumns);
  EXPECT_EQ(tab.auto_typed_column_indices.size(), kColumns);
  EXPECT_EQ(tab.type_changed_columns.size(), kColumns);
  // The list of changed columns is the one made here.
  EXPECT_LT(classify, kColumns * (sizeof(std::uint64_t) + 1));

  h.spawner.run_labelled("sentinel_cast");
  h.spawner.run_labelled("width_scan");
  const std::uint64_t cast = bytes_allocated_by([&] { pump_tab_jobs(tab); });
  EXPECT_EQ(tab.buffer.frame->column(0).type(), frame::DataType::Float64);
  EXPECT_LT(cast, kColumns);
}

// With no thread to start, the casts wait in the queue, none lost or copied.
TEST(WideLoadCost, CastsThatFindNoThreadWaitInTheirQueue) {
  PumpHarness h;
  TabDocument tab = h.open();
  frame::Table chunk = wide_chunk(3);
  send_names_of(h, chunk);
  pump_tab_jobs(tab);
  h.chunk(std::move(chunk));
  h.end();
  pump_tab_jobs(tab);
  h.spawner.run_labelled("rechunk");
  h.spawner.run_labelled("sentinel_classify");
  h.spawner.mode_only = "sentinel_cast";
  h.spawner.mode = testing::CountingSpawner::Mode::Refuse;
  pump_tab_jobs(tab);
  ASSERT_EQ(tab.pending_conversions.size(), 3u);
  const PendingConversion* queued = tab.pending_conversions.data();
  pump_tab_jobs(tab);
  EXPECT_EQ(tab.pending_conversions.data(), queued);
  EXPECT_TRUE(tab.type_changed_columns.empty());
  EXPECT_FALSE(tab.converting_column);

  h.spawner.mode = testing::CountingSpawner::Mode::Defer;
  pump_tab_jobs(tab);
  EXPECT_TRUE(tab.pending_conversions.empty());
  h.spawner.run_labelled("sentinel_cast");
  pump_tab_jobs(tab);
  for (std::size_t c = 0; c < 3; ++c)
    EXPECT_EQ(tab.buffer.frame->column(c).type(), frame::DataType::Float64);
}

}  // namespace
}  // namespace velmora::engine
