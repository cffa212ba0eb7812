#pragma once
// Row masks. A NullableMask holds one byte per row: kMaskFalse, kMaskTrue,
// or kMaskNull where the tested cell was null. The predicate kernels
// (compare.hpp, text_match.hpp) produce them; callers fold them into a plain
// keep-mask (one byte per row, 1 = keep) with and_into.

#include <cstdint>
#include <span>

#include "frame/column.hpp"
#include "frame/pod_vector.hpp"

namespace velmora::frame {

inline constexpr std::uint8_t kMaskFalse = 0;
inline constexpr std::uint8_t kMaskTrue = 1;
inline constexpr std::uint8_t kMaskNull = 2;

class NullableMask {
 public:
  NullableMask() = default;
  // n rows, uninitialised: the kernel that creates it writes every byte.
  explicit NullableMask(std::size_t n) { cells_.resize(n); }
  static NullableMask filled(std::size_t n, std::uint8_t cell);

  std::size_t size() const { return cells_.size(); }
  std::uint8_t operator[](std::size_t i) const { return cells_[i]; }
  std::uint8_t* data() { return cells_.data(); }
  const std::uint8_t* data() const { return cells_.data(); }
  std::span<const std::uint8_t> cells() const { return cells_.span(); }

 private:
  PodVector<std::uint8_t> cells_;
};

// Definite true/false for every row (NaN is a value, not a null).
NullableMask is_null_mask(const Column& col);
NullableMask is_not_null_mask(const Column& col);

// keep[i] stays 1 only where mask[i] is true; false and null clear it. Rows
// beyond the shorter of the two are left alone.
void and_into(std::span<std::uint8_t> keep, const NullableMask& mask);

// true <-> false, null stays null (NotContains from Contains).
void negate_keep_nulls(NullableMask& mask);

}  // namespace velmora::frame
