// velmora-bench memory FILE [--threads N]
//
// Where the resident memory of a tab goes, phase by phase, through the real
// path: the load (new_tab_document, its worker, the job pump), the jobs a
// finished load starts (rechunk, typing, the width scan), then views computed
// and applied by the pump as the program does it, each from the plain order:
// sorted by float_val, sorted by name and int_val, grouped by category, and
// sorted by name and int_val and grouped by category. The peak (VmHWM) is reset before each phase
// (/proc/self/clear_refs), so each phase reports its own peak; a sampler
// thread also records the largest VmRSS seen while each set of after-load
// jobs was running. After the load's jobs it prints what each column and the
// display order hold per row. Prints one line per phase, in MiB:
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

// Where the table's bytes go, per column (values, offsets, text, validity, and
// the room the vectors hold beyond their size), and the display order's.
void print_accounting(const engine::TabDocument& tab) {
  if (!tab.buffer.frame) return;
  const frame::Table& t = *tab.buffer.frame;
  const double rows = static_cast<double>(std::max<std::size_t>(t.height(), 1));
  double total = 0;
  for (std::size_t c = 0; c < t.columns().size(); ++c) {
    const frame::Column& col = t.column(c);
    double values = 0, offsets = 0, text = 0, validity = 0, room = 0;
    for (const frame::ChunkPtr& ch : col.chunks()) {
      values += 8.0 * static_cast<double>(ch->ints.size() + ch->floats.size()) +
                4.0 * static_cast<double>(ch->ints32.size()) +
                static_cast<double>(ch->bools.size());
      offsets += 4.0 * static_cast<double>(ch->offsets.size());
      text += static_cast<double>(ch->bytes.size());
      validity += 8.0 * static_cast<double>(ch->validity.size());
      room += 8.0 * static_cast<double>(ch->ints.capacity() - ch->ints.size() +
                                        ch->floats.capacity() - ch->floats.size() +
                                        ch->validity.capacity() - ch->validity.size()) +
              4.0 * static_cast<double>(ch->offsets.capacity() - ch->offsets.size() +
                                        ch->ints32.capacity() - ch->ints32.size()) +
              static_cast<double>(ch->bytes.capacity() - ch->bytes.size() + ch->bools.capacity() -
                                  ch->bools.size());
    }
    const double sum = values + offsets + text + validity + room;
    total += sum;
    fmt::print(
        "column {} chunks={} bytes_per_row={:.2f} (values {:.2f} offsets {:.2f} text {:.2f} "
        "validity {:.2f} room {:.2f})\n",
        tab.buffer.names[c], col.chunk_count(), sum / rows, values / rows, offsets / rows,
        text / rows, validity / rows, room / rows);
  }
  const auto& order = *tab.display_rows;
  fmt::print(
      "table bytes_per_row={:.2f} display_order size={} capacity={} bytes_per_row={:.2f} "
      "row_heights_lines={}\n",
      total / rows, order.size(), order.capacity(),
      4.0 * static_cast<double>(order.capacity()) / rows, tab.row_heights.lines.size());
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
  print_accounting(tab);

  const auto name = column(tab, "name");
  const auto integer = column(tab, "int_val");
  const auto category = column(tab, "category");
  if (!name || !integer || !category) {
    std::fputs("velmora-bench memory: the file lacks the reference columns\n", stderr);
    return 1;
  }
  const auto flt = column(tab, "float_val");
  if (!flt) {
    std::fputs("velmora-bench memory: the file lacks the reference columns\n", stderr);
    return 1;
  }
  // Each view from the plain order, as a user who opens the file and picks
  // one; then back to the plain order, outside the phase. The last phase
  // combines a sort and a grouping.
  struct ViewPhase {
    const char* name;
    std::vector<view::SortKey> sorts;
    std::vector<view::GroupKey> group_by;
  };
  const std::vector<ViewPhase> phases = {
      {"sort_float", {{*flt, view::SortDir::Asc, true}}, {}},
      {"sort_name_int",
       {{*name, view::SortDir::Asc, true}, {*integer, view::SortDir::Asc, true}},
       {}},
      {"group_category", {}, {{*category, true}}},
      {"sort_name_int_group_category",
       {{*name, view::SortDir::Asc, true}, {*integer, view::SortDir::Asc, true}},
       {{*category, true}}},
  };
  auto apply = [&](std::vector<view::SortKey> sorts, std::vector<view::GroupKey> group_by) {
    const bool grouped = !group_by.empty();
    tab.view.sorts = std::move(sorts);
    tab.view.group_by = std::move(group_by);
    tab.grid.view_changed = true;
    pump_until(tab, sampler, [&] {
      return !tab.recompute_pending && tab.compute_slot.empty() && !tab.grid.view_changed &&
             tab.applied_generation == tab.compute_generation &&
             (!grouped || !tab.group_headers->empty());
    });
  };
  for (std::size_t i = 0; i < phases.size(); ++i) {
    if (i != 0) {
      apply({}, {});
      sampler.print();
    }
    Phase p = begin_phase(phases[i].name);
    apply(phases[i].sorts, phases[i].group_by);
    end_phase(p);
    sampler.print();
  }
  fmt::print("rows {} display_rows {} groups {}\n", tab.buffer.row_count(),
             tab.display_rows->size(), tab.group_headers->size());
  return 0;
}

}  // namespace velmora::bench
