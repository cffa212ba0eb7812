#pragma once
// The display order of a tab's columns, kept between frames: a table of
// 200,000 columns must not build a list of 200,000 entries for every reader
// in every frame. Main thread only.

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <span>
#include <type_traits>
#include <vector>

#include "view/rules.hpp"
#include "view/view_spec.hpp"

namespace velmora::view {

// Holds the last visible_column_order it made and what it was made from (the
// base order, the visibility flags, the column count and the enabled group
// columns). get() compares those with the view it is given, a plain pass over
// two flat lists, and builds the order again only when one differs, so an
// edit made anywhere (a drag, a menu, a restored session) is seen at once.
class VisibleOrderCache {
 public:
  // The reference holds until the next get() that rebuilds.
  const std::vector<std::size_t>& get(const ViewSpec& view, std::size_t n,
                                      std::span<const GroupKey> group_keys) {
    return *shared(view, n, group_keys);
  }
  // The same order, kept alive for as long as the caller holds it: a frame
  // that reads it throughout while its own steps edit the view (a header
  // dropped, a column hidden from a menu) keeps the order it started with.
  std::shared_ptr<const std::vector<std::size_t>> shared(const ViewSpec& view, std::size_t n,
                                                         std::span<const GroupKey> group_keys);
  // Changes with every rebuild, and is never the same for two rebuilds in
  // the process: what is derived from the order can key on it.
  std::uint64_t serial() const { return serial_; }

  bool operator==(const VisibleOrderCache&) const = default;

 private:
  bool valid_ = false;
  std::size_t n_ = 0;
  std::vector<std::size_t> groups_;
  std::vector<std::size_t> base_order_;
  std::vector<bool> shown_;
  std::shared_ptr<const std::vector<std::size_t>> order_;
  std::uint64_t serial_ = 0;
};

// A fresh value for a cache's serial; counts up from 1 for the whole process.
std::uint64_t next_cache_serial();

// Whether two lists hold the same values, for the caches' keys: their bytes
// first (equal bytes are equal values; padding or a reset optional can only
// make bytes differ where values are equal, which the element compare then
// settles), so an unchanged key of 200,000 entries costs one memcmp.
template <class T>
bool same_list(const std::vector<T>& a, const std::vector<T>& b) {
  static_assert(std::is_trivially_copyable_v<T>);
  if (a.size() != b.size()) return false;
  if (a.empty() || std::memcmp(a.data(), b.data(), a.size() * sizeof(T)) == 0) return true;
  return a == b;
}

// The same for flags, a word at a time where the library shows its words.
bool same_flags(const std::vector<bool>& a, const std::vector<bool>& b);

}  // namespace velmora::view
