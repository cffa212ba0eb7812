// The ThreadSanitizer run's own check: a few programs on the same TBB, with
// the same bridge and suppressions, whose reports are known beforehand.
// scripts/tsan runs each case and compares. Races must be reported (the
// bridge or a suppression hides nothing of our code inside TBB tasks); a
// correct join must not be (the bridge is loaded and still restates TBB's
// ordering: a TBB upgrade that changes the internals it hooks shows here).
//
//   velmora_tsan_canary CASE   CASE: race, memcpy_race, freed_race, join

#include <oneapi/tbb/global_control.h>
#include <oneapi/tbb/parallel_for.h>
#include <oneapi/tbb/task_arena.h>
#include <oneapi/tbb/task_group.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <string_view>
#include <thread>
#include <vector>

namespace {

// Ordering between the task and the main thread that TSan does not count as
// synchronisation: relaxed atomics. Waits until the task ran on a worker,
// so the race is between two threads whatever the scheduling.
std::atomic<bool> task_done{false};
// Where the main thread's reads go, so none is optimised away.
volatile int sink = 0;

void wait_for_task() {
  const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (!task_done.load(std::memory_order_relaxed)) {
    if (std::chrono::steady_clock::now() > give_up) {
      std::fprintf(stderr, "canary: no worker ran the task\n");
      std::_Exit(3);
    }
    std::this_thread::yield();
  }
}

// The main thread reads what a task writes, before wait(): a race.
int race() {
  tbb::task_group g;
  int value = 0;
  g.run([&] {
    value = 1;
    task_done.store(true, std::memory_order_relaxed);
  });
  wait_for_task();
  sink = value;
  g.wait();
  return 0;
}

// The same through memcpy, an intercepted call made inside a task body.
int memcpy_race() {
  tbb::task_group g;
  static char dst[4096];
  static char src[4096];
  volatile std::size_t n = sizeof dst;  // a real call, not inlined stores
  g.run([&] {
    std::memcpy(dst, src, n);
    task_done.store(true, std::memory_order_relaxed);
  });
  wait_for_task();
  sink = dst[100];
  g.wait();
  return 0;
}

// A task frees memory that the main thread still reads, before wait().
int freed_race() {
  tbb::task_group g;
  auto* block = new std::vector<int>(64, 7);
  int* data = block->data();
  g.run([&] {
    delete block;
    task_done.store(true, std::memory_order_relaxed);
  });
  wait_for_task();
  sink = data[3];
  g.wait();
  return 0;
}

// Correct: the writes of the tasks are read after the join.
int join() {
  std::vector<int> values(1000, 0);
  tbb::parallel_for(std::size_t{0}, values.size(), [&](std::size_t i) { values[i] = 1; });
  tbb::task_group g;
  int value = 0;
  g.run([&] { value = 2; });
  g.wait();
  long sum = value;
  for (int v : values)
    sum += v;
  return sum == 1002 ? 0 : 4;
}

}  // namespace

int main(int argc, char** argv) {
  const std::string_view c = argc == 2 ? argv[1] : "";
  int (*run)() = c == "race"          ? race
                 : c == "memcpy_race" ? memcpy_race
                 : c == "freed_race"  ? freed_race
                 : c == "join"        ? join
                                      : nullptr;
  if (!run) {
    std::fprintf(stderr, "usage: velmora_tsan_canary race|memcpy_race|freed_race|join\n");
    return 2;
  }
  // Workers even on a one-core machine: the races need a second thread.
  tbb::global_control workers(tbb::global_control::max_allowed_parallelism, 4);
  tbb::task_arena arena(4);
  return arena.execute(run);
}
