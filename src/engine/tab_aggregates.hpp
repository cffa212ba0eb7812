#pragma once
// What the grid and the status bar ask of a tab's aggregates. Main thread.

#include <cstdint>
#include <vector>

#include "agg/agg_group.hpp"
#include "agg/agg_jobs.hpp"
#include "engine/tab_document.hpp"

namespace velmora::engine {

// The aggregate choice of the visible columns at positions c1..c2 (either
// order) of the tab, as the status bar shows it and the selection jobs use it.
agg::AggGroupChoice selection_aggregates(const TabDocument& tab, std::uint64_t c1,
                                         std::uint64_t c2);

// What both selection jobs read: the columns under the selection's positions
// (either order) as a table of their own, with positions over it. Copying
// every column of a very wide table would cost the main thread a visible
// frame on each click; this costs the selected columns only. Positions are
// clamped and columns past the table left out as the jobs would, so the
// figures equal those over the whole table.
struct SelectionTable {
  agg::SharedTable table;
  std::vector<std::size_t> visible;  // identity over the kept columns
  agg::AggRect rect;
};
SelectionTable selection_table(const TabDocument& tab, const grid::CellRect& sel);

// The grid's once-per-frame request for the figures of its shown group rows:
// the selected columns over `visible_groups`. Without either it drops the
// figures and any job in flight; otherwise it starts a "group_agg" job when
// the slot is empty and the key (groups, columns, generation, data version,
// the columns' aggregate choices) changed. A job in flight for another data
// version or other choices is dropped for a new one. A job that cannot be
// started leaves the key clear, so the next frame asks again.
void request_group_aggregates(TabDocument& tab);

}  // namespace velmora::engine
