#pragma once
// The row-number gutter's width. While a file loads the gutter is sized for
// an estimate of the final row count, taken from the first chunk's bytes per
// row, and never narrows as rows arrive. Main thread only.

#include <cstdint>
#include <optional>

#include "grid_state/layout_cache.hpp"

namespace velmora::grid {

struct GutterInputs {
  bool loading = false;
  std::uint64_t rows = 0;  // rows of the display row order
  std::optional<std::uint64_t> file_size;
  std::optional<std::uint32_t> first_chunk_rows;
  std::optional<std::uint64_t> first_chunk_bytes;
  float scale = 1.0f;
};

// Decimal digits of `v` (1 for 0).
std::uint32_t decimal_digits(std::uint64_t v);

// The row count a file of `file_size` bytes will hold at the first chunk's
// bytes per row, rounded up to all nines with one digit more than that
// estimate has (123 gives 9999), saturating; never below `rows`. Just `rows`
// when any count is missing or zero.
std::uint64_t estimate_final_rows(std::uint64_t rows, std::optional<std::uint64_t> file_size,
                                  std::optional<std::uint32_t> first_chunk_rows,
                                  std::optional<std::uint64_t> first_chunk_bytes);

// max(8 s D + 16, 36), D the digits of max(rows, 1).
float gutter_width_for(std::uint64_t rows, float scale);

// The frame's gutter width. While loading it keeps (and only grows) the
// cache's estimate; after loading the estimate is dropped and the real row
// count sizes the gutter.
float update_gutter(GridLayoutCache& cache, const GutterInputs& in);

}  // namespace velmora::grid
