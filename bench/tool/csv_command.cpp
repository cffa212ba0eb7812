// velmora-bench csv FILE [--threads N] [--in-memory]
//
// Reads FILE with the CSV reader in the loader's batch sizes and prints one
// JSON line with the parse time and the peak memory. The first input is
// 262144 bytes read with the header and inferred types; every later input is
// 8388608 bytes read without a header under the first batch's schema. Each is
// cut at its last complete record (final_input=false and `consumed`; the last
// input is read as final), and every batch table is appended to one table, as
// the loader keeps them.
//
// The file is read batch by batch into one reused buffer (read_s, not part of
// parse_s), so the peak RSS is that of the tables, as in the loader;
// --in-memory reads the whole file up front instead. sys_s and ctx_switches
// are the kernel time and context switches of all threads while reading and
// parsing.
//
// When a later batch holds a value that does not fit the first batch's type,
// the column is widened (Int64 to Float64 when the value is a number, else to
// String), the batch is read again and the widening is listed in the output.
// Tables from before and after a widening cannot be stacked; they are kept as
// separate segments.

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include <fmt/format.h>

#include "commands.hpp"
#include "frame/csv_reader.hpp"
#include "frame/field_parse.hpp"
#include "process_usage.hpp"

namespace velmora::bench {

namespace {

using Clock = std::chrono::steady_clock;

constexpr std::size_t kFirstBatch = 262144;
constexpr std::size_t kBatch = 8388608;

double seconds_since(Clock::time_point t0) {
  return std::chrono::duration<double>(Clock::now() - t0).count();
}

// Peak resident set size in MiB (VmHWM).
double peak_rss_mib() {
  std::ifstream in("/proc/self/status");
  std::string line;
  while (std::getline(in, line)) {
    if (line.rfind("VmHWM:", 0) == 0) return std::strtod(line.c_str() + 6, nullptr) / 1024.0;
  }
  return 0;
}

// The bytes [pos, pos + len) of the file, from memory or read into `buffer`.
class Input {
 public:
  bool open(const char* path, bool in_memory) {
    fd_ = ::open(path, O_RDONLY | O_CLOEXEC);
    if (fd_ < 0) return false;
    struct stat st;
    if (::fstat(fd_, &st) != 0) return false;
    size_ = static_cast<std::size_t>(st.st_size);
    if (in_memory) {
      whole_ = std::make_unique<char[]>(size_);
      return read_at(whole_.get(), 0, size_);
    }
    return true;
  }
  ~Input() {
    if (fd_ >= 0) ::close(fd_);
  }
  std::size_t size() const { return size_; }
  double read_s() const { return read_s_; }

  std::optional<std::string_view> window(std::size_t pos, std::size_t len) {
    if (whole_) return std::string_view(whole_.get() + pos, len);
    if (len > cap_) {
      buffer_ = std::make_unique<char[]>(len);
      cap_ = len;
    }
    if (!read_at(buffer_.get(), pos, len)) return std::nullopt;
    return std::string_view(buffer_.get(), len);
  }

 private:
  bool read_at(char* out, std::size_t pos, std::size_t len) {
    auto t0 = Clock::now();
    std::size_t done = 0;
    while (done < len) {
      ssize_t n = ::pread(fd_, out + done, len - done, static_cast<off_t>(pos + done));
      if (n <= 0) return false;
      done += static_cast<std::size_t>(n);
    }
    read_s_ += seconds_since(t0);
    return true;
  }

  int fd_ = -1;
  std::size_t size_ = 0;
  std::unique_ptr<char[]> whole_;
  std::unique_ptr<char[]> buffer_;
  std::size_t cap_ = 0;
  double read_s_ = 0;
};

}  // namespace

int run_csv_command(int argc, char** argv) {
  const char* path = nullptr;
  unsigned threads = std::thread::hardware_concurrency();
  bool in_memory = false;
  for (int i = 0; i < argc; ++i) {
    if (std::strcmp(argv[i], "--threads") == 0 && i + 1 < argc) {
      threads = static_cast<unsigned>(parse_count(argv[++i]).value_or(0));
    } else if (std::strcmp(argv[i], "--in-memory") == 0) {
      in_memory = true;
    } else if (!path) {
      path = argv[i];
    } else {
      path = nullptr;
      break;
    }
  }
  if (!path || threads == 0) {
    std::fprintf(stderr, "usage: velmora-bench csv FILE [--threads N] [--in-memory]\n");
    return 2;
  }
  Input file;
  if (!file.open(path, in_memory)) {
    std::fprintf(stderr, "velmora-bench: cannot read %s: %s\n", path, std::strerror(errno));
    return 1;
  }

  const ProcessUsage usage0 = ProcessUsage::now();
  std::optional<frame::Schema> schema;
  std::vector<frame::Table> segments;
  std::vector<std::string> widened;
  std::size_t rows = 0, batches = 0, pos = 0;
  double parse_s = 0;
  while (pos < file.size()) {
    std::size_t len = batches == 0 ? kFirstBatch : kBatch;
    Result<frame::CsvResult> r;
    for (;;) {
      std::size_t avail = std::min(len, file.size() - pos);
      bool final_input = pos + avail == file.size();
      auto input = file.window(pos, avail);
      if (!input) {
        std::fprintf(stderr, "velmora-bench: cannot read %s\n", path);
        return 1;
      }
      frame::CsvOptions opts;
      opts.has_header = batches == 0;
      opts.schema = schema;
      opts.final_input = final_input;
      opts.threads = threads;
      auto t0 = Clock::now();
      r = frame::read_csv(*input, opts);
      parse_s += seconds_since(t0);
      if (!r) {
        const auto& fault = r.error().parse;
        if (schema && fault && fault->kind == ParseFault::Kind::UnfitValue && fault->column_index) {
          frame::Field& f = (*schema)[*fault->column_index];
          bool number = frame::parse_float64(fault->value).has_value();
          f.type = f.type == frame::DataType::Int64 && number ? frame::DataType::Float64
                                                              : frame::DataType::Utf8;
          widened.push_back(fmt::format("{} -> {}", f.name, frame::dtype_name(f.type)));
          continue;
        }
        std::fprintf(stderr, "velmora-bench: %s\n", r.error().message.c_str());
        return 1;
      }
      if (r->consumed == 0 && !final_input) {
        len *= 2;  // a record longer than the input
        continue;
      }
      break;
    }
    if (!schema) schema = r->table.schema();
    rows += r->table.height();
    if (segments.empty() || !segments.back().append(r->table)) {
      segments.push_back(std::move(r->table));
    }
    pos += r->consumed;
    ++batches;
  }

  const ProcessUsage usage = ProcessUsage::now().since(usage0);
  std::string extra;
  if (!widened.empty()) {
    extra = ",\"widened\":[";
    for (std::size_t i = 0; i < widened.size(); ++i) {
      extra += fmt::format("{}\"{}\"", i ? "," : "", widened[i]);
    }
    extra += fmt::format("],\"segments\":{}", segments.size());
  }
  std::size_t cols = schema ? schema->size() : 0;
  std::size_t table_bytes = 0;
  for (const auto& t : segments) {
    for (const auto& c : t.columns()) {
      for (const auto& ch : c.chunks())
        table_bytes += ch->byte_size();
    }
  }
  double peak = peak_rss_mib();
  fmt::print(
      "{{\"bytes\":{},\"rows\":{},\"cols\":{},\"parse_s\":{:.3f},\"sys_s\":{:.3f},"
      "\"ctx_switches\":{},\"peak_rss_mb\":{:.0f},"
      "\"threads\":{},\"read_s\":{:.3f},\"batches\":{},\"table_mb\":{:.0f},\"peak_rss_ratio\":{:."
      "3f}{}}}\n",
      file.size(), rows, cols, parse_s, usage.sys_s, usage.ctx_switches, peak, threads,
      file.read_s(), batches, static_cast<double>(table_bytes) / 1048576.0,
      file.size() ? peak * 1048576.0 / static_cast<double>(file.size()) : 0.0, extra);
  return 0;
}

}  // namespace velmora::bench
