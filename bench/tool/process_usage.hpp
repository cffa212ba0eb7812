#pragma once
// What the kernel charged this process so far: system CPU time and context
// switches of every thread (getrusage). Two readings bracket a measured part,
// so a run shows how much of its time went to the kernel and to hand-offs.

#include <cstdint>

#include <sys/resource.h>

namespace velmora::bench {

struct ProcessUsage {
  double sys_s = 0;
  std::uint64_t ctx_switches = 0;  // voluntary + involuntary

  static ProcessUsage now() {
    rusage u{};
    ::getrusage(RUSAGE_SELF, &u);
    ProcessUsage p;
    p.sys_s =
        static_cast<double>(u.ru_stime.tv_sec) + static_cast<double>(u.ru_stime.tv_usec) * 1e-6;
    p.ctx_switches =
        static_cast<std::uint64_t>(u.ru_nvcsw) + static_cast<std::uint64_t>(u.ru_nivcsw);
    return p;
  }
  ProcessUsage since(const ProcessUsage& before) const {
    return {sys_s - before.sys_s, ctx_switches - before.ctx_switches};
  }
};

}  // namespace velmora::bench
