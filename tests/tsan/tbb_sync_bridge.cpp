// Tells ThreadSanitizer about the ordering that oneTBB's uninstrumented
// synchronisation gives.
//
// Debian's libtbb is not instrumented, so TSan cannot see how its task queues,
// steals and joins order memory: every task looks unordered against the thread
// that spawned it, and against the task that last used its memory. This
// library restates that ordering and nothing more:
//
// - libtbb and, with TBB_USE_PROFILING_TOOLS=2, the inline parts of the TBB
//   headers report through their ITT hooks (the protocol thread checkers use):
//   "releasing" right before an object is published to another thread (a task
//   before its spawn, a wait context as a task ends), "acquired" right after
//   one is taken (the wait context after the join). Each becomes
//   __tsan_release / __tsan_acquire on the same address. libtbb loads this
//   library for that when INTEL_LIBITTNOTIFY64 names it and
//   INTEL_ITTNOTIFY_GROUPS includes "sync".
// - Task objects come from libtbb's small-object pool, which hands a block that
//   one thread freed to another thread without any step TSan sees. Freeing a
//   block releases on its address and getting one acquires, as malloc and free
//   do for TSan's own allocator. These wrappers replace libtbb's exports, so
//   the library must be preloaded (LD_PRELOAD) to come before libtbb.
// - A join ends when libtbb's wait loop reads a wait context's count as zero
//   with an acquire load; the headers notify before the tasks' decrements, not
//   after them, so returning from a wait acquires on the count itself.
//
// scripts/tsan sets all three variables. Built without instrumentation: it runs
// inside libtbb's own calls.

#include <dlfcn.h>
#include <sanitizer/tsan_interface.h>

#include <oneapi/tbb/detail/_small_object_pool.h>
#include <oneapi/tbb/detail/_task.h>
#include <oneapi/tbb/task_arena.h>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

extern "C" {

// Seen by libtbb's loader: its presence selects the by-name lookup of the hooks.
const char* __itt_api_version(void) {
  return "velmora tsan bridge";
}

void __itt_sync_releasing(void* addr) {
  __tsan_release(addr);
}
void __itt_sync_acquired(void* addr) {
  __tsan_acquire(addr);
}

// Starting and giving up a wait order nothing.
void __itt_sync_prepare(void*) {}
void __itt_sync_cancel(void*) {}

}  // extern "C"

namespace {

template <typename Fn>
Fn next_symbol(const char* name) {
  void* sym = dlsym(RTLD_NEXT, name);
  if (sym == nullptr) {
    std::fprintf(stderr, "tsan bridge: %s not found in libtbb\n", name);
    std::abort();
  }
  return reinterpret_cast<Fn>(sym);
}

using d1_pool = tbb::detail::d1::small_object_pool;
using d1_data = tbb::detail::d1::execution_data;
using d1_task = tbb::detail::d1::task;
using d1_context = tbb::detail::d1::task_group_context;
using d1_wait = tbb::detail::d1::wait_context;

// The count follows one 64-bit word of version and traits (detail/_task.h).
static_assert(sizeof(d1_wait) == 2 * sizeof(std::uint64_t));
void acquire_wait_count(d1_wait& wait) {
  __tsan_acquire(reinterpret_cast<char*>(&wait) + sizeof(std::uint64_t));
}

}  // namespace

namespace tbb::detail::r1 {

void* allocate(d1_pool*& pool, std::size_t bytes, const d1_data& ed) {
  static auto real = next_symbol<void* (*)(d1_pool*&, std::size_t, const d1_data&)>(
      "_ZN3tbb6detail2r18allocateERPNS0_2d117small_object_poolEmRKNS2_14execution_dataE");
  void* block = real(pool, bytes, ed);
  __tsan_acquire(block);
  return block;
}

void* allocate(d1_pool*& pool, std::size_t bytes) {
  static auto real = next_symbol<void* (*)(d1_pool*&, std::size_t)>(
      "_ZN3tbb6detail2r18allocateERPNS0_2d117small_object_poolEm");
  void* block = real(pool, bytes);
  __tsan_acquire(block);
  return block;
}

void deallocate(d1_pool& pool, void* block, std::size_t bytes, const d1_data& ed) {
  static auto real = next_symbol<void (*)(d1_pool&, void*, std::size_t, const d1_data&)>(
      "_ZN3tbb6detail2r110deallocateERNS0_2d117small_object_poolEPvmRKNS2_14execution_dataE");
  __tsan_release(block);
  real(pool, block, bytes, ed);
}

void deallocate(d1_pool& pool, void* block, std::size_t bytes) {
  static auto real = next_symbol<void (*)(d1_pool&, void*, std::size_t)>(
      "_ZN3tbb6detail2r110deallocateERNS0_2d117small_object_poolEPvm");
  __tsan_release(block);
  real(pool, block, bytes);
}

void execute_and_wait(d1_task& task, d1_context& task_ctx, d1_wait& wait, d1_context& wait_ctx) {
  static auto real = next_symbol<void (*)(d1_task&, d1_context&, d1_wait&, d1_context&)>(
      "_ZN3tbb6detail2r116execute_and_waitERNS0_2d14taskERNS2_18task_group_contextERNS2_12wait_"
      "contextES6_");
  real(task, task_ctx, wait, wait_ctx);
  acquire_wait_count(wait);
}

void wait(d1_wait& wait, d1_context& ctx) {
  static auto real = next_symbol<void (*)(d1_wait&, d1_context&)>(
      "_ZN3tbb6detail2r14waitERNS0_2d112wait_contextERNS2_18task_group_contextE");
  real(wait, ctx);
  acquire_wait_count(wait);
}

// Enqueued tasks pass through libtbb's FIFO stream, which reports nothing:
// the task is released here, and acquired where libtbb takes any task.
void enqueue(d1_task& task, tbb::detail::d1::task_arena_base* arena) {
  static auto real = next_symbol<void (*)(d1_task&, tbb::detail::d1::task_arena_base*)>(
      "_ZN3tbb6detail2r17enqueueERNS0_2d14taskEPNS2_15task_arena_baseE");
  __tsan_release(&task);
  real(task, arena);
}

void enqueue(d1_task& task, d1_context& ctx, tbb::detail::d1::task_arena_base* arena) {
  static auto real =
      next_symbol<void (*)(d1_task&, d1_context&, tbb::detail::d1::task_arena_base*)>(
          "_ZN3tbb6detail2r17enqueueERNS0_2d14taskERNS2_18task_group_contextEPNS2_15task_arena_"
          "baseE");
  __tsan_release(&task);
  real(task, ctx, arena);
}

}  // namespace tbb::detail::r1
