#pragma once
// Shared pieces of the kernel benchmarks: the thread-count argument and the
// process user/sys time per iteration.
//
// Every benchmark runs once per thread count: 1 and the machine's hardware
// concurrency (the TBB pool is limited with tbb::global_control for the
// duration of the run). VELMORA_BENCH_THREADS=4,8 replaces that list.

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <sstream>
#include <string>
#include <thread>

#include <sys/resource.h>
#include <tbb/global_control.h>

namespace velmora::bench {

inline void thread_args(benchmark::internal::Benchmark* b) {
  b->ArgName("threads");
  if (const char* env = std::getenv("VELMORA_BENCH_THREADS")) {
    std::stringstream in(env);
    std::string item;
    while (std::getline(in, item, ','))
      b->Arg(std::stoi(item));
    return;
  }
  b->Arg(1);
  int hw = static_cast<int>(std::thread::hardware_concurrency());
  if (hw > 1) b->Arg(hw);
}

// Limits the TBB pool and reports process user and system time per
// iteration (the work runs on pool threads, which CPU time does not see).
class ThreadScope {
 public:
  explicit ThreadScope(benchmark::State& state)
      : state_(state),
        limit_(tbb::global_control::max_allowed_parallelism,
               static_cast<std::size_t>(state.range(0))) {
    getrusage(RUSAGE_SELF, &start_);
  }
  ~ThreadScope() {
    rusage end;
    getrusage(RUSAGE_SELF, &end);
    auto secs = [](const timeval& a, const timeval& b) {
      return static_cast<double>(b.tv_sec - a.tv_sec) +
             1e-6 * static_cast<double>(b.tv_usec - a.tv_usec);
    };
    double iters = static_cast<double>(state_.iterations());
    if (iters == 0) return;
    state_.counters["user_s"] = secs(start_.ru_utime, end.ru_utime) / iters;
    state_.counters["sys_s"] = secs(start_.ru_stime, end.ru_stime) / iters;
  }

 private:
  benchmark::State& state_;
  tbb::global_control limit_;
  rusage start_;
};

}  // namespace velmora::bench
