// The background jobs a loaded tab runs besides the compute worker, timed on
// the bench's thread with the tab's own table and order: the selection's
// aggregates (both function sets over one whole column), a whole-table
// search run chunk after chunk as the job pump runs it, and the full width
// scan.

#include "job_cases.hpp"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <fmt/format.h>

#include "agg/agg_jobs.hpp"
#include "compute/width_sampling.hpp"
#include "search/matcher.hpp"
#include "search/progress.hpp"
#include "search/search_job.hpp"

namespace velmora::bench {

namespace {

using WallClock = std::chrono::steady_clock;

double median_seconds(std::size_t runs, const std::function<void()>& body) {
  std::vector<double> times;
  for (std::size_t i = 0; i < runs; ++i) {
    const WallClock::time_point t0 = WallClock::now();
    body();
    times.push_back(std::chrono::duration<double>(WallClock::now() - t0).count());
  }
  std::sort(times.begin(), times.end());
  return times[times.size() / 2];
}

std::vector<std::size_t> all_columns(const engine::TabDocument& tab) {
  std::vector<std::size_t> cols(tab.buffer.column_count());
  for (std::size_t c = 0; c < cols.size(); ++c)
    cols[c] = c;
  return cols;
}

void aggregate_column(const engine::TabDocument& tab, std::size_t column,
                      std::vector<agg::AggFn> functions) {
  agg::AggRequest req;
  req.table = std::make_shared<const buffer::TableBuffer>(tab.buffer);
  req.visible = all_columns(tab);
  req.functions = std::move(functions);
  req.display_rows = tab.display_rows;
  req.rect = {0, column, tab.display_rows->size() - 1, column};
  auto [tx, rx] = make_unbounded_channel<agg::AggValues>();
  agg::aggregate_job(std::move(req), std::move(tx), RepaintHandle());
  if (rx.try_recv().status != RecvStatus::Value) std::fputs("aggregates sent no result\n", stderr);
}

}  // namespace

std::uint64_t search_whole_table(const engine::TabDocument& tab, const compute::SharedRows& order,
                                 std::string_view text) {
  search::SearchQuery query{all_columns(tab), search::build_search_matcher(text, false, false)};
  const std::atomic<bool> cancel{false};
  // One table for every request, as a tab's search shares it; requests and
  // results go through the pump's own progress, chunk after chunk.
  const auto table = std::make_shared<const buffer::TableBuffer>(tab.buffer);
  search::SearchProgress progress;
  while (std::optional<search::SearchRequest> req =
             search::next_search_request(progress, query, order, tab.buffer.row_count())) {
    req->buffer = table;
    std::optional<search::SearchResult> result = search::search_job(*req, cancel);
    if (!result || !search::apply_search_result(progress, std::move(*result))) {
      std::fputs("a search chunk was lost\n", stderr);
      break;
    }
  }
  if (progress.cell_matches == 0) std::fputs("the search found nothing\n", stderr);
  return progress.cell_matches;
}

std::string time_job_cases(const engine::TabDocument& tab, std::size_t float_column,
                           std::size_t runs, const std::string& only) {
  using agg::AggFn;
  struct Case {
    const char* field;
    std::function<void()> body;
  };
  const std::vector<Case> cases = {
      {"agg_fast_s",
       [&] {
         aggregate_column(
             tab, float_column,
             {AggFn::Sum, AggFn::Avg, AggFn::Min, AggFn::Max, AggFn::Count, AggFn::NUniq});
       }},
      {"agg_sort_s",
       [&] {
         aggregate_column(
             tab, float_column,
             {AggFn::Median, AggFn::Stddev, AggFn::P25, AggFn::P75, AggFn::P90, AggFn::Mode});
       }},
      {"search_s", [&] { search_whole_table(tab, tab.display_rows, "kilo"); }},
      {"width_scan_s",
       [&] {
         const std::atomic<bool> cancel{false};
         compute::width_scan_job(
             {buffer::clone_table_buffer(tab.buffer), tab.buffer.row_count(), tab.data_version},
             cancel);
       }},
  };
  std::string fields;
  for (const Case& c : cases) {
    if (!only.empty() && only != c.field) continue;
    fields += fmt::format(",\"{}\":{:.4f}", c.field, median_seconds(runs, c.body));
  }
  return fields;
}

}  // namespace velmora::bench
