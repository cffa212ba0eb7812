/*
 * Keeps column widths within their bounds and shares out the difference between their total and
 * the available width. At the start of a show settle_widths applies stored widths, clamps them
 * and, depending on the mode, calls fit_columns, which ranks columns by slack. Fitting sums the
 * bounds as they stand, so they must have been sanitised beforehand, as the ColumnSet constructor
 * does.
 */
#include "vl_table/columns.hpp"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <utility>

namespace vl_table {

void sanitize_bounds(TableColumn& c) {
  if (std::isnan(c.width_min) || c.width_min < 0.0f) c.width_min = 0.0f;
  // The minimum is settled first because the maximum is then raised to it.
  c.width_min = std::min(c.width_min, kMaxColumnWidth);
  if (std::isnan(c.width_max)) c.width_max = std::numeric_limits<float>::infinity();
  if (c.width_max < c.width_min) c.width_max = c.width_min;
}

float clamp_width(float w, const TableColumn& c) {
  TableColumn b = c;  // the caller may not have sanitised it
  sanitize_bounds(b);
  if (!std::isfinite(w)) return b.width_min;
  // The maximum may be infinite or above the cap, so the cap is applied once more to the result.
  return std::min(std::clamp(w, b.width_min, b.width_max), kMaxColumnWidth);
}

ColumnSet::ColumnSet(std::vector<TableColumn> columns, std::uint64_t tag)
    : columns_(std::move(columns)), tag_(tag) {
  for (TableColumn& c : columns_) {
    sanitize_bounds(c);
    c.width = clamp_width(c.width, c);
    any_auto_size_ = any_auto_size_ || c.auto_size_this_frame;
  }
}

std::vector<TableColumn> ColumnSet::take_storage(std::shared_ptr<const ColumnSet> set) {
  std::vector<TableColumn> out;
  // A count of 1 means this parameter is the sole owner, so a caller that keeps its own pointer
  // gets a fresh vector. The result is empty either way.
  if (set && set.use_count() == 1) {
    out = std::move(set->columns_);
    out.clear();
  }
  return out;
}

void sort_slack_entries(std::vector<SlackEntry>& entries) {
  std::stable_sort(entries.begin(), entries.end(), [](const SlackEntry& a, const SlackEntry& b) {
    if (std::isnan(a.slack) || std::isnan(b.slack)) {
      std::fputs("NaN or Inf in column code\n", stderr);
      std::abort();
    }
    return a.slack > b.slack;
  });
}

void fit_columns(std::span<TableColumn> columns, float available) {
  if (columns.empty() || !std::isfinite(available)) return;
  float sum_min = 0.0f, sum_max = 0.0f, sum = 0.0f;
  for (TableColumn& c : columns) {
    c.width = clamp_width(c.width, c);
    sum_min += c.width_min;
    sum_max += c.width_max;
    sum += c.width;
  }
  if (sum == available) return;
  const bool grow = available > sum;
  // Nothing to do when every column already sits at the bound in the needed direction.
  if (grow ? !(sum < sum_max) : !(sum_min < sum)) return;

  std::vector<SlackEntry> entries;
  for (std::size_t i = 0; i < columns.size(); ++i) {
    const TableColumn& c = columns[i];
    if (grow && c.width_max > c.width) entries.push_back({c.width_max - c.width, i});
    if (!grow && c.width > c.width_min) entries.push_back({c.width - c.width_min, i});
  }
  if (entries.size() >= 2) sort_slack_entries(entries);

  float remaining = std::abs(available - sum);
  // Walks from the smallest slack at the back. Growing by 120 with slacks 200, 50 and 10: the
  // share is 40, so the 10 is used up; 110 over two gives 55, so the 50 is used up; the last
  // column takes the remaining 60.
  for (std::size_t k = entries.size(); k >= 1; --k) {
    const SlackEntry& e = entries[k - 1];
    float share = remaining / static_cast<float>(k);
    if (e.slack < share) {
      TableColumn& c = columns[e.index];
      c.width = grow ? c.width_max : c.width_min;
      remaining -= e.slack;
      continue;
    }
    // This entry and every one before it (all with at least this slack)
    // take an equal share.
    for (std::size_t j = 0; j < k; ++j)
      columns[entries[j].index].width += grow ? share : -share;
    break;
  }
}

void settle_widths(std::span<TableColumn> columns, TableState& state, bool first_show,
                   ColumnSizingMode mode, float available) {
  for (std::size_t i = 0; i < columns.size(); ++i) {
    TableColumn& c = columns[i];
    if (auto it = state.col_widths.find(column_identity(c, i)); it != state.col_widths.end())
      c.width = it->second;
    c.width = clamp_width(c.width, c);
    if (first_show) c.auto_size_this_frame = true;
  }
  bool fit = false;
  switch (mode) {
    case ColumnSizingMode::Off:
      break;
    case ColumnSizingMode::Always:
      fit = true;
      break;
    case ColumnSizingMode::OnParentWidthChange:
      // A NaN on either side compares unequal, so it refits.
      fit = !state.parent_width || !(*state.parent_width == available);
      break;
  }
  if (fit) fit_columns(columns, available);
  // Stored in every mode, so a later switch to OnParentWidthChange compares with the latest show.
  state.parent_width = available;
}

}  // namespace vl_table
