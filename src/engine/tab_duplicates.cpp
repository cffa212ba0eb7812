/*
 * Hands out a finished copy at once or a placeholder that a later pass settles, the two tied by
 * the source's tab id, which is looked up afresh on each pass.
 */
#include "engine/tab_duplicates.hpp"

#include <algorithm>
#include <string>

namespace velmora::engine {

TabDocument duplicate_or_placeholder(const TabContext& context, const TabDocument& source) {
  const std::uint64_t id = take_tab_id();
  if (is_done(source.load_status)) return duplicate_tab_document(context, source, id);
  TabDocument tab;
  tab.tab_id = id;
  tab.title = source.title;
  tab.path = source.path;
  tab.file_size = source.file_size;
  tab.modified = source.modified;
  tab.gui_context = context;
  // load_status keeps its default, Loading, so duplicating this placeholder gives another one that
  // waits on it.
  tab.pending_duplicate = PendingDuplicate{source.tab_id, context.now()};
  return tab;
}

void finish_waiting_duplicates(const TabContext& context, std::vector<TabDocument>& tabs) {
  for (std::size_t i = 0; i < tabs.size(); ++i) {
    if (!tabs[i].pending_duplicate) continue;
    const std::uint64_t source_id = tabs[i].pending_duplicate->source_id;
    auto source = std::find_if(tabs.begin(), tabs.end(),
                               [&](const TabDocument& t) { return t.tab_id == source_id; });
    if (source != tabs.end() && is_done(source->load_status)) {
      tabs[i] = duplicate_tab_document(context, *source, tabs[i].tab_id);
    } else if (source == tabs.end() || is_failed(source->load_status)) {
      // Cleared so that later passes skip this tab; a placeholder further on in the list that
      // waits for it fails in this same pass.
      tabs[i].pending_duplicate.reset();
      tabs[i].load_status = load_status::Failed{std::string(kSourceClosedText)};
    }
  }
}

}  // namespace velmora::engine
