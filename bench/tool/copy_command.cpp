// velmora-bench copy FILE [--threads N] [--tsv OUT]
//
// Copies every cell of FILE as the program's Ctrl+A, Ctrl+C does: the file is
// loaded through the real path (new_tab_document and the job pump, with the
// after-load typing), then the tab's "copy" job builds the selection's text
// and the pump collects it. Prints one JSON line:
// {"bytes":…,"rows":…,"cols":…,"text_bytes":…,"copy_s":…,"rss_before_mb":…,
//  "copy_peak_rss_mb":…,"copy_extra_mb":…,"extra_per_text":…,"threads":…}
// The peak (VmHWM) is reset before the copy, so copy_peak_rss_mb is the
// copy's own; extra_per_text is (peak - before) / text size. With --tsv the
// text is written to OUT afterwards (not timed), for a peer to read.

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include <fmt/format.h>
#include <tbb/global_control.h>
#include <tbb/info.h>

#include "app_model/copy_selection.hpp"
#include "commands.hpp"
#include "engine/pump.hpp"
#include "process_memory.hpp"

namespace velmora::bench {
namespace {

using Clock = std::chrono::steady_clock;

void pump_until(engine::TabDocument& tab, auto done) {
  do {
    engine::pump_tab_jobs(tab);
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  } while (!done());
}

}  // namespace

int run_copy_command(int argc, char** argv) {
  std::string tsv;
  std::vector<char*> rest;
  for (int i = 0; i < argc; ++i) {
    if (std::string_view(argv[i]) == "--tsv" && i + 1 < argc) {
      tsv = argv[++i];
    } else {
      rest.push_back(argv[i]);
    }
  }
  const std::optional<FileAndThreads> args =
      parse_file_and_threads(static_cast<int>(rest.size()), rest.data());
  if (!args) {
    std::fputs("usage: velmora-bench copy FILE [--threads N] [--tsv OUT]\n", stderr);
    return 2;
  }
  const unsigned threads =
      args->threads ? args->threads : static_cast<unsigned>(tbb::info::default_concurrency());
  tbb::global_control limit(tbb::global_control::max_allowed_parallelism, threads);

  app::AppState app;
  app.tabs.push_back(engine::new_tab_document(app.tab_context, args->file));
  engine::TabDocument& tab = app.tabs.front();
  pump_until(tab, [&] { return !engine::is_loading(tab.load_status); });
  if (!engine::is_done(tab.load_status)) {
    std::fputs("velmora-bench copy: the load did not finish\n", stderr);
    return 1;
  }
  pump_until(tab, [&] { return after_load_jobs_done(tab); });
  const std::uint64_t rows = tab.display_rows ? tab.display_rows->size() : 0;
  const std::uint64_t cols = tab.buffer.column_count();
  if (rows == 0 || cols == 0) {
    std::fputs("velmora-bench copy: the table is empty\n", stderr);
    return 1;
  }

  reset_peak();  // the copy's own peak from here
  const double before = status_mib("VmRSS:");
  const Clock::time_point t0 = Clock::now();
  if (app::copy_tab_selection(app, tab, {0, 0, rows - 1, cols - 1}) != app::CopyOutcome::Started) {
    std::fputs("velmora-bench copy: the copy did not start\n", stderr);
    return 1;
  }
  pump_until(tab, [&] {
    engine::poll_copy_job(tab);
    return !app::copy_running(tab);
  });
  std::optional<app::FinishedCopy> done = app::take_finished_copy(app);
  const double seconds = std::chrono::duration<double>(Clock::now() - t0).count();
  const double peak = status_mib("VmHWM:");
  if (!done || !done->text) {
    std::fprintf(stderr, "velmora-bench copy: %s\n",
                 done && done->notice ? done->notice->c_str() : "nothing was copied");
    return 1;
  }
  const SharedClipText& text = done->text;
  const double text_mib = static_cast<double>(text->size()) / (1024.0 * 1024.0);
  std::error_code ec;
  const std::uintmax_t bytes = std::filesystem::file_size(args->file, ec);
  fmt::print(
      "{{\"bytes\":{},\"rows\":{},\"cols\":{},\"text_bytes\":{},\"copy_s\":{:.4f},"
      "\"rss_before_mb\":{:.1f},\"copy_peak_rss_mb\":{:.1f},\"copy_extra_mb\":{:.1f},"
      "\"extra_per_text\":{:.3f},\"threads\":{}}}\n",
      ec ? 0 : bytes, rows, cols, text->size(), seconds, before, peak, peak - before,
      (peak - before) / text_mib, threads);
  std::fflush(stdout);
  if (!tsv.empty()) {
    std::ofstream out(tsv, std::ios::binary);
    std::vector<char> buf(std::size_t{8} << 20);
    for (std::size_t at = 0; at < text->size();) {
      const std::size_t n = text->read(at, buf.data(), buf.size());
      out.write(buf.data(), static_cast<std::streamsize>(n));
      at += n;
    }
  }
  return 0;
}

}  // namespace velmora::bench
