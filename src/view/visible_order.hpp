#pragma once
// The display order of a tab's columns, kept between frames: a table of
// 200,000 columns must not build a list of 200,000 entries for every reader
// in every frame. Main thread only.

#include <cstddef>
#include <cstdint>
#include <span>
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
  const std::vector<std::size_t>& get(const ViewSpec& view, std::size_t n,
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
  std::vector<std::size_t> order_;
  std::uint64_t serial_ = 0;
};

// A fresh value for a cache's serial; counts up from 1 for the whole process.
std::uint64_t next_cache_serial();

}  // namespace velmora::view
