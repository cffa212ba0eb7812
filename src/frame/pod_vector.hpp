#pragma once
// Growable array of trivially copyable values for column data.
//
// Large arrays are mapped directly and asked to use transparent huge pages:
// on these machines a 4 KiB page fault costs more than parsing the bytes in
// it. Growth never initialises memory, so pages are first touched by the
// thread that writes the values (the parse workers), not by the allocator.
// Not thread-safe; a PodVector is owned by one builder, then frozen in a Chunk.

#include <cstddef>
#include <cstring>
#include <span>
#include <type_traits>
#include <utility>

namespace velmora::frame {

namespace detail {
// Where a vector's memory comes from, and so how it is released.
enum class PodStorage : unsigned char {
  Heap,      // malloc
  Mapped,    // a mapping of its own
  Borrowed,  // someone else's: never released by the vector, copied on growth
};
// Returns at least `bytes` of memory; *storage tells how to release it.
void* pod_allocate(std::size_t bytes, PodStorage* storage);
void* pod_reallocate(void* p, std::size_t old_bytes, std::size_t new_bytes, PodStorage* storage);
void pod_free(void* p, std::size_t bytes, PodStorage storage);

// Takes over `bytes` of page-aligned memory of a private anonymous mapping
// that nothing else releases, and unmaps it on destruction. A producer that
// carves the vectors of one chunk out of a huge-page mapping lets them borrow
// from one of these: one unmap for the chunk, not one per vector (each unmap
// of a threaded process interrupts every core that runs one of its threads).
class OwnedMapping {
 public:
  OwnedMapping() = default;
  OwnedMapping(void* p, std::size_t bytes) : p_(p), bytes_(bytes) {}
  OwnedMapping(OwnedMapping&& o) noexcept
      : p_(std::exchange(o.p_, nullptr)), bytes_(std::exchange(o.bytes_, 0)) {}
  OwnedMapping& operator=(OwnedMapping&& o) noexcept {
    if (this != &o) {
      release();
      p_ = std::exchange(o.p_, nullptr);
      bytes_ = std::exchange(o.bytes_, 0);
    }
    return *this;
  }
  ~OwnedMapping() { release(); }

 private:
  void release() {
    if (p_) pod_free(p_, bytes_, PodStorage::Mapped);
    p_ = nullptr;
  }
  void* p_ = nullptr;
  std::size_t bytes_ = 0;
};
}  // namespace detail

template <class T>
class PodVector {
  static_assert(std::is_trivially_copyable_v<T>);

 public:
  PodVector() = default;
  explicit PodVector(std::size_t n) { resize(n); }
  PodVector(const PodVector&) = delete;
  PodVector& operator=(const PodVector&) = delete;
  PodVector(PodVector&& o) noexcept
      : data_(std::exchange(o.data_, nullptr)),
        size_(std::exchange(o.size_, 0)),
        packed_(std::exchange(o.packed_, 0)) {}
  PodVector& operator=(PodVector&& o) noexcept {
    if (this != &o) {
      release();
      data_ = std::exchange(o.data_, nullptr);
      size_ = std::exchange(o.size_, 0);
      packed_ = std::exchange(o.packed_, 0);
    }
    return *this;
  }
  ~PodVector() { release(); }

  // Uses `size` elements at `data` that belong to someone else (a slab that
  // the owner of the vector keeps alive longer than the vector). The vector
  // never releases them; growing it first copies them into memory of its own.
  static PodVector borrow(T* data, std::size_t size) {
    PodVector v;
    v.data_ = data;
    v.size_ = size;
    v.set(size, detail::PodStorage::Borrowed);
    return v;
  }

  T* data() { return data_; }
  const T* data() const { return data_; }
  std::size_t size() const { return size_; }
  std::size_t capacity() const { return cap(); }
  bool empty() const { return size_ == 0; }
  T& operator[](std::size_t i) { return data_[i]; }
  const T& operator[](std::size_t i) const { return data_[i]; }
  T* begin() { return data_; }
  T* end() { return data_ + size_; }
  const T* begin() const { return data_; }
  const T* end() const { return data_ + size_; }
  std::span<T> span() { return {data_, size_}; }
  std::span<const T> span() const { return {data_, size_}; }

  void reserve(std::size_t n) {
    if (n <= cap()) return;
    detail::PodStorage st = storage();
    if (data_) {
      data_ = static_cast<T*>(detail::pod_reallocate(data_, cap() * sizeof(T), n * sizeof(T), &st));
    } else {
      data_ = static_cast<T*>(detail::pod_allocate(n * sizeof(T), &st));
    }
    set(n, st);
  }
  // New elements are left uninitialised.
  void resize(std::size_t n) {
    if (n > cap()) reserve(grow_to(n));
    size_ = n;
  }
  void resize(std::size_t n, const T& fill) {
    std::size_t old = size_;
    resize(n);
    for (std::size_t i = old; i < n; ++i)
      data_[i] = fill;
  }
  void clear() { size_ = 0; }
  void push_back(const T& v) {
    if (size_ == cap()) reserve(grow_to(size_ + 1));
    data_[size_++] = v;
  }
  void append(const T* src, std::size_t n) {
    if (size_ + n > cap()) reserve(grow_to(size_ + n));
    if (n) std::memcpy(data_ + size_, src, n * sizeof(T));
    size_ += n;
  }
  void shrink_to_fit() {
    if (size_ == cap() || !data_) return;
    if (size_ == 0) {
      release();
      return;
    }
    detail::PodStorage st = storage();
    data_ =
        static_cast<T*>(detail::pod_reallocate(data_, cap() * sizeof(T), size_ * sizeof(T), &st));
    set(size_, st);
  }

 private:
  std::size_t grow_to(std::size_t need) const {
    const std::size_t now = cap();
    std::size_t c = now < 8 ? 8 : now + now / 2;
    return c < need ? need : c;
  }
  void release() {
    if (data_) detail::pod_free(data_, cap() * sizeof(T), storage());
    data_ = nullptr;
    size_ = 0;
    packed_ = 0;
  }

  T* data_ = nullptr;
  std::size_t size_ = 0;
  // The capacity in the low bits, the storage kind in the top two: columns
  // hold millions of these (six per chunk), so 24 bytes instead of 32 count.
  static constexpr unsigned kStorageShift = 62;
  static constexpr std::size_t kCapMask = (std::size_t{1} << kStorageShift) - 1;
  std::size_t cap() const { return packed_ & kCapMask; }
  detail::PodStorage storage() const {
    return static_cast<detail::PodStorage>(packed_ >> kStorageShift);
  }
  void set(std::size_t capacity, detail::PodStorage storage) {
    packed_ = (capacity & kCapMask) | (static_cast<std::size_t>(storage) << kStorageShift);
  }
  std::size_t packed_ = 0;  // Heap storage, no capacity
};

static_assert(sizeof(PodVector<char>) == 3 * sizeof(void*));

}  // namespace velmora::frame
