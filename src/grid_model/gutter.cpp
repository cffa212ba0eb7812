/*
 * Sizes the row-number column from a count of rows. update_gutter runs per frame: it picks the
 * live count or the estimate kept in the layout cache, and gutter_width_for turns that count's
 * digits into points. The estimate survives between loading frames only in the cache, so they must
 * share one.
 */
#include "grid_model/gutter.hpp"

#include <algorithm>
#include <cmath>
#include <limits>

#include "core/sat_cast.hpp"
#include "grid_model/auto_widths.hpp"

namespace velmora::grid {
namespace {

constexpr std::uint64_t kMax = std::numeric_limits<std::uint64_t>::max();

// 10^(d) - 1, or the largest u64 when that does not fit (d >= 20).
std::uint64_t all_nines(std::uint32_t d) {
  std::uint64_t v = 1;
  for (std::uint32_t i = 0; i < d; ++i) {
    // Tested before multiplying, so v cannot wrap: 10^19 is still reached, and a further step
    // returns the maximum.
    if (v > kMax / 10) return kMax;
    v *= 10;
  }
  return v - 1;
}

}  // namespace

std::uint32_t decimal_digits(std::uint64_t v) {
  std::uint32_t d = 1;
  while (v >= 10) {
    v /= 10;
    ++d;
  }
  return d;
}

std::uint64_t estimate_final_rows(std::uint64_t rows, std::optional<std::uint64_t> file_size,
                                  std::optional<std::uint32_t> first_chunk_rows,
                                  std::optional<std::uint64_t> first_chunk_bytes) {
  if (!file_size || !first_chunk_rows || !first_chunk_bytes || *first_chunk_rows == 0 ||
      *first_chunk_bytes == 0) {
    return rows;
  }
  const double bytes_per_row =
      static_cast<double>(*first_chunk_bytes) / static_cast<double>(*first_chunk_rows);
  const double x = std::max(std::ceil(static_cast<double>(*file_size) / bytes_per_row), 1.0);
  const std::uint32_t d = decimal_digits(sat_cast<std::uint64_t>(x));
  // For 1,000,000 bytes at 50 bytes per row, x is 20,000, which has five digits, so the result is
  // 999,999 unless rows is higher.
  return std::max(all_nines(d + 1), rows);
}

float gutter_width_for(std::uint64_t rows, float scale) {
  const float s = finite_scale(scale);
  const auto digits = static_cast<float>(decimal_digits(std::max<std::uint64_t>(rows, 1)));
  return std::max(8.0f * s * digits + 16.0f, 36.0f);
}

float update_gutter(GridLayoutCache& cache, const GutterInputs& in) {
  std::uint64_t e = in.rows;
  if (!in.loading) {
    cache.gutter_estimate.reset();
  } else {
    if (cache.gutter_estimate) {
      e = std::max(*cache.gutter_estimate, in.rows);
    } else {
      // Reached only while nothing is cached; later loading frames just raise the stored value to
      // the row count.
      e = estimate_final_rows(in.rows, in.file_size, in.first_chunk_rows, in.first_chunk_bytes);
    }
    cache.gutter_estimate = e;
  }
  return gutter_width_for(e, in.scale);
}

}  // namespace velmora::grid
