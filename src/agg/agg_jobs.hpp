#pragma once
// The bodies of the aggregate jobs and their records: the selection's
// figures for the status bar ("agg_fast", "agg_sort") and the per-group
// figures of the shown group header rows ("group_agg").
//
// Each body runs on a thread of its own, owns its request (the table and the
// display order are shared read-only handles, so one snapshot can serve
// several jobs), sends exactly one message and then asks for a repaint. A job whose
// tab lost interest finds its cancel flag raised (the slot was emptied) and
// stops without sending; one whose receiver is gone skips the repaint.

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <vector>

#include "agg/agg_collect.hpp"
#include "agg/agg_fn.hpp"
#include "agg/agg_group.hpp"
#include "agg/agg_value.hpp"
#include "buffer/table_buffer.hpp"
#include "core/channel.hpp"
#include "core/job.hpp"
#include "core/repaint.hpp"

namespace velmora::agg {

using SharedRowOrder = std::shared_ptr<const std::vector<std::uint32_t>>;
using AggValues = std::vector<AggValue>;

using SharedTable = std::shared_ptr<const buffer::TableBuffer>;

struct AggRequest {
  SharedTable table;                 // null reads as an empty table
  std::vector<std::size_t> visible;  // data column of each visible position
  std::vector<AggFn> functions;
  SharedRowOrder display_rows;
  AggRect rect;
  CancelFlag cancel;  // may be null: never cancelled
};

// Sends one value per requested function (an empty list for no function).
void aggregate_job(AggRequest request, Sender<AggValues> results, RepaintHandle repaint);

// A group whose header row the grid shows: its header's index and its rows
// as the half-open range [start, end) of display positions.
struct VisibleGroup {
  std::uint64_t header = 0;
  std::uint64_t start = 0;
  std::uint64_t end = 0;
  bool operator==(const VisibleGroup&) const = default;
};

struct GroupAggRequest {
  std::vector<VisibleGroup> groups;
  std::vector<std::size_t> columns;  // data columns to aggregate, in display order
  std::vector<std::size_t> visible;
  std::vector<std::optional<AggGroupChoice>> col_agg_group;  // one per data column
  SharedTable table;                                         // null reads as an empty table
  SharedRowOrder display_rows;
  std::uint64_t generation = 0;
  CancelFlag cancel;  // may be null
};

struct ColumnAggregates {
  AggGroupChoice choice;  // the column's own choice or its default
  std::uint64_t column = 0;
  AggValues values;  // one per function of `choice`
  bool operator==(const ColumnAggregates&) const = default;
};

struct GroupAggregates {
  std::uint64_t header = 0;
  std::vector<ColumnAggregates> columns;  // requested columns that are visible, in order
  bool operator==(const GroupAggregates&) const = default;
};

struct GroupAggResult {
  std::uint64_t generation = 0;
  std::vector<GroupAggregates> groups;  // one per requested group, in order
};

// What a group request was made for; the grid asks again when it differs.
// The data version counts a conversion, which changes the figures of a
// column under the same layout. The columns' own aggregate choices decide
// which figures are computed: another set picked for a selected column
// (the status bar's switch) asks for its figures at once. A column without
// a choice takes its type's default, which moves only with the data version.
struct GroupAggKey {
  std::vector<VisibleGroup> groups;
  std::vector<std::size_t> columns;
  std::uint64_t generation = 0;
  std::uint64_t data_version = 0;
  std::vector<std::optional<AggGroupChoice>> choices;  // one per entry of `columns`
  bool operator==(const GroupAggKey&) const = default;
};

// The entries of `col_agg_group` for `columns`, in order; unset past its end.
std::vector<std::optional<AggGroupChoice>> column_choices(
    std::span<const std::optional<AggGroupChoice>> col_agg_group,
    std::span<const std::size_t> columns);

// The column walk of one group; `next` is the position in `columns`.
struct ColumnWalk {
  std::size_t next = 0;
  std::span<const std::size_t> columns;
  std::span<const std::size_t> visible;
  std::uint64_t start = 0;
  std::uint64_t end = 0;
  std::span<const std::optional<AggGroupChoice>> col_agg_group;
  const buffer::TableBuffer* table = nullptr;
  std::span<const std::uint32_t> display_rows;
};

// The figures of the next requested column that is visible, over the group's
// rows of that column; none once the columns are used up. An empty group
// (end <= start) reads no rows: Count and NullCount 0, everything else Empty.
std::optional<ColumnAggregates> next_column_aggregates(ColumnWalk& walk);

void group_agg_job(GroupAggRequest request, Sender<GroupAggResult> results, RepaintHandle repaint);

}  // namespace velmora::agg
