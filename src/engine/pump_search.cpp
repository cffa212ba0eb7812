// Step 16 of the job pump: the search of the search bar's query over the
// display order, one job per chunk of about a million cells, resuming where
// the last chunk ended. Main thread only.
//
// Late results are recognised, not prevented: a result counts only when its
// generation is the current one and it continues the hits exactly. A restart
// empties the slot (abandoning the running chunk) and starts the first chunk
// of the new search in the same frame.

#include <atomic>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>

#include "core/background_drop.hpp"
#include "core/job.hpp"
#include "engine/jobs.hpp"
#include "engine/pump_steps.hpp"
#include "engine/tab_search.hpp"
#include "search/matcher.hpp"
#include "search/progress.hpp"
#include "search/query.hpp"
#include "search/search_job.hpp"

namespace velmora::engine::pump {
namespace {

constexpr std::string_view kSearchLabel = "search";

void clear_current_match(grid::GridState& g) {
  g.search_hit.reset();
  g.search_match_number.reset();
  g.search_jump = false;
}

// The last reference to a replaced table's chunks can be gigabytes: freed off
// this thread.
void release_search_table(TabDocument& tab) {
  if (tab.search_table) drop_in_background(std::exchange(tab.search_table, nullptr));
}

std::shared_ptr<const buffer::TableBuffer> search_table(TabDocument& tab) {
  if (!tab.search_table || !buffer::shares_all_chunks(*tab.search_table, tab.buffer)) {
    release_search_table(tab);
    tab.search_table =
        std::make_shared<const buffer::TableBuffer>(buffer::clone_table_buffer(tab.buffer));
  }
  return tab.search_table;
}

// Empties the hits and totals and abandons the chunk in flight.
void reset_tab_search(TabDocument& tab) {
  search::reset_search(tab.search);
  tab.search_slot.clear();
  release_search_table(tab);
}

// Starts the next chunk when there is one. A job that cannot be started
// leaves nothing changed, so the same chunk is asked for next frame.
void start_next_chunk(TabDocument& tab, const search::SearchQuery& q) {
  std::optional<search::SearchRequest> req =
      search::next_search_request(tab.search, q, tab.display_rows, tab.buffer.row_count());
  if (!req) {
    release_search_table(tab);
    return;
  }
  req->buffer = search_table(tab);
  spawn_job(
      tab.search_slot, std::string(kSearchLabel),
      [req = std::move(*req)](const std::atomic<bool>& cancel) {
        return search::search_job(req, cancel);
      },
      *tab.gui_context.spawner, tab.gui_context.repaint);
}

}  // namespace

void run_search_step(TabDocument& tab, bool applied_frame) {
  search::SearchProgress& p = tab.search;
  // A new display order restarts the search; the bar's own request then
  // waits for the next frame.
  if (applied_frame) {
    p.wanted = true;
  } else if (std::exchange(tab.grid.search_changed, false)) {
    p.wanted = true;
  }

  bool found_more = false;
  if (std::optional<search::SearchResult> r = poll_job_result(tab.search_slot, kSearchLabel)) {
    // A stale result changes nothing.
    found_more = search::apply_search_result(p, std::move(*r));
  }

  const std::optional<search::SearchQuery> q =
      search::current_search_query(tab.grid.search, tab.view, tab.buffer.column_count());
  if (!q) {
    // Bar closed or in go-to mode: no search state at all.
    if (!p.hits.empty() || !tab.search_slot.empty()) reset_tab_search(tab);
    p.wanted = false;
    p.waiting_step.reset();
    clear_current_match(tab.grid);
    return;
  }
  if (std::exchange(p.wanted, false)) {
    ++p.generation;
    reset_tab_search(tab);
    clear_current_match(tab.grid);
  }
  if (!search::can_match(q->matcher)) {
    // Empty query or a pattern that does not compile: nothing to find.
    reset_tab_search(tab);
    p.waiting_step.reset();
    return;
  }
  // A step that waits for its match takes the new rows; it waits on while
  // they hold none and rows are left.
  if (found_more && p.waiting_step) step_search_match(tab, *p.waiting_step);
  if (tab.search_slot.empty()) start_next_chunk(tab, *q);
}

}  // namespace velmora::engine::pump
