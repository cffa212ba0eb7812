#pragma once
// Stepping through a tab's search matches: Enter and Shift+Enter in the
// search bar, its "Next match" and "Previous match" buttons and the
// shortcut handler. Main thread.

#include <cstdint>
#include <optional>

#include "engine/tab_document.hpp"

namespace velmora::engine {

// Moves the current match of the tab's search to the next one, or the
// previous one when `backward` is set, by cell or by row as the search bar
// says; sets the grid's search_hit, search_match_number and search_jump and
// opens any collapsed group hiding the match's row. The display row of the
// new match, or none when nothing changed (no query, nothing found yet, no
// further match in a search that is still running). A step that finds
// nothing while the search may still find more waits for it: the pump takes
// it again as results come (SearchProgress::waiting_step).
std::optional<std::uint64_t> step_search_match(TabDocument& tab, bool backward);

// The search of the bar can still find matches: its query can match in some
// column and display rows are left to search.
bool search_may_find_more(const TabDocument& tab);

}  // namespace velmora::engine
