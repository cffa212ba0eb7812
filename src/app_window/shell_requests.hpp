#pragma once
// What the bands ask of the window layer in one frame, carried out after the
// frame's update (the file dialog opens on its own thread, a copy goes to the runner's
// clipboard output). Reset every frame; main thread.

#include <cstddef>
#include <optional>
#include <string>

namespace velmora::app::window {

struct ShellRequests {
  bool open_file_dialog = false;
  bool copy_selection = false;  // copy the active tab's selection
  // ...or this tab's: a pane's cell menu copies the pane it was opened in.
  std::optional<std::size_t> copy_tab;
  bool quit = false;
  // A message the status bar shows for a while (a copy that was too large).
  std::optional<std::string> notice;
};

}  // namespace velmora::app::window
