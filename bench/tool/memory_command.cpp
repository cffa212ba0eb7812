// velmora-bench memory FILE [--threads N]
//
// Where the resident memory of a tab goes, phase by phase, through the real
// path: the load (new_tab_document, its worker, the job pump), the jobs a
// finished load starts (rechunk, typing, the width scan), then a view sorted
// by name and int_val and grouped by category, computed and applied by the
// pump as the program does it. The peak (VmHWM) is reset before each phase
// (/proc/self/clear_refs), so each phase reports its own peak; a sampler
// thread also records the largest VmRSS seen while each set of after-load
// jobs was running. Prints one line per phase, in MiB:
//   phase NAME peak=… rss_after=… rss_before=… malloc_in_use=… malloc_mapped=…
//         malloc_free_kept=…   (mallinfo2: heap bytes in use, mapped
//         blocks, free heap bytes glibc keeps)
//   jobs LABEL peak=…

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include <malloc.h>

#include <fmt/format.h>
#include <tbb/global_control.h>
#include <tbb/info.h>

#include "commands.hpp"
#include "engine/pump.hpp"
#include "engine/tab_document.hpp"
#include "process_memory.hpp"

namespace velmora::bench {
namespace {

struct Phase {
  std::string name;
  double before = 0;
};

Phase begin_phase(std::string name) {
  reset_peak();
  return Phase{std::move(name), status_mib("VmRSS:")};
}

void end_phase(const Phase& p) {
  const struct mallinfo2 m = ::mallinfo2();
  constexpr double kMib = 1024.0 * 1024.0;
  fmt::print(
      "phase {} peak={:.0f} rss_after={:.0f} rss_before={:.0f} malloc_in_use={:.0f} "
      "malloc_mapped={:.0f} malloc_free_kept={:.0f}\n",
      p.name, status_mib("VmHWM:"), status_mib("VmRSS:"), p.before,
      static_cast<double>(m.uordblks) / kMib, static_cast<double>(m.hblkhd) / kMib,
      static_cast<double>(m.fordblks) / kMib);
  std::fflush(stdout);
}

// The after-load jobs in flight, as one label ("rechunk+width_scan").
std::string busy_jobs(const engine::TabDocument& tab) {
  std::string s;
  auto add = [&](bool busy, std::string_view name) {
    if (!busy) return;
    if (!s.empty()) s += '+';
    s += name;
  };
  add(!tab.rechunk_slot.empty(), "rechunk");
  add(!tab.sentinel_classify_slot.empty(), "classify");
  add(!tab.sentinel_cast_slot.empty(), "cast");
  add(!tab.width_scan_slot.empty(), "width_scan");
  add(!tab.compute_slot.empty(), "compute");
  add(!tab.heights_slot.empty(), "heights");
  return s.empty() ? std::string("none") : s;
}

// Samples VmRSS every 2 ms under the label the main thread last set.
class Sampler {
 public:
  Sampler() : thread_([this] { loop(); }) {}
  ~Sampler() {
    stop_ = true;
    thread_.join();
  }
  void label(std::string l) {
    std::lock_guard lock(mu_);
    label_ = std::move(l);
  }
  void print() {
    std::lock_guard lock(mu_);
    for (const auto& [label, peak] : peaks_)
      fmt::print("jobs {} peak={:.0f}\n", label, peak);
    peaks_.clear();
  }

 private:
  void loop() {
    while (!stop_) {
      const double rss = status_mib("VmRSS:");
      {
        std::lock_guard lock(mu_);
        double& p = peaks_[label_];
        p = std::max(p, rss);
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
  }
  std::mutex mu_;
  std::string label_ = "none";
  std::map<std::string, double> peaks_;
  std::atomic<bool> stop_{false};
  std::thread thread_;
};

void pump_until(engine::TabDocument& tab, Sampler& sampler, auto done) {
  do {
    engine::pump_tab_jobs(tab);
    sampler.label(busy_jobs(tab));
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  } while (!done());
  sampler.label("none");
}

std::optional<std::size_t> column(const engine::TabDocument& tab, std::string_view name) {
  const auto& names = tab.buffer.names;
  auto it = std::find(names.begin(), names.end(), name);
  if (it == names.end()) return std::nullopt;
  return static_cast<std::size_t>(it - names.begin());
}

}  // namespace

int run_memory_command(int argc, char** argv) {
  const std::optional<FileAndThreads> args = parse_file_and_threads(argc, argv);
  if (!args) {
    std::fputs("usage: velmora-bench memory FILE [--threads N]\n", stderr);
    return 2;
  }
  const std::string& file = args->file;
  unsigned threads = args->threads;
  if (!threads) threads = static_cast<unsigned>(tbb::info::default_concurrency());
  tbb::global_control limit(tbb::global_control::max_allowed_parallelism, threads);
  Sampler sampler;

  engine::TabContext ctx;
  Phase load = begin_phase("load");
  engine::TabDocument tab = engine::new_tab_document(ctx, file);
  pump_until(tab, sampler, [&] { return !engine::is_loading(tab.load_status); });
  end_phase(load);
  if (!engine::is_done(tab.load_status)) {
    std::fputs("velmora-bench memory: the load did not finish\n", stderr);
    return 1;
  }
  sampler.print();

  Phase after = begin_phase("after_load");
  pump_until(tab, sampler, [&] { return after_load_jobs_done(tab); });
  end_phase(after);
  sampler.print();

  const auto name = column(tab, "name");
  const auto integer = column(tab, "int_val");
  const auto category = column(tab, "category");
  if (!name || !integer || !category) {
    std::fputs("velmora-bench memory: the file lacks the reference columns\n", stderr);
    return 1;
  }
  Phase sorted = begin_phase("sort_name_int_group_category");
  tab.view.sorts = {{*name, view::SortDir::Asc, true}, {*integer, view::SortDir::Asc, true}};
  tab.view.group_by = {{*category, true}};
  tab.grid.view_changed = true;
  pump_until(tab, sampler, [&] {
    return !tab.recompute_pending && tab.compute_slot.empty() &&
           tab.applied_generation == tab.compute_generation && !tab.group_headers->empty();
  });
  end_phase(sorted);
  sampler.print();
  fmt::print("rows {} display_rows {} groups {}\n", tab.buffer.row_count(),
             tab.display_rows->size(), tab.group_headers->size());
  return 0;
}

}  // namespace velmora::bench
