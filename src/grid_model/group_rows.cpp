#include "grid_model/group_rows.hpp"

#include <algorithm>
#include <iterator>
#include <limits>

namespace velmora::grid {
namespace {

// base + delta, saturating at 0 and at the largest u64.
std::uint64_t saturating_add(std::uint64_t base, std::int64_t delta) {
  if (delta < 0) {
    const std::uint64_t mag = static_cast<std::uint64_t>(-(delta + 1)) + 1;
    return base >= mag ? base - mag : 0;
  }
  const auto d = static_cast<std::uint64_t>(delta);
  return std::numeric_limits<std::uint64_t>::max() - base < d
             ? std::numeric_limits<std::uint64_t>::max()
             : base + d;
}

float to_f32(double y) {
  constexpr double kMax = std::numeric_limits<float>::max();
  return static_cast<float>(std::clamp(y, -kMax, kMax));
}

// The laid-out row closest to `row` by index distance; rows is not empty.
LaidOutRows::const_iterator nearest(const LaidOutRows& rows, std::uint64_t row) {
  auto above = rows.lower_bound(row);
  if (above == rows.end()) return std::prev(above);
  if (above == rows.begin()) return above;
  auto below = std::prev(above);
  return row - below->first <= above->first - row ? below : above;
}

}  // namespace

std::vector<RowPair> group_rows_in_range(std::span<const std::uint32_t> offsets, std::uint64_t from,
                                         std::uint64_t to) {
  std::vector<RowPair> out;
  if (offsets.empty()) return out;
  const std::size_t n = offsets.size() - 1;
  auto below = [](std::uint32_t v, std::uint64_t x) { return v < x; };
  std::size_t i = static_cast<std::size_t>(
      std::lower_bound(offsets.begin(), offsets.end(), from, below) - offsets.begin());
  while (i < n) {
    const std::uint32_t v = offsets[i];
    if (v >= to) break;
    // Hidden headers share the offset of the next visible one and precede
    // it, so the last header with this offset is the one on display.
    const auto j = static_cast<std::size_t>(
        std::upper_bound(offsets.begin() + static_cast<std::ptrdiff_t>(i), offsets.end(), v) -
        offsets.begin());
    // Trailing hidden headers share the total, which is no header row.
    if (j - 1 >= n) break;
    out.emplace_back(j - 1, v);
    i = j;
  }
  return out;
}

std::vector<RowPair> expanded_group_ranges(std::span<const std::uint32_t> offsets,
                                           std::span<const compute::GroupHeader> headers) {
  std::vector<RowPair> out;
  if (offsets.size() < 2) return out;
  const std::size_t n = std::min(offsets.size() - 1, headers.size());
  for (std::size_t i = 0; i < n; ++i) {
    if (offsets[i + 1] < offsets[i]) continue;
    const std::uint64_t d = offsets[i + 1] - offsets[i];
    if (d < 2) continue;
    const std::uint64_t start = headers[i].start;
    out.emplace_back(start, start + d - 1);
  }
  return out;
}

std::uint64_t step_row_position(std::span<const std::uint32_t> offsets,
                                std::span<const compute::GroupHeader> headers,
                                std::uint64_t row_count, std::uint64_t current,
                                std::int64_t delta) {
  if (row_count == 0) return 0;
  if (offsets.size() < 2) return std::min(saturating_add(current, delta), row_count - 1);

  const std::vector<RowPair> ranges = expanded_group_ranges(offsets, headers);
  if (ranges.empty()) return current;

  // The expanded rows laid end to end: `index` is current's place in them.
  std::uint64_t index = 0;
  std::uint64_t total = 0;
  bool found = false;
  for (const auto& [start, end] : ranges) {
    if (!found && current >= start && current < end) {
      index = total + (current - start);
      found = true;
    }
    total += end - start;
  }

  std::uint64_t target = std::min(saturating_add(index, delta), total - 1);
  for (const auto& [start, end] : ranges) {
    const std::uint64_t len = end - start;
    if (target < len) return start + target;
    target -= len;
  }
  return ranges.back().second - 1;  // not reached: target < total
}

std::vector<RowPair> sort_dedup_indices(std::vector<std::uint64_t> indices) {
  std::sort(indices.begin(), indices.end());
  indices.erase(std::unique(indices.begin(), indices.end()), indices.end());
  std::vector<RowPair> runs;
  for (std::uint64_t v : indices) {
    if (!runs.empty() && runs.back().second + 1 == v)
      runs.back().second = v;
    else
      runs.emplace_back(v, v);
  }
  return runs;
}

std::optional<float> nearest_laid_out_row(const LaidOutRows& rows, std::uint64_t row,
                                          const RowTopFn& row_top) {
  if (rows.empty()) return std::nullopt;
  if (auto it = rows.find(row); it != rows.end()) return it->second;
  const auto k = nearest(rows, row);
  const double offset = row_top(row) - row_top(k->first);
  return to_f32(static_cast<double>(k->second) + offset);
}

std::optional<float> nearest_laid_out_row(const LaidOutRows& rows, std::uint64_t row,
                                          float default_row_height) {
  if (rows.empty()) return std::nullopt;
  if (auto it = rows.find(row); it != rows.end()) return it->second;
  const auto k = nearest(rows, row);
  const double h = default_row_height;
  const double offset = row >= k->first ? static_cast<double>(row - k->first) * h
                                        : -static_cast<double>(k->first - row) * h;
  return to_f32(static_cast<double>(k->second) + offset);
}

}  // namespace velmora::grid
