/*
 * Allocates, resizes and releases raw buffers, using malloc below 1 MiB and anonymous mappings
 * from there up. The storage kind written to *storage must travel with the pointer, since it
 * selects free, munmap or no release at all. The byte count must travel too, because the length to
 * unmap or remap is recomputed from it.
 */
#include "frame/pod_vector.hpp"

#include <cstdlib>
#include <cstring>
#include <new>

#include <sys/mman.h>

namespace velmora::frame::detail {

namespace {
// Below this, malloc's arenas are cheaper than a mapping of our own.
constexpr std::size_t kMapThreshold = std::size_t{1} << 20;
constexpr std::size_t kPage = 4096;

// The mask works because kPage is a power of two: 4096 stays 4096, 4097 becomes 8192.
std::size_t round_to_page(std::size_t b) {
  return (b + kPage - 1) & ~(kPage - 1);
}

void* map_bytes(std::size_t bytes) {
  void* p = ::mmap(nullptr, round_to_page(bytes), PROT_READ | PROT_WRITE,
                   MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
  if (p == MAP_FAILED) throw std::bad_alloc();
  ::madvise(p, round_to_page(bytes), MADV_HUGEPAGE);  // advisory: ignored where unsupported
  return p;
}
}  // namespace

void* pod_allocate(std::size_t bytes, PodStorage* storage) {
  if (bytes >= kMapThreshold) {
    *storage = PodStorage::Mapped;
    return map_bytes(bytes);
  }
  *storage = PodStorage::Heap;
  // malloc(0) may return null, which would pass for exhaustion, so at least one byte is requested.
  void* p = std::malloc(bytes ? bytes : 1);
  if (!p) throw std::bad_alloc();
  return p;
}

void* pod_reallocate(void* p, std::size_t old_bytes, std::size_t new_bytes, PodStorage* storage) {
  if (*storage == PodStorage::Borrowed) {
    // Overwrites *storage, so the copy is owned; the lender's memory is not released.
    void* q = pod_allocate(new_bytes, storage);
    std::memcpy(q, p, old_bytes < new_bytes ? old_bytes : new_bytes);
    return q;
  }
  if (*storage == PodStorage::Mapped) {
    // The heap block is obtained before the unmap, so a failed malloc leaves the mapping and its
    // kind intact.
    if (new_bytes < kMapThreshold && new_bytes < old_bytes) {
      void* q = std::malloc(new_bytes ? new_bytes : 1);
      if (!q) throw std::bad_alloc();
      std::memcpy(q, p, new_bytes);
      ::munmap(p, round_to_page(old_bytes));
      *storage = PodStorage::Heap;
      return q;
    }
    // The kernel moves page tables, not bytes.
    void* q = ::mremap(p, round_to_page(old_bytes), round_to_page(new_bytes), MREMAP_MAYMOVE);
    if (q == MAP_FAILED) throw std::bad_alloc();
    if (new_bytes > old_bytes) ::madvise(q, round_to_page(new_bytes), MADV_HUGEPAGE);
    return q;
  }
  if (new_bytes >= kMapThreshold) {
    void* q = map_bytes(new_bytes);
    std::memcpy(q, p, old_bytes < new_bytes ? old_bytes : new_bytes);
    std::free(p);
    *storage = PodStorage::Mapped;
    return q;
  }
  void* q = std::realloc(p, new_bytes ? new_bytes : 1);
  // A failed realloc keeps the old block, so the caller still owns p when this throws.
  if (!q) throw std::bad_alloc();
  return q;
}

void pod_free(void* p, std::size_t bytes, PodStorage storage) {
  switch (storage) {
    case PodStorage::Mapped:
      ::munmap(p, round_to_page(bytes));
      break;
    case PodStorage::Heap:
      std::free(p);
      break;
    case PodStorage::Borrowed:
      break;
  }
}

}  // namespace velmora::frame::detail
