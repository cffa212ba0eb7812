#pragma once
// The opt-in frame trace: with VELMORA_TRACE=1 in the environment, one line
// per frame on standard error, for measurements and the end-to-end tests:
//   velmora-trace frame=N update_ms=T rows=R load=STATE t=S
// N the frame number, T the CPU time update_frame took on the main thread in
// milliseconds over all the frame's passes (a discard runs the update again
// at once; the line follows the last pass), R the body rows the panes drew, STATE the active tab's
// load state (none, loading, parse_error, done, failed) and S the seconds since the process
// started. The runner's save between frames (every 30 s and at exit) adds a line of its own:
//   velmora-save ms=W t=S
// W the wall time the save held the main thread, in milliseconds. After the
// frames an input asked for, once the window has nothing more to draw:
//   velmora-idle
// Main thread.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace velmora::app::window {

struct TraceLine {
  std::uint64_t frame = 0;
  double update_ms = 0;
  std::uint64_t rows_drawn = 0;
  std::string_view load_state = "none";
  double since_start_s = 0;
};

std::string format_trace_line(const TraceLine& line);

// The update time of a frame's passes, summed until the pass after which no
// rerun follows.
class FramePassTotal {
 public:
  // This pass took `ms`; the frame's total when it was the last pass.
  std::optional<double> add(double ms, bool rerun_follows);

 private:
  double ms_ = 0;
};
std::string format_save_trace_line(double wall_ms, double since_start_s);

inline constexpr const char* kTraceIdleLine = "velmora-idle\n";

// Whether VELMORA_TRACE is "1" (read once).
bool trace_enabled();

// CPU time of the calling thread, in milliseconds.
double thread_cpu_ms();
// Seconds since the process started (from the kernel's start time, so the
// time before main counts too).
double seconds_since_process_start();

}  // namespace velmora::app::window
