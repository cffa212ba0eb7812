#include "compute/compute_worker.hpp"

#include <algorithm>
#include <numeric>
#include <utility>

#include "compute/compute_worker_group.hpp"
#include "compute/compute_worker_rows.hpp"
#include "compute/filter_mask.hpp"
#include "compute/sort_order.hpp"
#include "core/cancel.hpp"
#include "frame/gather.hpp"
#include "frame/sort.hpp"

namespace velmora::compute {
namespace {

// The helpers below need a table with data; filtered_sorted_order sees to it.
std::vector<std::uint8_t> row_mask(const ComputeRequest& req, std::size_t height) {
  return filter_row_mask(*req.table.frame, req.filters, height);
}

RowList kept_rows(const std::vector<std::uint8_t>& mask) {
  RowList kept =
      zeroed_rows(static_cast<std::size_t>(std::count(mask.begin(), mask.end(), std::uint8_t{1})));
  std::size_t at = 0;
  for (std::size_t i = 0; i < mask.size(); ++i)
    if (mask[i] == 1) kept[at++] = static_cast<std::uint32_t>(i);
  return kept;
}

void keep_masked(RowList& order, const std::vector<std::uint8_t>& mask) {
  std::erase_if(order, [&](std::uint32_t r) { return r >= mask.size() || mask[r] != 1; });
}

// Sorts only the kept rows: each key column gathered at them, then one
// arg-sort. Any failure leaves the kept rows in row order.
RowList sort_kept_rows(const ComputeRequest& req, RowList kept) {
  const frame::Table& t = *req.table.frame;
  std::vector<frame::SortColumn> keys;
  keys.reserve(req.sorts.size());
  for (const view::SortKey& k : req.sorts) {
    if (is_cancelled(req.cancel) || k.col >= t.width()) return kept;
    Result<frame::Column> gathered = frame::gather(t.column(k.col), kept);
    if (!gathered) return kept;
    keys.push_back({std::move(*gathered), k.dir == view::SortDir::Desc});
  }
  Result<RowList> positions = frame::arg_sort(keys);
  if (!positions) return kept;
  RowList order(positions->size());
  for (std::size_t i = 0; i < order.size(); ++i)
    order[i] = kept[(*positions)[i]];
  return order;
}

// The share of kept rows at or above which sorting everything and then
// filtering beats gathering the kept rows first.
double full_sort_threshold(std::size_t keys) {
  if (keys == 1) return 0.7;
  if (keys == 2) return 0.5;
  return 0.2;
}

RowList filtered_sorted_order(const ComputeRequest& req) {
  // No chunk yet (a restored view is applied as soon as the column names
  // are known): there is nothing to order, whatever the rules.
  if (!req.table.has_data()) return {};
  const std::size_t height = req.table.row_count();
  if (req.filters.empty()) {
    if (req.sorts.empty()) return identity_rows(height);
    return sorted_row_order(req.table, req.sorts);
  }
  // The identity order filtered: the kept rows straight from the mask.
  if (req.sorts.empty()) return kept_rows(row_mask(req, height));
  const std::vector<std::uint8_t> mask = row_mask(req, height);
  RowList kept = kept_rows(mask);
  if (is_cancelled(req.cancel)) return kept;
  const double fraction =
      static_cast<double>(kept.size()) / static_cast<double>(std::max<std::size_t>(height, 1));
  if (fraction >= full_sort_threshold(req.sorts.size())) {
    RowList order = sorted_row_order(req.table, req.sorts);
    if (!is_cancelled(req.cancel)) keep_masked(order, mask);
    return order;
  }
  return sort_kept_rows(req, std::move(kept));
}

// Keeps the outer levels of the prefix and regroups each of its leaf groups
// by the levels added after them.
void extend_prefix(const ComputeRequest& req, const GroupedPrefix& prefix, ComputeResult& out) {
  const std::size_t k = prefix.levels;
  const RowList empty;
  const RowList& rows = prefix.rows ? *prefix.rows : empty;
  const std::vector<GroupHeader> no_headers;
  const std::vector<GroupHeader>& headers = prefix.headers ? *prefix.headers : no_headers;
  std::vector<std::uint32_t> new_index(headers.size(), kNoParent);
  TextInterner interner;
  const std::atomic<bool> never{false};
  const std::atomic<bool>& cancel = req.cancel ? *req.cancel : never;
  out.rows->reserve(rows.size());
  for (std::size_t i = 0; i < headers.size(); ++i) {
    GroupHeader h = headers[i];
    if (h.parent != kNoParent) h.parent = h.parent < i ? new_index[h.parent] : kNoParent;
    new_index[i] = static_cast<std::uint32_t>(out.headers.size());
    out.headers.push_back(h);
    if (k == 0 || h.depth != k - 1) continue;
    if (is_cancelled(req.cancel)) break;
    const std::size_t begin = std::min<std::size_t>(h.start, rows.size());
    const std::size_t end = std::clamp<std::size_t>(h.end, begin, rows.size());
    RowList regrouped =
        group_rows(req.table, std::span(rows).subspan(begin, end - begin), req.group_columns, k,
                   h.start, new_index[i], out.headers, interner, cancel);
    out.rows->insert(out.rows->end(), regrouped.begin(), regrouped.end());
  }
}

}  // namespace

ComputeResult compute_display_order(ComputeRequest req) {
  // The kernels read the chunked columns in place: a contiguous copy of the
  // rule columns would add their whole size to the job's peak memory.
  ComputeResult out;
  out.generation = req.generation;
  if (req.prefix) {
    extend_prefix(req, *req.prefix, out);
  } else {
    // A fresh order is shared by the result's rows and its cache (never
    // changed after this); a cached one belongs to the tab and is copied.
    std::shared_ptr<RowList> made;
    if (!req.cached_order) {
      made = std::make_shared<RowList>(filtered_sorted_order(req));
      out.order_cache = OrderCache{made, req.sorts, req.filters, req.row_count, req.data_version};
    }
    const RowList& order = made ? *made : *req.cached_order;
    if (req.group_columns.empty() || is_cancelled(req.cancel)) {
      if (made) {
        out.rows = std::move(made);
      } else {
        *out.rows = order;
      }
    } else {
      TextInterner interner;
      const std::atomic<bool> never{false};
      *out.rows = group_rows(req.table, order, req.group_columns, 0, 0, kNoParent, out.headers,
                             interner, req.cancel ? *req.cancel : never);
    }
  }
  // Built here, off the main thread, so applying the result costs the pump
  // nothing when the collapsed set has not changed meanwhile.
  if (!out.headers.empty() && !is_cancelled(req.cancel)) {
    out.layout = build_grouped_layout(out.headers, req.collapsed, req.cancel.get());
    if (is_cancelled(req.cancel)) out.layout.reset();
  }
  out.layout_collapsed = std::move(req.collapsed);
  out.layout_group_by = std::move(req.layout_group_by);
  out.layout_sorts = std::move(req.layout_sorts);
  out.layout_filters = std::move(req.layout_filters);
  return out;
}

void compute_worker_main(ComputeRequest request, Sender<ComputeResult> results,
                         RepaintHandle repaint) {
  std::optional<ComputeResult> result;
  try {
    result = compute_display_order(std::move(request));
  } catch (...) {
    // Nothing is sent: the owner reads the closed channel as a dead job.
  }
  if (!result) return;
  if (results.try_send(*result) == SendStatus::Sent) repaint.request_repaint();
}

}  // namespace velmora::compute
