#pragma once
// The runner's application for Velmora: owns the application record, the kit
// and the grid's table memory; each frame builds the drawing context, runs
// update_frame with the bands as its hooks, then carries out what the bands
// asked of the window (file dialog, clipboard, quit, restart). Main thread.

#include <filesystem>
#include <string>
#include <vector>

#include "core/repaint.hpp"
#include "engine/tab_document.hpp"
#include "runner/app.hpp"

namespace velmora::app::window {

struct StartArgs {
  std::vector<std::filesystem::path> paths;  // to open, in order
  std::vector<std::string> raw_args;         // as given, for a restart
  std::vector<engine::TabDocument> started_tabs;
};

// Starts the load of every path now, before the window exists, so the first
// rows are read while SDL, the GPU and the fonts come up; `repaint` is the
// handle the runner attaches to its window once it has one. The first frame
// hands each load to the tab it opens for that path.
void start_loads_early(StartArgs& args, const RepaintHandle& repaint);

// The creator the runner calls once the window exists.
runner::AppCreator app_creator(StartArgs args);

}  // namespace velmora::app::window
