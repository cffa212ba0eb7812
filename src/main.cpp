// Program entry: finish a staged update (which replaces this process when it
// installs one), collect the paths to open and start reading them, and hand
// the main thread (with the window icon's decoder) to the window runner until
// the window closes.

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include <tbb/global_control.h>

#include "app_window/icon.hpp"
#include "app_window/window_app.hpp"
#include "core/repaint.hpp"
#include "runner/runner.hpp"
#include "update/apply.hpp"

namespace {
constexpr std::size_t kStartupParseThreads = 2;
}  // namespace

int main(int argc, char** argv) {
  using namespace velmora;
  // An error leaves the running build as it is: start normally.
  (void)update::apply_staged_update();

  app::window::StartArgs args;
  for (int i = 1; i < argc; ++i) {
    args.raw_args.emplace_back(argv[i]);
    args.paths.emplace_back(argv[i]);  // kept verbatim; opening decides
  }
  runner::RunnerOptions options;
  options.repaint = RepaintHandle::unattached();
  // Until the first frame is up, the loads' parse pool keeps to a few
  // threads: all of them beside the window's start-up take the cores the
  // main thread, the font bake and the GL driver need for it.
  options.on_first_frame = [pool = std::make_shared<tbb::global_control>(
                                tbb::global_control::max_allowed_parallelism,
                                kStartupParseThreads)]() mutable { pool.reset(); };
  app::window::start_loads_early(args, options.repaint);
  options.icon = app::window::window_icon;
  auto result =
      runner::run_native("Velmora", std::move(options), app::window::app_creator(std::move(args)));
  if (!result) {
    std::fprintf(stderr, "Error: %s\n", result.error().message.c_str());
    return 1;
  }
  return 0;
}
