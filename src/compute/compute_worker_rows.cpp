#include "compute/compute_worker_rows.hpp"

#include <sys/mman.h>

#include <algorithm>
#include <cstdint>

#include <tbb/blocked_range.h>
#include <tbb/parallel_for.h>

namespace velmora::compute {
namespace {

constexpr std::size_t kHugeFrom = std::size_t{4} << 20;  // bytes
constexpr std::uintptr_t kPage = 4096;

constexpr std::uintptr_t kStripe = std::uintptr_t{2} << 20;  // one huge page

// Faults the pages of [begin, end) in from the pool's threads, a huge page
// per task. Fresh pages cost far more to fault than to fill here, and faults
// taken on one thread run one after another; the zero fill that follows then
// only writes present pages. Where the kernel lacks the advice, nothing
// happens and the fill faults them as before.
void populate_in_parallel(std::uintptr_t begin, std::uintptr_t end) {
  tbb::parallel_for(std::uintptr_t{0}, (end - begin + kStripe - 1) / kStripe,
                    [&](std::uintptr_t i) {
                      const std::uintptr_t from = begin + i * kStripe;
                      const std::uintptr_t to = std::min(end, from + kStripe);
                      ::madvise(reinterpret_cast<void*>(from), to - from, MADV_POPULATE_WRITE);
                    });
}

}  // namespace

RowList zeroed_rows(std::size_t n, std::size_t capacity) {
  RowList rows;
  capacity = std::max(n, capacity);
  rows.reserve(capacity);
  const std::size_t bytes = n * sizeof(std::uint32_t);
  if (bytes >= kHugeFrom) {
    // Advice on the whole pages inside the allocation, before anything
    // touches them; ignored where huge pages are not available.
    const auto data = reinterpret_cast<std::uintptr_t>(rows.data());
    const auto begin = (data + kPage - 1) & ~(kPage - 1);
    const auto end = (data + capacity * sizeof(std::uint32_t)) & ~(kPage - 1);
    if (end > begin) {
      ::madvise(reinterpret_cast<void*>(begin), end - begin, MADV_HUGEPAGE);
      populate_in_parallel(begin, std::min(end, (data + bytes) & ~(kPage - 1)));
    }
  }
  rows.resize(n);
  return rows;
}

RowList identity_rows(std::size_t n, std::size_t capacity) {
  RowList rows = zeroed_rows(n, capacity);
  tbb::parallel_for(tbb::blocked_range<std::size_t>(0, n, std::size_t{1} << 16),
                    [&](const tbb::blocked_range<std::size_t>& r) {
                      for (std::size_t i = r.begin(); i < r.end(); ++i)
                        rows[i] = static_cast<std::uint32_t>(i);
                    });
  return rows;
}

void release_unused_room(const RowList& rows) {
  const auto data = reinterpret_cast<std::uintptr_t>(rows.data());
  const std::uintptr_t begin =
      (data + rows.size() * sizeof(std::uint32_t) + kPage - 1) & ~(kPage - 1);
  const std::uintptr_t end = (data + rows.capacity() * sizeof(std::uint32_t)) & ~(kPage - 1);
  if (end > begin) {
    ::madvise(reinterpret_cast<void*>(begin), end - begin, MADV_DONTNEED);
  }
}

}  // namespace velmora::compute
