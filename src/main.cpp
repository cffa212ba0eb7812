// Program entry: finish a staged update (which replaces this process when it
// installs one), collect the paths to open and start reading them, and hand
// the main thread (with the window icon's decoder) to the window runner until
// the window closes.

#include <malloc.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include <tbb/global_control.h>

#include "app_window/icon.hpp"
#include "app_window/window_app.hpp"
#include "core/repaint.hpp"
#include "core/startup_hold.hpp"
#include "runner/runner.hpp"
#include "update/apply.hpp"

namespace {

// The software GL and Vulkan drivers allocate tens of MiB of small blocks
// for each frame they draw and free them again; with malloc's default trim
// threshold the heap gave that memory back after every frame and took it
// anew, fresh pages and a brk each time. While a load first-touches its
// columns on every core, those calls wait on the process's memory map, the
// frames stretched to a few a second, and the load, which can run only four
// batches ahead of the frames that take them in, slowed with them. The free
// memory at the top of each heap is kept up to this size instead; blocks
// malloc maps on their own are returned at once as before.
constexpr int kHeapTrimThreshold = 64 << 20;

// The main thread's heap is grown to this size before anything runs. The
// GL driver's shader compiler and the window's start allocate many small
// blocks on the main thread; grown 128 KiB at a time, the heap never held a
// whole aligned 2 MiB range, so where the kernel backs all memory with huge
// pages it still faulted these in one 4 KiB page at a time: tens of
// milliseconds of the start-up. Only this heap: a large growth step for
// every thread's heap made them resident in huge pages, some 64-105 MiB more
// at the peak of a 1 GB file.
constexpr std::size_t kMainHeapStart = 32 << 20;
constexpr int kDefaultHeapTopPad = 128 << 10;

// Blocks below malloc's 128 KiB map threshold come from the heap, so taking
// one when the heap's free top is short grows it by the block plus the pad.
// They go back at once and stay in the heap: far below the trim threshold.
void grow_main_heap() {
  constexpr std::size_t kBlock = 96 << 10;
  ::mallopt(M_TOP_PAD, static_cast<int>(kMainHeapStart));
  std::vector<void*> blocks;
  while (::mallinfo2().arena < kMainHeapStart && blocks.size() < 64) {
    void* b = std::malloc(kBlock);
    if (!b) break;
    blocks.push_back(b);
  }
  for (void* b : blocks)
    std::free(b);
  ::mallopt(M_TOP_PAD, kDefaultHeapTopPad);
}

}  // namespace

int main(int argc, char** argv) {
  using namespace velmora;
  ::mallopt(M_TRIM_THRESHOLD, kHeapTrimThreshold);
  grow_main_heap();
  // An error leaves the running build as it is: start normally.
  (void)update::apply_staged_update();

  app::window::StartArgs args;
  for (int i = 1; i < argc; ++i) {
    args.raw_args.emplace_back(argv[i]);
    args.paths.emplace_back(argv[i]);  // kept verbatim; opening decides
  }
  runner::RunnerOptions options;
  options.repaint = RepaintHandle::unattached();
  // Until the first frame is up, loads stop after their first batch: a load
  // running on all cores beside the window's start-up takes the CPU the
  // main thread, the font bake and the GL driver need for it. Until then TBB
  // also runs each loop on its caller alone, so the first batch is parsed
  // without starting the pool's workers, whose thread stacks and arena would
  // compete for the memory map with the libraries the window loads.
  auto* serial = new tbb::global_control(tbb::global_control::max_allowed_parallelism, 1);
  startup_hold().close([serial] { delete serial; });
  options.on_first_frame = [] { startup_hold().open(); };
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
