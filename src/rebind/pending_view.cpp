#include <utility>
#include <variant>

#include "engine/conversion_queue.hpp"
#include "rebind/pending.hpp"
#include "rebind/saved_view.hpp"
#include "search/progress.hpp"

namespace velmora::rebind {
namespace {

// The end-of-load classification puts the overrides in force, on the text
// columns it casts and on the columns the reader typed. A view applied after
// it (a Reload whose fresh load ended first) queues them here; before it,
// only a Text override on numbers already read can be queued early.
void queue_type_overrides(engine::TabDocument& tab) {
  const bool classified = engine::is_done(tab.load_status) && !tab.classify_wanted &&
                          tab.sentinel_classify_slot.empty();
  for (std::size_t c = 0; c < tab.view.col_type.size(); ++c) {
    const std::optional<view::ColTypeOverride>& t = tab.view.col_type[c];
    if (t && (classified || std::holds_alternative<view::ColTypeText>(*t)))
      engine::queue_saved_type(tab, c);
  }
}

void restore_search(engine::TabDocument& tab, const session::SessionSearch& saved) {
  grid::GridState& g = tab.grid;
  g.search = build_search_spec(saved, tab.buffer.names);
  search::reset_search(tab.search);
  tab.search_slot.clear();
  g.search_hit.reset();
  g.search_match_number.reset();
  g.search_jump = false;
  g.search_changed = true;
}

}  // namespace

std::optional<PendingScroll> apply_pending_view(engine::TabDocument& tab,
                                                const session::SessionTab& saved, Instant now,
                                                bool reload) {
  if (tab.buffer.names.empty()) return std::nullopt;
  tab.view = build_view_spec(saved, tab.buffer.names, std::move(tab.view));
  tab.grid.view_changed = true;
  queue_type_overrides(tab);
  if (reload || file_looks_unchanged(tab, saved)) restore_search(tab, saved.search);
  return PendingScroll{now, std::nullopt, tab.tab_id, saved.viewport_top_row, false};
}

void run_view_step(std::vector<PendingView>& views, std::vector<PendingScroll>& scrolls,
                   const TabLookup& find_tab, const Clock& clock) {
  std::vector<PendingView> waiting;
  for (PendingView& entry : std::exchange(views, {})) {
    engine::TabDocument* tab = find_tab(entry.tab_id);
    if (!tab) continue;
    if (std::optional<PendingScroll> s =
            apply_pending_view(*tab, entry.view, clock.now(), entry.reload)) {
      scrolls.push_back(*s);
    } else {
      waiting.push_back(std::move(entry));
    }
  }
  // Entries queued while the step ran (none today) stay behind the waiting ones.
  for (PendingView& v : views)
    waiting.push_back(std::move(v));
  views = std::move(waiting);
}

}  // namespace velmora::rebind
