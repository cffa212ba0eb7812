/*
 * Runs the aggregate computations of the background jobs and hands over their results. Both jobs
 * follow the same path: compute from the request's shared snapshot, read the cancel flag, release
 * the request, then send and ask for a repaint. The group job walks the requested columns once per
 * group through next_column_aggregates. A computation that throws or is cancelled sends nothing.
 */
#include "agg/agg_jobs.hpp"

#include <algorithm>
#include <utility>

#include "agg/agg_compute.hpp"
#include "core/cancel.hpp"

namespace velmora::agg {
namespace {

// The span borrows from the shared vector, so the handle must be held while it is in use.
std::span<const std::uint32_t> rows_of(const SharedRowOrder& rows) {
  if (!rows) return {};
  return *rows;
}

// The fallback is static because the caller receives a reference that must outlive this call.
const buffer::TableBuffer& table_of(const SharedTable& table) {
  static const buffer::TableBuffer empty;
  return table ? *table : empty;
}

// Sends and, when someone still listens, asks for the frame that polls it.
template <class T>
void deliver(Sender<T>& results, T message, const RepaintHandle& repaint) {
  // The send comes before the repaint request, so the frame that is asked for can find the
  // message.
  if (results.try_send(std::move(message)) == SendStatus::Sent) repaint.request_repaint();
}

}  // namespace

void aggregate_job(AggRequest request, Sender<AggValues> results, RepaintHandle repaint) {
  std::optional<AggValues> values;
  try {
    values =
        compute_aggregates(table_of(request.table), rows_of(request.display_rows), request.rect,
                           request.visible, request.functions, request.cancel.get());
  } catch (...) {
    // Nothing is sent: the owner reads the closed channel as a dead job.
  }
  // Read before the request is reset, because the reset also drops the cancel handle.
  const bool dropped = is_cancelled(request.cancel);
  request = AggRequest{};  // the snapshot goes before the message is handed over
  if (!values || dropped) return;
  deliver(results, std::move(*values), repaint);
}

std::vector<std::optional<AggGroupChoice>> column_choices(
    std::span<const std::optional<AggGroupChoice>> col_agg_group,
    std::span<const std::size_t> columns) {
  std::vector<std::optional<AggGroupChoice>> out;
  out.reserve(columns.size());
  for (std::size_t c : columns)
    out.push_back(c < col_agg_group.size() ? col_agg_group[c] : std::nullopt);
  return out;
}

std::optional<ColumnAggregates> next_column_aggregates(ColumnWalk& walk) {
  while (walk.next < walk.columns.size()) {
    // Advances `next` before the visibility test, so a hidden column is passed over instead of
    // being tried forever.
    const std::size_t c = walk.columns[walk.next++];
    const auto it = std::find(walk.visible.begin(), walk.visible.end(), c);
    if (it == walk.visible.end()) continue;  // hidden: no figures
    // The rectangle counts columns by visible position, not by data column: with `visible` {4, 2,
    // 7}, column 2 gives p = 1.
    const auto p = static_cast<std::uint64_t>(it - walk.visible.begin());
    const std::size_t one[] = {c};
    ColumnAggregates out;
    out.choice = choice_for_columns(walk.col_agg_group, one, *walk.table);
    out.column = c;
    // An empty group reads nothing rather than the row before or after it.
    const std::span<const std::uint32_t> rows =
        walk.end > walk.start ? walk.display_rows : std::span<const std::uint32_t>();
    // Turns the half-open range into inclusive rows: start 10 and end 15 cover 10 to 14. The test
    // for 0 keeps the unsigned `end - 1` from wrapping.
    const AggRect rect{walk.start, p, walk.end > 0 ? walk.end - 1 : 0, p};
    out.values = compute_aggregates(*walk.table, rows, rect, walk.visible, choice_fns(out.choice));
    return out;
  }
  return std::nullopt;
}

void group_agg_job(GroupAggRequest request, Sender<GroupAggResult> results, RepaintHandle repaint) {
  std::optional<GroupAggResult> result;
  try {
    GroupAggResult r;
    r.generation = request.generation;
    r.groups.reserve(request.groups.size());
    for (const VisibleGroup& g : request.groups) {
      // The flag is looked at between groups only; a group already begun is finished. The partial
      // result left by the break is dropped by the later check of the same flag.
      if (is_cancelled(request.cancel)) break;
      // A fresh walk per group starts again at the first column. Its spans and table pointer
      // borrow from `request`, which therefore stays untouched until the loop ends.
      ColumnWalk walk;
      walk.columns = request.columns;
      walk.visible = request.visible;
      walk.start = g.start;
      walk.end = g.end;
      walk.col_agg_group = request.col_agg_group;
      walk.table = &table_of(request.table);
      walk.display_rows = rows_of(request.display_rows);
      GroupAggregates ga;
      ga.header = g.header;
      while (std::optional<ColumnAggregates> item = next_column_aggregates(walk))
        ga.columns.push_back(std::move(*item));
      r.groups.push_back(std::move(ga));
    }
    result = std::move(r);
  } catch (...) {
    // Nothing is sent: the owner reads the closed channel as a dead job.
  }
  const bool dropped = is_cancelled(request.cancel);
  request = GroupAggRequest{};
  if (!result || dropped) return;
  deliver(results, std::move(*result), repaint);
}

}  // namespace velmora::agg
