#pragma once
// Reloading a tab whose file changed on disk. The tab keeps its rows while
// the file is read again in a tab of its own that no pane shows; once that
// load has rows (or ended without any, or waits for a parse decision) it
// takes the tab's place under its new id and the tab's whole view comes back
// on it: rules, widths, search bar, rules bar and first visible row. A load
// that fails before any row leaves the tab as it was, with the reason in its
// banner. Main thread only.

#include <cstddef>

#include "app_model/app_state.hpp"

namespace velmora::app {

// Starts reading tab `index`'s file again (out of range or without a path:
// nothing). A reload already under way for the tab is dropped for the new
// one. The tab's banner goes: a change reported while the new load runs
// brings it back.
void start_reload(AppState& app, std::size_t index);

// Pumps every fresh load, then puts those with rows in place of their tab
// and ends those that failed, or whose tab was closed. Once per frame, after
// the tabs' pumps and before the restored views are applied.
void advance_reloads(AppState& app);

// True while some reload still reads its file.
bool any_reload_loading(const AppState& app);

}  // namespace velmora::app
