#include "grid_model/group_rows.hpp"

#include <algorithm>
#include <iterator>
#include <limits>
#include <optional>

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

namespace {

std::size_t header_count(std::span<const std::uint32_t> offsets,
                         std::span<const compute::GroupHeader> headers) {
  return offsets.size() < 2 ? 0 : std::min(offsets.size() - 1, headers.size());
}

// The member rows [start, end) header i shows, when it is an expanded
// innermost group with at least one row: its display rows past its own.
std::optional<RowPair> member_range(std::span<const std::uint32_t> offsets,
                                    std::span<const compute::GroupHeader> headers, std::size_t i) {
  if (offsets[i + 1] < offsets[i]) return std::nullopt;
  const std::uint64_t d = offsets[i + 1] - offsets[i];
  if (d < 2) return std::nullopt;
  const std::uint64_t start = headers[i].start;
  return RowPair{start, start + d - 1};
}

// The first header at or after i with member rows, or n.
std::size_t next_member_group(std::span<const std::uint32_t> offsets,
                              std::span<const compute::GroupHeader> headers, std::size_t n,
                              std::size_t i) {
  for (; i < n; ++i)
    if (member_range(offsets, headers, i)) return i;
  return n;
}

// The last header before i with member rows, or n.
std::size_t prev_member_group(std::span<const std::uint32_t> offsets,
                              std::span<const compute::GroupHeader> headers, std::size_t n,
                              std::size_t i) {
  while (i-- > 0)
    if (member_range(offsets, headers, i)) return i;
  return n;
}

}  // namespace

std::optional<std::size_t> member_group_of(std::span<const std::uint32_t> offsets,
                                           std::span<const compute::GroupHeader> headers,
                                           std::uint64_t position) {
  const std::size_t n = header_count(offsets, headers);
  // Headers come in display order, so their starts ascend: the group holding
  // the position, if any, is the last header starting at or before it.
  const auto after = std::upper_bound(
      headers.begin(), headers.begin() + static_cast<std::ptrdiff_t>(n), position,
      [](std::uint64_t pos, const compute::GroupHeader& h) { return pos < h.start; });
  if (after == headers.begin()) return std::nullopt;
  const auto j = static_cast<std::size_t>(after - headers.begin()) - 1;
  const std::optional<RowPair> r = member_range(offsets, headers, j);
  if (!r || position < r->first || position >= r->second) return std::nullopt;
  return j;
}

std::optional<RowPair> member_row_bounds(std::span<const std::uint32_t> offsets,
                                         std::span<const compute::GroupHeader> headers) {
  const std::size_t n = header_count(offsets, headers);
  const std::size_t first = next_member_group(offsets, headers, n, 0);
  if (first == n) return std::nullopt;
  const std::size_t last = prev_member_group(offsets, headers, n, n);
  return RowPair{member_range(offsets, headers, first)->first,
                 member_range(offsets, headers, last)->second - 1};
}

std::uint64_t step_row_position(std::span<const std::uint32_t> offsets,
                                std::span<const compute::GroupHeader> headers,
                                std::uint64_t row_count, std::uint64_t current,
                                std::int64_t delta) {
  if (row_count == 0) return 0;
  if (offsets.size() < 2) return std::min(saturating_add(current, delta), row_count - 1);
  const std::size_t n = header_count(offsets, headers);
  const std::size_t first = next_member_group(offsets, headers, n, 0);
  if (first == n) return current;

  // A position in no expanded group counts from the first expanded row.
  std::size_t group = first;
  std::uint64_t pos = member_range(offsets, headers, first)->first;
  const std::optional<std::size_t> holding = member_group_of(offsets, headers, current);
  const bool inside = holding.has_value();
  if (inside) {
    group = *holding;
    pos = current;
  }
  if (!inside && delta < 0) return pos;

  // Group by group from there: a page passes a few groups, not all of them.
  if (delta >= 0) {
    auto left = static_cast<std::uint64_t>(delta);
    while (true) {
      const RowPair r = *member_range(offsets, headers, group);
      const std::uint64_t room = r.second - 1 - pos;
      if (left <= room) return pos + left;
      const std::size_t next = next_member_group(offsets, headers, n, group + 1);
      if (next == n) return r.second - 1;
      left -= room + 1;
      group = next;
      pos = member_range(offsets, headers, next)->first;
    }
  }
  std::uint64_t left = static_cast<std::uint64_t>(-(delta + 1)) + 1;
  while (true) {
    const RowPair r = *member_range(offsets, headers, group);
    const std::uint64_t room = pos - r.first;
    if (left <= room) return pos - left;
    const std::size_t prev = prev_member_group(offsets, headers, n, group);
    if (prev == n) return r.first;
    left -= room + 1;
    group = prev;
    pos = member_range(offsets, headers, prev)->second - 1;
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
