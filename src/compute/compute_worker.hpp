#pragma once
// The compute job: turns a tab's row rules into the display row order.
//
// Thread affinity: compute_worker_main runs on its own short-lived thread and
// reads only its request (the table's columns and the shared row lists are
// read-only, the cancel flag is polled with plain loads). Its one output is
// the result on the channel; the job pump applies it only while its
// generation is the tab's current one.

#include <atomic>
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "buffer/table_buffer.hpp"
#include "compute/grouped_layout.hpp"
#include "compute/grouping.hpp"
#include "core/channel.hpp"
#include "core/job.hpp"
#include "core/repaint.hpp"
#include "view/rules.hpp"

namespace velmora::compute {

using RowList = std::vector<std::uint32_t>;
// A row list shared read-only between the tab and its jobs; never changed
// while shared (a holder that wants to change it copies it first).
using SharedRows = std::shared_ptr<const RowList>;

// The grouped layout now shown, reused when group-by levels were only
// appended: `levels` outer levels stay, only the new inner ones are built.
struct GroupedPrefix {
  SharedHeaders headers;
  SharedRows rows;
  std::size_t levels = 0;
};

// The last filtered and sorted order (before grouping) and what it was made for.
struct OrderCache {
  SharedRows order = std::make_shared<const RowList>();
  std::vector<view::SortKey> sorts;
  std::vector<view::FilterRule> filters;
  std::uint64_t row_count = 0;
  std::uint64_t data_version = 0;
};

struct ComputeRequest {
  buffer::TableBuffer table;               // columns shared, not copied
  std::vector<std::size_t> group_columns;  // enabled group-by columns
  std::vector<view::FilterRule> filters;   // enabled filters
  std::vector<view::SortKey> sorts;        // enabled sort keys
  // The whole rule lists the result stands for; echoed in the result.
  std::vector<view::GroupKey> layout_group_by;
  std::vector<view::SortKey> layout_sorts;
  std::vector<view::FilterRule> layout_filters;
  // Built from the same filters and sorts, its `levels` columns equal to
  // the first entries of group_columns.
  std::optional<GroupedPrefix> prefix;
  view::CollapsedSet collapsed;  // the grouped layout is built for it
  CancelFlag cancel;             // raised by the main thread when superseded; may be null
  SharedRows cached_order;       // still valid for these rows, data, sorts and filters
  std::uint64_t row_count = 0;
  std::uint64_t data_version = 0;
  std::uint64_t generation = 0;
};

struct ComputeResult {
  // Data row indices in display order (group rows are not in it). Shared
  // with order_cache when the run did not group.
  std::shared_ptr<RowList> rows = std::make_shared<RowList>();
  std::vector<GroupHeader> headers;  // depth-first; empty without grouping
  // The headers' layout for `layout_collapsed` (the request's collapsed
  // set); absent without headers or when cancelled.
  std::optional<GroupedLayout> layout;
  view::CollapsedSet layout_collapsed;
  std::vector<view::GroupKey> layout_group_by;
  std::vector<view::SortKey> layout_sorts;
  std::vector<view::FilterRule> layout_filters;
  std::optional<OrderCache> order_cache;  // present when this run filtered and sorted
  std::uint64_t generation = 0;
};

// Filters, sorts and groups the request's table. Never reports an error: an
// unsortable key leaves the rows unsorted, a rule that cannot be evaluated
// keeps no row. A raised cancel flag makes it return early with a partial
// result. May throw std::bad_alloc.
ComputeResult compute_display_order(ComputeRequest request);

// The thread body: computes, sends the one result and asks for a repaint
// unless the receiver is gone. An exception sends nothing, so the owner sees
// the channel close without a result.
void compute_worker_main(ComputeRequest request, Sender<ComputeResult> results,
                         RepaintHandle repaint);

}  // namespace velmora::compute
