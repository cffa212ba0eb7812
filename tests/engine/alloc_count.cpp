#include "alloc_count.hpp"

#include <cstdlib>
#include <new>

// Every allocation of this test program goes through here; while the thread
// counts, its bytes are added up. (The compiler takes the free() below for
// one of a pointer from new, which it is not: this new is malloc.) The array
// and no-throw forms come here too, so every delete frees what this new gave.
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
namespace {
thread_local bool t_counting = false;
thread_local std::uint64_t t_bytes = 0;
}  // namespace

void* operator new(std::size_t n) {
  if (t_counting) t_bytes += n;
  if (void* p = std::malloc(n == 0 ? 1 : n)) return p;
  throw std::bad_alloc();
}
void operator delete(void* p) noexcept {
  std::free(p);
}
void operator delete(void* p, std::size_t) noexcept {
  std::free(p);
}
void* operator new[](std::size_t n) {
  return ::operator new(n);
}
void* operator new(std::size_t n, const std::nothrow_t&) noexcept {
  try {
    return ::operator new(n);
  } catch (...) {
    return nullptr;
  }
}
void* operator new[](std::size_t n, const std::nothrow_t& t) noexcept {
  return ::operator new(n, t);
}
void operator delete[](void* p) noexcept {
  std::free(p);
}
void operator delete[](void* p, std::size_t) noexcept {
  std::free(p);
}
void operator delete(void* p, const std::nothrow_t&) noexcept {
  std::free(p);
}
void operator delete[](void* p, const std::nothrow_t&) noexcept {
  std::free(p);
}

namespace velmora::engine::testing {

void start_counting_bytes() {
  t_bytes = 0;
  t_counting = true;
}

std::uint64_t stop_counting_bytes() {
  t_counting = false;
  return t_bytes;
}

}  // namespace velmora::engine::testing
