#pragma once
// "Restart to update": the session and preferences are already stored and
// the slot given up (prepare_restart). Applies the staged update, which
// replaces the process when it installs one; otherwise starts the program
// anew with the same arguments and ends this process. A program that cannot
// be started is not left silently: the process stays and the caller tells
// the user. Main thread.

#include <string>
#include <vector>

namespace velmora::app::window {

// Returns only when no new process could be started.
void restart_to_update(const std::vector<std::string>& args);

}  // namespace velmora::app::window
