#pragma once
// This process's resident memory from /proc/self/status, and what a tab
// still has to do after its load: shared by the commands that measure a
// phase of a tab's life.

#include <cstdio>
#include <fstream>
#include <string>
#include <string_view>

#include "engine/tab_document.hpp"

namespace velmora::bench {

// VmHWM, VmRSS or another "kB" field of this process in MiB.
inline double status_mib(std::string_view field) {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line)) {
    if (line.rfind(field, 0) == 0) {
      unsigned long long kib = 0;
      std::sscanf(line.c_str() + field.size() + 1, "%llu", &kib);
      return static_cast<double>(kib) / 1024.0;
    }
  }
  return 0;
}

// Starts a new peak: VmHWM drops to the current VmRSS.
inline void reset_peak() {
  std::ofstream("/proc/self/clear_refs") << "5";
}

// The jobs a finished load starts (rechunk, typing, the width scan and the
// compute they cause) have all run.
inline bool after_load_jobs_done(const engine::TabDocument& tab) {
  return !(tab.rechunk_wanted || tab.classify_wanted || tab.width_scan_wanted ||
           !tab.pending_conversions.empty() || !tab.rechunk_slot.empty() ||
           !tab.sentinel_classify_slot.empty() || !tab.sentinel_cast_slot.empty() ||
           !tab.width_scan_slot.empty() || !tab.compute_slot.empty() || tab.recompute_pending);
}

}  // namespace velmora::bench
