#pragma once
// Bytes the calling thread allocates while a piece of code runs: every
// operator new of a test program linking alloc_count.cpp goes through a
// counter. A step that copies or builds a per-column list of a wide table, or
// a frame that copies a big text per cell, shows there.

#include <cstdint>
#include <utility>

namespace velmora::engine::testing {

void start_counting_bytes();
std::uint64_t stop_counting_bytes();  // bytes this thread allocated since the start

template <class F>
std::uint64_t bytes_allocated_by(F&& f) {
  start_counting_bytes();
  std::forward<F>(f)();
  return stop_counting_bytes();
}

}  // namespace velmora::engine::testing
