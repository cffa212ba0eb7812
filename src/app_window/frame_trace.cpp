/*
 * Formats the trace lines and supplies their numbers: CPU time per thread, time since process
 * start, and an update total that spans a frame's passes.
 */
#include "app_window/frame_trace.hpp"

#include <time.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <utility>

#include <fmt/format.h>

namespace velmora::app::window {

std::string format_trace_line(const TraceLine& l) {
  return fmt::format("velmora-trace frame={} update_ms={:.3f} rows={} load={} t={:.3f}\n", l.frame,
                     l.update_ms, l.rows_drawn, l.load_state, l.since_start_s);
}

std::optional<double> FramePassTotal::add(double ms, bool rerun_follows) {
  ms_ += ms;
  if (rerun_follows) return std::nullopt;
  // Hands out the sum and resets it in one step. Passes of 2.0 with a rerun and 1.5 without give
  // none, then 3.5, and the next frame starts from 0.
  return std::exchange(ms_, 0.0);
}

std::string format_save_trace_line(double wall_ms, double since_start_s) {
  return fmt::format("velmora-save ms={:.3f} t={:.3f}\n", wall_ms, since_start_s);
}

bool trace_enabled() {
  static const bool on = [] {
    const char* v = std::getenv("VELMORA_TRACE");
    return v && std::strcmp(v, "1") == 0;
  }();
  return on;
}

double thread_cpu_ms() {
  timespec ts{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
  return static_cast<double>(ts.tv_sec) * 1e3 + static_cast<double>(ts.tv_nsec) / 1e6;
}

double seconds_since_process_start() {
  // Field 22 of /proc/self/stat: start time in clock ticks after boot.
  static const double start_s = [] {
    std::ifstream in("/proc/self/stat");
    std::string all((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // The command name before this parenthesis may itself hold spaces or parentheses, so only the
    // last one is a reliable mark.
    const auto close = all.rfind(')');
    if (close == std::string::npos) return -1.0;
    std::istringstream rest(all.substr(close + 2));
    std::string field;
    // The text now starts at field 3, so the loop ends with field 22 in `field`.
    for (int i = 3; i <= 22 && rest >> field; ++i) {
    }
    return std::strtod(field.c_str(), nullptr) / static_cast<double>(sysconf(_SC_CLK_TCK));
  }();
  timespec ts{};
  // This clock also counts from boot, suspend included, which makes the difference meaningful.
  clock_gettime(CLOCK_BOOTTIME, &ts);
  const double now = static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) / 1e9;
  return start_s < 0 ? 0 : now - start_s;
}

}  // namespace velmora::app::window
