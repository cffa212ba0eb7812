#pragma once
// "Restart to update": writes the session, applies the staged update (which
// replaces the process when it installs one), else replaces the process with
// the program again, with the same arguments. Main thread.
//
// The session slot stays held throughout: its lock is close-on-exec, so it
// goes with this image exactly when an exec succeeds, and the new image
// claims the lowest free slot, this one. A start that fails leaves this
// process running with its slot and its tabs, still saving.

#include <string>
#include <vector>

#include "app_model/app_state.hpp"
#include "update/apply.hpp"

namespace velmora::app {

// Returns only when nothing replaced this process. `replace` (unset: exec)
// is every replacement's, the updated build's and the plain restart's.
void restart_to_update(AppState& app, const std::vector<std::string>& args,
                       const update::ReplaceProcess& replace = {});

}  // namespace velmora::app
