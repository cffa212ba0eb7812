// velmora-bench load FILE [--threads N] [--dump N]
//
// Loads FILE through the real path without a window: open_table_source and
// load_worker on their own thread, and a consumer on this thread that applies
// every message to a TableBuffer as the tab's job pump does. Prints one JSON
// line:
// {"bytes":…,"rows":…,"cols":…,"encoding":…,"delimiter":…,"first_batch_s":…,
//  "load_s":…,"sys_s":…,"ctx_switches":…,"peak_rss_mb":…,"typed_s":…,"typed_cols":…,
//  "typed_peak_rss_mb":…,"threads":…}
// sys_s and ctx_switches are the kernel time and the context switches of all
// the process's threads during the load (not the typing).
// typed_s is the end-of-load typing a tab runs after the load: classifying
// the text columns and casting those that hold numbers.
// With --dump N the column names and the first N rows come first, cells
// separated by tabs. A parse error is answered with Cancel and, like a failed
// load, ends the command with status 1.

#include <charconv>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>
#include <thread>
#include <vector>

#include <fmt/format.h>
#include <tbb/global_control.h>
#include <tbb/info.h>

#include "buffer/table_buffer.hpp"
#include "commands.hpp"
#include "engine/conversion_jobs.hpp"
#include "engine/conversion_queue.hpp"
#include "engine/load_worker.hpp"
#include "engine/tab_document.hpp"
#include "frame/cast.hpp"
#include "process_usage.hpp"

namespace velmora::bench {

namespace {

using Clock = std::chrono::steady_clock;
namespace msg = engine::load_msg;

struct LoadArgs {
  std::string file;
  unsigned threads = 0;  // 0: the machine's
  std::size_t dump = 0;
};

std::optional<LoadArgs> parse_args(int argc, char** argv) {
  LoadArgs a;
  for (int i = 0; i < argc; ++i) {
    std::string_view arg = argv[i];
    if (arg == "--threads" || arg == "--dump") {
      if (i + 1 >= argc) return std::nullopt;
      std::optional<std::size_t> n = parse_count(argv[++i]);
      if (!n) return std::nullopt;
      if (arg == "--dump") {
        a.dump = *n;
      } else if (*n == 0) {
        return std::nullopt;
      } else {
        a.threads = static_cast<unsigned>(*n);
      }
    } else if (!arg.empty() && arg[0] != '-' && a.file.empty()) {
      a.file = std::string(arg);
    } else {
      return std::nullopt;
    }
  }
  if (a.file.empty()) return std::nullopt;
  return a;
}

// Peak resident set in MiB (VmHWM).
double peak_rss_mib() {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line)) {
    if (line.rfind("VmHWM:", 0) == 0) {
      unsigned long long kib = 0;
      std::sscanf(line.c_str() + 6, "%llu", &kib);
      return static_cast<double>(kib) / 1024.0;
    }
  }
  return 0;
}

std::string json_string(std::string_view s) {
  std::string out = "\"";
  for (char c : s) {
    auto u = static_cast<unsigned char>(c);
    if (c == '"' || c == '\\') {
      out += '\\';
      out += c;
    } else if (u < 0x20) {
      out += fmt::format("\\u{:04x}", u);
    } else {
      out += c;
    }
  }
  return out + "\"";
}

// What the consumer keeps of one load.
struct Outcome {
  buffer::TableBuffer buffer;
  std::string encoding;
  std::optional<char> delimiter;
  std::optional<double> first_batch_s;
  std::optional<double> load_s;
  ProcessUsage usage;   // during the load
  std::string failure;  // set when the load did not reach End
};

// A column that turned out to be text: the rows already loaded become the
// texts of their values (exact for floats), as the pump's revert does.
void apply_column_as_text(buffer::TableBuffer& b, const msg::ColumnAsText& m) {
  if (!b.frame) return;
  std::ptrdiff_t i = m.index ? static_cast<std::ptrdiff_t>(*m.index) : b.frame->find(m.name);
  if (i < 0 || static_cast<std::size_t>(i) >= b.frame->width()) return;
  auto at = static_cast<std::size_t>(i);
  if (b.frame->column(at).type() == frame::DataType::Utf8) return;
  if (!b.frame->replace_column(at, frame::cast_to_string(b.frame->column(at)))) return;
  if (at < b.ranges.size()) b.ranges.own()[at].reset();
}

// Wide rows: an all-null text column for each new name, for the rows already loaded.
void apply_extra_columns(buffer::TableBuffer& b, const msg::ExtraColumns& m) {
  if (!b.frame) return;
  for (const std::string& name : m.ragged.names) {
    if (b.frame->find(name) >= 0) continue;
    std::size_t rows = b.frame->height();
    if (!b.frame->add_column(name, frame::Column::nulls(frame::DataType::Utf8, rows))) continue;
    b.names.own().push_back(name);
    b.ranges.own().emplace_back();
  }
}

Outcome run_load(const std::string& file) {
  auto [tx, rx] = make_channel<engine::LoadMsg>(engine::kLoadChannelCapacity);
  auto [decision_tx, decision_rx] = make_unbounded_channel<engine::ParseDecision>();
  auto cancel = std::make_shared<std::atomic<bool>>(false);
  engine::LoadWorkerInputs in;
  in.messages = std::move(tx);
  in.decisions = std::move(decision_rx);
  in.path = file;
  in.cancel = cancel;

  Outcome out;
  const ProcessUsage usage0 = ProcessUsage::now();
  Clock::time_point t0 = Clock::now();
  std::thread worker(engine::load_worker, std::move(in));
  auto elapsed = [t0] { return std::chrono::duration<double>(Clock::now() - t0).count(); };

  bool ended = false;
  while (!ended) {
    std::optional<engine::LoadMsg> m = rx.recv();
    if (!m) {
      out.failure = "load worker stopped unexpectedly";
      break;
    }
    if (auto* names = std::get_if<msg::ColumnNames>(&*m)) {
      buffer::set_column_names(out.buffer, std::move(names->names));
    } else if (auto* chunk = std::get_if<msg::Chunk>(&*m)) {
      if (!out.first_batch_s) out.first_batch_s = elapsed();
      // The worker computed the ranges, as the tab's pump takes them.
      if (Result<void> r = buffer::append_batch(out.buffer, std::move(chunk->table), chunk->ranges);
          !r) {
        out.failure = r.error().message;
        ended = true;
      }
    } else if (auto* perr = std::get_if<msg::ParseError>(&*m)) {
      out.failure = "parse error: " + perr->info.message;
      decision_tx.try_send(engine::ParseDecision::Cancel);
      ended = true;
    } else if (std::holds_alternative<msg::End>(*m)) {
      out.load_s = elapsed();
      out.usage = ProcessUsage::now().since(usage0);
      ended = true;
    } else if (auto* failed = std::get_if<msg::Failed>(&*m)) {
      out.failure = failed->text;
      ended = true;
    } else if (auto* enc = std::get_if<msg::Encoding>(&*m)) {
      out.encoding = enc->encoding.label();
    } else if (auto* delim = std::get_if<msg::Delimiter>(&*m)) {
      out.delimiter = delim->delimiter;
    } else if (auto* text = std::get_if<msg::ColumnAsText>(&*m)) {
      apply_column_as_text(out.buffer, *text);
    } else if (auto* extra = std::get_if<msg::ExtraColumns>(&*m)) {
      apply_extra_columns(out.buffer, *extra);
    }
  }
  // Stopped as the release of a tab stops its worker.
  cancel->store(true);
  decision_tx.try_send(engine::ParseDecision::Cancel);
  rx.close();
  worker.join();
  return out;
}

void dump_rows(const buffer::TableBuffer& b, std::size_t n) {
  std::string line;
  for (std::size_t c = 0; c < b.names.size(); ++c) {
    if (c) line += '\t';
    line += b.names[c];
  }
  std::puts(line.c_str());
  std::size_t rows = std::min(n, b.row_count());
  for (std::size_t r = 0; r < rows; ++r) {
    line.clear();
    for (std::size_t c = 0; c < b.column_count(); ++c) {
      if (c) line += '\t';
      line += buffer::cell_text(b, r, c);
    }
    std::fwrite(line.data(), 1, line.size(), stdout);
    std::fputc('\n', stdout);
  }
}

struct Typing {
  double seconds = 0;
  std::size_t columns = 0;  // text columns turned into numbers
};

// The typing a tab's after-load jobs do, on this thread: the classification,
// applied as the tab applies it, then the casts it queues.
Typing type_after_load(buffer::TableBuffer& buffer, std::optional<char> delimiter) {
  const Clock::time_point t0 = Clock::now();
  std::vector<numparse::ColumnClass> classes =
      engine::sentinel_classify_job(buffer, static_cast<std::uint8_t>(delimiter.value_or('\0')));
  engine::TabDocument tab;
  tab.buffer = buffer::clone_table_buffer(buffer);
  engine::apply_classification(
      tab, engine::prepare_classification(std::move(classes), tab.buffer.names), Instant{});
  Typing out;
  out.columns = tab.pending_conversions.size();
  if (!tab.pending_conversions.empty()) {
    buffer =
        engine::sentinel_cast_job(std::move(tab.pending_conversions), std::move(tab.buffer), {})
            .table;
  }
  out.seconds = std::chrono::duration<double>(Clock::now() - t0).count();
  return out;
}

}  // namespace

int run_load_command(int argc, char** argv) {
  std::optional<LoadArgs> args = parse_args(argc, argv);
  if (!args) {
    std::fputs("usage: velmora-bench load FILE [--threads N] [--dump N]\n", stderr);
    return 2;
  }
  return load_and_report(args->file, args->threads, args->dump);
}

int load_and_report(const std::string& file, unsigned threads_arg, std::size_t dump) {
  std::error_code ec;
  std::uintmax_t bytes = std::filesystem::file_size(file, ec);
  if (ec) bytes = 0;

  unsigned threads =
      threads_arg ? threads_arg : static_cast<unsigned>(tbb::info::default_concurrency());
  tbb::global_control limit(tbb::global_control::max_allowed_parallelism, threads);

  Outcome out = run_load(file);
  if (dump) dump_rows(out.buffer, dump);
  if (!out.failure.empty()) {
    std::fprintf(stderr, "velmora-bench load: %s\n", out.failure.c_str());
    return 1;
  }
  const double load_peak_mib = peak_rss_mib();
  const Typing typing = type_after_load(out.buffer, out.delimiter);
  std::string delimiter = out.delimiter ? std::string(1, *out.delimiter) : std::string();
  fmt::print(
      "{{\"bytes\":{},\"rows\":{},\"cols\":{},\"encoding\":{},\"delimiter\":{},"
      "\"first_batch_s\":{:.4f},\"load_s\":{:.4f},\"sys_s\":{:.3f},\"ctx_switches\":{},"
      "\"peak_rss_mb\":{:.1f},\"typed_s\":{:.4f},"
      "\"typed_cols\":{},\"typed_peak_rss_mb\":{:.1f},\"threads\":{}}}\n",
      bytes, out.buffer.row_count(), out.buffer.column_count(), json_string(out.encoding),
      json_string(delimiter), out.first_batch_s.value_or(0), out.load_s.value_or(0),
      out.usage.sys_s, out.usage.ctx_switches, load_peak_mib, typing.seconds, typing.columns,
      peak_rss_mib(), threads);
  return 0;
}

}  // namespace velmora::bench
