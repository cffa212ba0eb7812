#pragma once
// Entry to the window runner: opens the window, builds the application with
// `creator`, drives it until the window closes, and saves at the end.

#include <string_view>

#include "core/result.hpp"
#include "runner/app.hpp"
#include "runner/frame.hpp"

namespace velmora::runner {

// Blocks the calling (main) thread until the window has closed or the runner
// failed. `app_name` is the default window title and names the data directory.
Result<void> run_native(std::string_view app_name, RunnerOptions options, AppCreator creator);

}  // namespace velmora::runner
