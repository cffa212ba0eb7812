#pragma once
// Packing leading sort keys into one 64-bit code per row (internal to
// src/frame). Integers and booleans map to their offset from the column's
// smallest value, texts of few distinct values to their rank in byte order;
// nulls take code 0 of every key, so they come first in either direction.
// When the codes of several keys fit 64 bits side by side, one sort of the
// codes orders the rows by all of them at once: no run of ties has to be
// refined with scattered reads of the next key. A text of few distinct values
// also needs no refinement past its first 7 bytes.

#include <cstdint>
#include <optional>
#include <span>

#include "frame/pod_vector.hpp"
#include "frame/sort.hpp"

namespace velmora::frame::detail {

struct PackedKeys {
  // One per row; comparing codes compares rows by keys[0, key_count) in
  // order, each ascending or descending as asked, nulls first. Codes of at
  // most 32 bits are kept in narrow_codes instead (codes stays empty), which
  // halves the largest buffer of the sort.
  PodVector<std::uint64_t> codes;
  PodVector<std::uint32_t> narrow_codes;
  std::size_t key_count = 0;
};

// Most distinct texts a key may hold to be packed: more make the dictionary
// cost more than refining the runs of the text key.
inline constexpr std::size_t kMaxPackedTexts = std::size_t{1} << 16;

// The codes of the longest prefix of keys that fits 64 bits, or nothing when
// packing would not pay (fewer than two keys fit and none of them is a text).
// Floats are never packed. Runs on the TBB pool.
std::optional<PackedKeys> pack_leading_keys(std::span<const SortColumn> keys);

}  // namespace velmora::frame::detail
