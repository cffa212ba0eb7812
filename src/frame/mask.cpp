/*
 * Fills, folds and negates masks of one byte per row in row blocks that may run on several
 * threads; each task writes only its own byte range, so no locking is needed.
 */
#include "frame/mask.hpp"

#include <algorithm>
#include <cstring>

#include "frame/kernel_util.hpp"

namespace velmora::frame {

NullableMask NullableMask::filled(std::size_t n, std::uint8_t cell) {
  NullableMask m(n);
  std::uint8_t* p = m.data();
  detail::for_each_block(
      n, [&](std::size_t lo, std::size_t hi) { std::memset(p + lo, cell, hi - lo); });
  return m;
}

NullableMask is_null_mask(const Column& col) {
  NullableMask m(col.size());
  // The predicate runs for valid cells only, so it can be a constant; null cells take the null
  // byte, here kMaskTrue.
  detail::fill_mask_bytes(col, m.data(), kMaskTrue, [](const Chunk&, std::size_t) { return 0; });
  return m;
}

NullableMask is_not_null_mask(const Column& col) {
  NullableMask m(col.size());
  detail::fill_mask_bytes(col, m.data(), kMaskFalse, [](const Chunk&, std::size_t) { return 1; });
  return m;
}

void and_into(std::span<std::uint8_t> keep, const NullableMask& mask) {
  std::size_t n = std::min(keep.size(), mask.size());
  std::uint8_t* k = keep.data();
  const std::uint8_t* m = mask.data();
  detail::for_each_block(n, [&](std::size_t lo, std::size_t hi) {
    for (std::size_t i = lo; i < hi; ++i)
      k[i] = static_cast<std::uint8_t>(k[i] & (m[i] == kMaskTrue));
  });
}

void negate_keep_nulls(NullableMask& mask) {
  std::uint8_t* m = mask.data();
  detail::for_each_block(mask.size(), [&](std::size_t lo, std::size_t hi) {
    // The comparison gives 1 for false and true, so the XOR swaps 0 and 1; for null it gives 0 and
    // 2 stays 2.
    for (std::size_t i = lo; i < hi; ++i)
      m[i] = static_cast<std::uint8_t>(m[i] ^ (m[i] < kMaskNull));
  });
}

}  // namespace velmora::frame
