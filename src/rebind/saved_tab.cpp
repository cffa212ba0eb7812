/*
 * Chooses what a save records for a tab: a view still waiting to be applied wins outright,
 * otherwise the live snapshot is used with a waiting scroll's target as its top row.
 */
#include "rebind/saved_tab.hpp"

#include "rebind/snapshot.hpp"

namespace velmora::rebind {

std::optional<session::SessionTab> session_tab_for_save(const engine::TabDocument& tab,
                                                        std::span<const PendingView> views,
                                                        std::span<const PendingScroll> scrolls) {
  if (tab.path.empty()) return std::nullopt;
  // Searched from the back, so the entry queued last wins.
  for (auto it = views.rbegin(); it != views.rend(); ++it) {
    if (it->tab_id != tab.tab_id) continue;
    session::SessionTab t = it->view;
    t.path = tab.path.native();  // the tab's own name of the file, made absolute
    return t;
  }
  std::optional<session::SessionTab> t = snapshot_tab(tab);
  for (auto it = scrolls.rbegin(); it != scrolls.rend(); ++it) {
    if (it->tab_id != tab.tab_id) continue;
    // The path check above guarantees that snapshot_tab returned a record.
    t->viewport_top_row = it->target_row;
    break;
  }
  return t;
}

}  // namespace velmora::rebind
