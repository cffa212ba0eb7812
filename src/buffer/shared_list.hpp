#pragma once
// A list that copies share until one of them changes it: a copy costs a
// reference count, not the list. Reads look like a const std::vector; every
// change goes through own(), which first gives this copy a list of its own
// when another copy (perhaps on another thread) still holds it. A list of
// 200,000 column names is 6 MB of fresh pages on each copy otherwise.
// Owned by one thread at a time; copies may go to other threads.

#include <atomic>
#include <cstddef>
#include <initializer_list>
#include <memory>
#include <utility>
#include <vector>

namespace velmora::buffer {

template <class T>
class SharedList {
 public:
  using value_type = T;
  using size_type = std::size_t;
  using const_iterator = typename std::vector<T>::const_iterator;
  using iterator = const_iterator;

  SharedList() = default;
  // A list of its own (implicit, so a vector is assigned as before).
  SharedList(std::vector<T> items)  // NOLINT(google-explicit-constructor)
      : list_(std::make_shared<std::vector<T>>(std::move(items))) {}
  SharedList(std::initializer_list<T> items) : SharedList(std::vector<T>(items)) {}
  // Shares a list another owner made as a non-const vector and changes only
  // while it is the sole holder (frame::Table keeps its names so).
  explicit SharedList(std::shared_ptr<const std::vector<T>> shared) : list_(std::move(shared)) {}

  const std::vector<T>& list() const { return list_ ? *list_ : none(); }
  operator const std::vector<T>&() const { return list(); }  // NOLINT
  const std::shared_ptr<const std::vector<T>>& shared() const { return list_; }
  // Whether both hold the very same list (not merely equal ones).
  bool shares(const SharedList& other) const { return list_ && list_ == other.list_; }

  std::size_t size() const { return list().size(); }
  bool empty() const { return list().empty(); }
  const T& operator[](std::size_t i) const { return list()[i]; }
  const T& at(std::size_t i) const { return list().at(i); }
  const T& front() const { return list().front(); }
  const T& back() const { return list().back(); }
  const T* data() const { return list().data(); }
  const_iterator begin() const { return list().begin(); }
  const_iterator end() const { return list().end(); }

  // The list to change: this copy's own, copied first while shared.
  // use_count() is a relaxed read: the fence orders our writes after the
  // reads of a copy another thread dropped, which its release of the
  // reference published. (gcc's ThreadSanitizer refuses fences.)
  std::vector<T>& own() {
    if (!list_) {
      list_ = std::make_shared<std::vector<T>>();
    } else if (list_.use_count() != 1) {
      list_ = std::make_shared<std::vector<T>>(*list_);
    } else {
#ifndef __SANITIZE_THREAD__
      std::atomic_thread_fence(std::memory_order_acquire);
#endif
    }
    // Every list here was made as a non-const vector (above, or by the owner
    // it is shared with), and no one else holds it now.
    return const_cast<std::vector<T>&>(*list_);
  }

  friend bool operator==(const SharedList& a, const SharedList& b) {
    return a.list_ == b.list_ || a.list() == b.list();
  }
  friend bool operator==(const SharedList& a, const std::vector<T>& b) {
    return a.list() == b;
  }

 private:
  static const std::vector<T>& none() {
    static const auto* empty = new std::vector<T>();
    return *empty;
  }

  // Null until first set. Changed in place only by own(), and only while no
  // other copy holds it.
  std::shared_ptr<const std::vector<T>> list_;
};

}  // namespace velmora::buffer
