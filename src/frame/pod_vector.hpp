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
        cap_(std::exchange(o.cap_, 0)),
        storage_(std::exchange(o.storage_, detail::PodStorage::Heap)) {}
  PodVector& operator=(PodVector&& o) noexcept {
    if (this != &o) {
      release();
      data_ = std::exchange(o.data_, nullptr);
      size_ = std::exchange(o.size_, 0);
      cap_ = std::exchange(o.cap_, 0);
      storage_ = std::exchange(o.storage_, detail::PodStorage::Heap);
    }
    return *this;
  }
  ~PodVector() { release(); }

  // Takes over `capacity` elements at `data`, the first `size` of them set.
  // The page-rounded range must be page-aligned memory of a private anonymous
  // mapping that nothing else releases: the vector unmaps it like its own
  // mappings. Lets a producer carve many vectors out of one huge-page mapping.
  static PodVector adopt_mapping(T* data, std::size_t size, std::size_t capacity) {
    PodVector v;
    v.data_ = data;
    v.size_ = size;
    v.cap_ = capacity;
    v.storage_ = detail::PodStorage::Mapped;
    return v;
  }

  // Uses `size` elements at `data` that belong to someone else (a slab that
  // the owner of the vector keeps alive longer than the vector). The vector
  // never releases them; growing it first copies them into memory of its own.
  static PodVector borrow(T* data, std::size_t size) {
    PodVector v;
    v.data_ = data;
    v.size_ = size;
    v.cap_ = size;
    v.storage_ = detail::PodStorage::Borrowed;
    return v;
  }

  T* data() { return data_; }
  const T* data() const { return data_; }
  std::size_t size() const { return size_; }
  std::size_t capacity() const { return cap_; }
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
    if (n <= cap_) return;
    if (data_) {
      data_ = static_cast<T*>(
          detail::pod_reallocate(data_, cap_ * sizeof(T), n * sizeof(T), &storage_));
    } else {
      data_ = static_cast<T*>(detail::pod_allocate(n * sizeof(T), &storage_));
    }
    cap_ = n;
  }
  // New elements are left uninitialised.
  void resize(std::size_t n) {
    if (n > cap_) reserve(grow_to(n));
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
    if (size_ == cap_) reserve(grow_to(size_ + 1));
    data_[size_++] = v;
  }
  void append(const T* src, std::size_t n) {
    if (size_ + n > cap_) reserve(grow_to(size_ + n));
    if (n) std::memcpy(data_ + size_, src, n * sizeof(T));
    size_ += n;
  }
  void shrink_to_fit() {
    if (size_ == cap_ || !data_) return;
    if (size_ == 0) {
      release();
      return;
    }
    data_ = static_cast<T*>(
        detail::pod_reallocate(data_, cap_ * sizeof(T), size_ * sizeof(T), &storage_));
    cap_ = size_;
  }

 private:
  std::size_t grow_to(std::size_t need) const {
    std::size_t c = cap_ < 8 ? 8 : cap_ + cap_ / 2;
    return c < need ? need : c;
  }
  void release() {
    if (data_) detail::pod_free(data_, cap_ * sizeof(T), storage_);
    data_ = nullptr;
    size_ = cap_ = 0;
    storage_ = detail::PodStorage::Heap;
  }

  T* data_ = nullptr;
  std::size_t size_ = 0;
  std::size_t cap_ = 0;
  detail::PodStorage storage_ = detail::PodStorage::Heap;
};

}  // namespace velmora::frame
