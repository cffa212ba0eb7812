#include <algorithm>
#include <utility>

#include "rebind/pending.hpp"

namespace velmora::rebind {
namespace {

bool busy(const engine::TabDocument& tab) {
  return tab.grid.view_changed || tab.recompute_pending || !tab.compute_slot.empty();
}

// The saved row is a display row, so it is clamped to the rows the grid
// shows (group rows included), not to the table's rows: a filter or a
// grouping changes the one but not the other.
void scroll_to_target(const PendingScroll& entry, engine::TabDocument& tab) {
  const std::uint64_t rows = tab.buffer.has_data() ? display_row_total(tab) : 0;
  if (rows == 0) {
    tab.first_visible_row = 0;
    return;
  }
  const std::uint64_t row = std::min(entry.target_row, rows - 1);
  tab.first_visible_row = row;
  if (row == 0) return;
  // At the top: a plain request would only bring the row into view, at the
  // bottom edge when scrolling down.
  tab.grid.scroll_to_row = row;
  tab.grid.align_top = true;
  tab.grid.align_bottom = false;
}

}  // namespace

TabLookup tabs_by_id(std::span<engine::TabDocument> tabs) {
  return [tabs](std::uint64_t id) -> engine::TabDocument* {
    for (engine::TabDocument& t : tabs)
      if (t.tab_id == id) return &t;
    return nullptr;
  };
}

std::uint64_t display_row_total(const engine::TabDocument& tab) {
  if (tab.grouped_layout.offsets.size() > 1) return tab.grouped_layout.row_count;
  return tab.display_rows ? tab.display_rows->size() : 0;
}

ScrollStep advance_pending_scroll(PendingScroll& entry, engine::TabDocument& tab, Instant now) {
  if (tab.first_visible_row != 0) entry.moved = true;
  const bool is_busy = busy(tab);
  if (engine::is_loading(tab.load_status)) {
    if (is_busy || entry.target_row >= display_row_total(tab)) return ScrollStep::Wait;
    if (!entry.ready_since) entry.ready_since = now;
    if (now - *entry.ready_since < kScrollReadyDelay) return ScrollStep::Wait;
  } else if (is_busy) {
    return ScrollStep::Wait;
  }
  if (entry.moved && now - entry.created >= kScrollGiveUp) return ScrollStep::Finished;
  scroll_to_target(entry, tab);
  return ScrollStep::Finished;
}

void run_scroll_step(std::vector<PendingScroll>& scrolls, const TabLookup& find_tab,
                     const Clock& clock) {
  std::vector<PendingScroll> waiting;
  for (PendingScroll& entry : std::exchange(scrolls, {})) {
    engine::TabDocument* tab = find_tab(entry.tab_id);
    if (!tab) continue;
    if (advance_pending_scroll(entry, *tab, clock.now()) == ScrollStep::Wait)
      waiting.push_back(entry);
  }
  for (const PendingScroll& s : scrolls)
    waiting.push_back(s);
  scrolls = std::move(waiting);
}

}  // namespace velmora::rebind
