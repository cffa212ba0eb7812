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

// Member rows header i shows: those of an expanded innermost group, else 0
// (an outer header is followed by its first child, a collapsed or hidden one
// by the next visible header).
std::uint64_t shown_rows(std::span<const std::uint32_t> offsets, std::size_t i) {
  const std::uint64_t a = offsets[i];
  const std::uint64_t b = offsets[i + 1];
  return b >= a + 2 ? b - a - 1 : 0;
}

// Headers that have an offset (a stale layout may be longer or shorter).
std::size_t laid_out_headers(std::span<const std::uint32_t> offsets,
                             std::span<const compute::GroupHeader> headers) {
  return offsets.size() < 2 ? 0 : std::min(offsets.size() - 1, headers.size());
}

// The first expanded group at or after `i`, or n.
std::size_t next_expanded(std::span<const std::uint32_t> offsets, std::size_t n, std::size_t i) {
  while (i < n && shown_rows(offsets, i) == 0)
    ++i;
  return i;
}

// The last expanded group before `i`, or nullopt.
std::optional<std::size_t> prev_expanded(std::span<const std::uint32_t> offsets, std::size_t i) {
  while (i-- > 0)
    if (shown_rows(offsets, i) != 0) return i;
  return std::nullopt;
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

std::optional<std::size_t> expanded_group_at(std::span<const std::uint32_t> offsets,
                                             std::span<const compute::GroupHeader> headers,
                                             std::uint64_t row) {
  const std::size_t n = laid_out_headers(offsets, headers);
  const std::optional<std::size_t> i = compute::innermost_group_at(headers.first(n), row);
  if (!i || shown_rows(offsets, *i) == 0) return std::nullopt;
  return i;
}

std::optional<RowPair> expanded_row_bounds(std::span<const std::uint32_t> offsets,
                                           std::span<const compute::GroupHeader> headers) {
  const std::size_t n = laid_out_headers(offsets, headers);
  const std::size_t first = next_expanded(offsets, n, 0);
  if (first == n) return std::nullopt;
  const std::size_t last = *prev_expanded(offsets, n);
  return RowPair{headers[first].start, headers[last].start + shown_rows(offsets, last) - 1};
}

std::uint64_t step_row_position(std::span<const std::uint32_t> offsets,
                                std::span<const compute::GroupHeader> headers,
                                std::uint64_t row_count, std::uint64_t current,
                                std::int64_t delta) {
  if (row_count == 0) return 0;
  if (offsets.size() < 2) return std::min(saturating_add(current, delta), row_count - 1);

  const std::size_t n = laid_out_headers(offsets, headers);
  // Where the step starts: group i, w rows into its shown rows.
  std::size_t i = 0;
  std::uint64_t w = 0;
  if (const std::optional<std::size_t> at = expanded_group_at(offsets, headers, current)) {
    i = *at;
    w = current - headers[i].start;
  } else {
    i = next_expanded(offsets, n, 0);
    if (i == n) return current;
  }
  if (delta >= 0) {
    auto left = static_cast<std::uint64_t>(delta);
    for (;;) {
      const std::uint64_t len = shown_rows(offsets, i);
      if (left < len - w) return headers[i].start + w + left;
      const std::size_t next = next_expanded(offsets, n, i + 1);
      if (next == n) return headers[i].start + len - 1;
      left -= len - w;  // to the first row of the next group
      i = next;
      w = 0;
    }
  }
  std::uint64_t left = static_cast<std::uint64_t>(-(delta + 1)) + 1;
  for (;;) {
    if (left <= w) return headers[i].start + w - left;
    const std::optional<std::size_t> prev = prev_expanded(offsets, i);
    if (!prev) return headers[i].start;
    left -= w + 1;  // to the last row of the group before
    i = *prev;
    w = shown_rows(offsets, i) - 1;
  }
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
