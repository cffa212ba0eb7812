/*
 * Checks that the pump reads requested cells in a background job once loading has ended, one job
 * at a time, and that the results reach the cell cache.
 */
#include <gtest/gtest.h>

#include "engine/pump.hpp"
#include "pump_harness.hpp"

namespace velmora::engine {
namespace {

using buffer::CellAddress;
using testing::PumpHarness;

TEST(PumpCellsAhead, ReadsEachNewRequestOnceIntoTheCellCacheAndNothingWhileLoading) {
  PumpHarness h;
  TabDocument tab = h.open_with_names();
  h.chunk(testing::rows_chunk(4));
  tab.cells_ahead = {{2, 0}, {3, 1}};
  pump_tab_jobs(tab);
  EXPECT_TRUE(tab.cells_ahead_slot.empty()) << "nothing is read ahead while loading";

  // Emptied so that settling the finished load starts no read-ahead; the spawn counts below begin
  // at zero.
  tab.cells_ahead.clear();
  h.end();
  h.settle(tab);
  tab.cells_ahead = {{2, 0}, {3, 1}};
  pump_tab_jobs(tab);
  ASSERT_FALSE(tab.cells_ahead_slot.empty());
  EXPECT_EQ(h.spawner.spawned, 1);
  pump_tab_jobs(tab);
  EXPECT_EQ(h.spawner.spawned, 1) << "one job at a time";

  h.spawner.run_all();
  pump_tab_jobs(tab);
  EXPECT_TRUE(tab.cells_ahead_slot.empty());
  EXPECT_EQ(h.spawner.spawned, 1) << "the same request is not read again";
  EXPECT_EQ(tab.cell_cache.get(tab.buffer, 2, 0).text, "r2");
  EXPECT_EQ(tab.cell_cache.get(tab.buffer, 3, 1).number, 3.0);
  // Must follow both gets: a get that missed the cache would have had to read the cell itself.
  EXPECT_EQ(tab.cell_cache.reads(), 0u) << "both came from the job";

  tab.cells_ahead = {{1, 0}};
  pump_tab_jobs(tab);
  EXPECT_EQ(h.spawner.spawned, 2) << "a new request starts a new job";
}

}  // namespace
}  // namespace velmora::engine
