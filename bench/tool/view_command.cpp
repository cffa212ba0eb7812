// velmora-bench view FILE [--threads N] [--runs R] [--case FIELD]
//
// Loads FILE into a tab through the real path (new_tab_document, its load
// worker and the job pump, then the jobs a finished load starts: rechunk,
// typing, the width scan) and times view computations through compute_worker_main, each
// on its own: sort by float_val; sort by name, then int_val; a Contains
// regular-expression filter on comment; a Between filter on float_val;
// grouping by category; then the tab's other background jobs (job_cases.hpp):
// aggregates of float_val, a whole-table search, the width scan; then the
// search over the table's own order, sorted by float_val and filtered
// (case "search_orders"). Prints one
// JSON line with the median of R runs (default 5) of each, in seconds:
// {"rows":…,"threads":…,"load_s":…,"max_load_pump_s":…,"after_load_s":…,"sort_float_s":…,
//  "sort_text_int_s":…,"filter_contains_s":…,"filter_between_s":…,
//  "group_text_s":…,"agg_fast_s":…,"agg_sort_s":…,"search_s":…,
//  "width_scan_s":…,"search_plain_s":…,"search_sorted_s":…,"search_filtered_s":…,
//  "search_sorted_ratio":…,"search_filtered_ratio":…,"search_filtered_rows":…,"runs":…}
// The columns are found by name (the layout of the reference file).

#include <algorithm>
#include <charconv>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include <fmt/format.h>
#include <tbb/global_control.h>
#include <tbb/info.h>

#include "commands.hpp"
#include "compute/compute_worker.hpp"
#include "engine/pump.hpp"
#include "engine/pump_steps.hpp"
#include "engine/tab_document.hpp"
#include "job_cases.hpp"

namespace velmora::bench {
namespace {

using WallClock = std::chrono::steady_clock;

struct ViewArgs {
  std::string file;
  unsigned threads = 0;  // 0: the machine's
  std::size_t runs = 5;
  std::string only;  // --case FIELD: time just this one (for profiling)
};

std::optional<ViewArgs> parse_args(int argc, char** argv) {
  ViewArgs a;
  for (int i = 0; i < argc; ++i) {
    std::string_view arg = argv[i];
    if (arg == "--threads" || arg == "--runs") {
      if (i + 1 >= argc) return std::nullopt;
      std::optional<std::size_t> n = parse_count(argv[++i]);
      if (!n || *n == 0) return std::nullopt;
      if (arg == "--threads") {
        a.threads = static_cast<unsigned>(*n);
      } else {
        a.runs = *n;
      }
    } else if (arg == "--case" && i + 1 < argc) {
      a.only = argv[++i];
    } else if (!arg.empty() && arg[0] != '-' && a.file.empty()) {
      a.file = std::string(arg);
    } else {
      return std::nullopt;
    }
  }
  if (a.file.empty()) return std::nullopt;
  return a;
}

double seconds_since(WallClock::time_point t0) {
  return std::chrono::duration<double>(WallClock::now() - t0).count();
}

// The longest job pump of the load, in seconds of this thread's CPU time (as
// the window's frame trace counts a frame): what a frame spends on the tab's
// jobs while the file loads, without the time other processes take.
double max_load_pump_s = 0;

double thread_cpu_s() {
  timespec t{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

// Frames until the load ends; a real tab, a real worker.
std::optional<std::string> load_tab(engine::TabDocument& tab) {
  while (engine::is_loading(tab.load_status)) {
    const double t0 = thread_cpu_s();
    engine::pump_tab_jobs(tab);
    max_load_pump_s = std::max(max_load_pump_s, thread_cpu_s() - t0);
    std::this_thread::yield();
  }
  if (const auto* failed = std::get_if<engine::load_status::Failed>(&tab.load_status)) {
    return failed->text;
  }
  if (!engine::is_done(tab.load_status)) return std::string("the load stopped at a parse error");
  return std::nullopt;
}

// Frames until the jobs a finished load starts (rechunk, typing, the width
// scan) are done, so none of them runs beside the timed cases.
void settle_after_load(engine::TabDocument& tab) {
  auto busy = [&] {
    return tab.rechunk_wanted || tab.classify_wanted || tab.width_scan_wanted ||
           !tab.pending_conversions.empty() || !tab.rechunk_slot.empty() ||
           !tab.sentinel_classify_slot.empty() || !tab.sentinel_cast_slot.empty() ||
           !tab.width_scan_slot.empty();
  };
  do {
    engine::pump_tab_jobs(tab);
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  } while (busy());
}

std::optional<std::size_t> column(const engine::TabDocument& tab, std::string_view name) {
  const auto& names = tab.buffer.names;
  auto it = std::find(names.begin(), names.end(), name);
  if (it == names.end()) return std::nullopt;
  return static_cast<std::size_t>(it - names.begin());
}

// One compute job run on this thread; returns the seconds it took.
double run_once(engine::TabDocument& tab) {
  compute::ComputeRequest req = engine::pump::build_compute_request(tab);
  auto [tx, rx] = make_unbounded_channel<compute::ComputeResult>();
  const WallClock::time_point t0 = WallClock::now();
  compute::compute_worker_main(std::move(req), std::move(tx), RepaintHandle());
  const double s = seconds_since(t0);
  if (rx.try_recv().status != RecvStatus::Value) std::fputs("compute sent no result\n", stderr);
  return s;
}

double median_of(engine::TabDocument& tab, std::size_t runs) {
  std::vector<double> times;
  for (std::size_t i = 0; i < runs; ++i)
    times.push_back(run_once(tab));
  std::sort(times.begin(), times.end());
  return times[times.size() / 2];
}

struct Case {
  const char* field;
  std::function<void(view::ViewSpec&)> rules;
};

// The display order one compute run gives for the tab's rules.
compute::SharedRows order_for(engine::TabDocument& tab) {
  compute::ComputeRequest req = engine::pump::build_compute_request(tab);
  auto [tx, rx] = make_unbounded_channel<compute::ComputeResult>();
  compute::compute_worker_main(std::move(req), std::move(tx), RepaintHandle());
  TryRecv<compute::ComputeResult> got = rx.try_recv();
  if (got.status != RecvStatus::Value || !got.value) return nullptr;
  return std::move(got.value->rows);
}

double median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

// The whole-table search over the view sorted by float_val and over the
// Between filter's rows, with the table's own order timed in the same turns:
// ",\"search_plain_s\":…,\"search_sorted_s\":…,\"search_filtered_s\":…,
// \"search_sorted_ratio\":…,\"search_filtered_ratio\":…" (medians; the
// ratios are of the medians to the plain one).
std::string time_search_orders(engine::TabDocument& tab, std::size_t flt, std::size_t runs) {
  using view::FilterOp;
  tab.view.sorts = {{flt, view::SortDir::Asc, true}};
  const compute::SharedRows sorted = order_for(tab);
  tab.view.sorts.clear();
  tab.view.filters = {{flt, FilterOp::Between, view::FilterRange{-50000.0, 50000.0}, true}};
  const compute::SharedRows filtered = order_for(tab);
  tab.view.filters.clear();
  if (!sorted || !filtered) {
    std::fputs("velmora-bench view: no order to search\n", stderr);
    return {};
  }
  auto timed = [&](const compute::SharedRows& order, std::uint64_t& matches) {
    const WallClock::time_point t0 = WallClock::now();
    matches = search_whole_table(tab, order, "kilo");
    return seconds_since(t0);
  };
  std::vector<double> plain_s, sorted_s, filtered_s;
  std::uint64_t plain_n = 0, sorted_n = 0, filtered_n = 0;
  for (std::size_t i = 0; i < runs; ++i) {
    plain_s.push_back(timed(tab.display_rows, plain_n));
    sorted_s.push_back(timed(sorted, sorted_n));
    filtered_s.push_back(timed(filtered, filtered_n));
  }
  // The same cells in another order: the same number of matches.
  if (sorted_n != plain_n) std::fputs("velmora-bench view: the sorted search differs\n", stderr);
  const double plain = median(plain_s);
  return fmt::format(
      ",\"search_plain_s\":{:.4f},\"search_sorted_s\":{:.4f},\"search_filtered_s\":{:.4f},"
      "\"search_sorted_ratio\":{:.3f},\"search_filtered_ratio\":{:.3f},"
      "\"search_filtered_rows\":{}",
      plain, median(sorted_s), median(filtered_s), median(sorted_s) / plain,
      median(filtered_s) / plain, filtered->size());
}

}  // namespace

int run_view_command(int argc, char** argv) {
  std::optional<ViewArgs> args = parse_args(argc, argv);
  if (!args) {
    std::fputs("usage: velmora-bench view FILE [--threads N] [--runs R] [--case FIELD]\n", stderr);
    return 2;
  }
  const unsigned threads =
      args->threads ? args->threads : static_cast<unsigned>(tbb::info::default_concurrency());
  tbb::global_control limit(tbb::global_control::max_allowed_parallelism, threads);

  engine::TabContext ctx;
  const WallClock::time_point t0 = WallClock::now();
  engine::TabDocument tab = engine::new_tab_document(ctx, args->file);
  if (std::optional<std::string> failure = load_tab(tab)) {
    std::fprintf(stderr, "velmora-bench view: %s\n", failure->c_str());
    return 1;
  }
  const double load_s = seconds_since(t0);
  const WallClock::time_point t1 = WallClock::now();
  settle_after_load(tab);
  const double after_load_s = seconds_since(t1);

  const auto flt = column(tab, "float_val");
  const auto name = column(tab, "name");
  const auto integer = column(tab, "int_val");
  const auto comment = column(tab, "comment");
  const auto category = column(tab, "category");
  if (!flt || !name || !integer || !comment || !category) {
    std::fputs("velmora-bench view: the file lacks the reference columns\n", stderr);
    return 1;
  }
  using view::FilterOp;
  using view::SortDir;
  const std::vector<Case> cases = {
      {"sort_float_s",
       [&](view::ViewSpec& v) {
         v.sorts = {{*flt, SortDir::Asc, true}};
       }},
      {"sort_text_int_s",
       [&](view::ViewSpec& v) {
         v.sorts = {{*name, SortDir::Asc, true}, {*integer, SortDir::Asc, true}};
       }},
      {"filter_contains_s",
       [&](view::ViewSpec& v) {
         v.filters = {{*comment, FilterOp::Contains, std::string("charlie.*delta"), true}};
       }},
      {"filter_between_s",
       [&](view::ViewSpec& v) {
         v.filters = {{*flt, FilterOp::Between, view::FilterRange{-50000.0, 50000.0}, true}};
       }},
      {"group_text_s",
       [&](view::ViewSpec& v) {
         v.group_by = {{*category, true}};
       }},
  };

  std::string fields;
  for (const Case& c : cases) {
    if (!args->only.empty() && args->only != c.field) continue;
    tab.view.sorts.clear();
    tab.view.filters.clear();
    tab.view.group_by.clear();
    c.rules(tab.view);
    fields += fmt::format(",\"{}\":{:.4f}", c.field, median_of(tab, args->runs));
  }
  tab.view.sorts.clear();
  tab.view.filters.clear();
  tab.view.group_by.clear();
  fields += time_job_cases(tab, *flt, args->runs, args->only);
  if (args->only.empty() || args->only == "search_orders")
    fields += time_search_orders(tab, *flt, args->runs);
  fmt::print(
      "{{\"rows\":{},\"threads\":{},\"load_s\":{:.4f},\"max_load_pump_s\":{:.4f},"
      "\"after_load_s\":{:.4f}{},\"runs\":{}}}\n",
      tab.buffer.row_count(), threads, load_s, max_load_pump_s, after_load_s, fields, args->runs);
  return 0;
}

}  // namespace velmora::bench
