#pragma once
// Subcommands of velmora-bench. Each lives in its own file and gets the
// arguments after its name; it prints its result and returns the exit code.

#include <charconv>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace velmora::bench {

// A whole decimal argument, or nothing.
inline std::optional<std::size_t> parse_count(std::string_view s) {
  std::size_t v = 0;
  auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
  if (ec != std::errc() || end != s.data() + s.size()) return std::nullopt;
  return v;
}

// FILE [--threads N] for commands that take nothing else; nothing when the
// arguments are not of that form (threads 0: the machine's).
struct FileAndThreads {
  std::string file;
  unsigned threads = 0;
};
inline std::optional<FileAndThreads> parse_file_and_threads(int argc, char** argv) {
  FileAndThreads out;
  for (int i = 0; i < argc; ++i) {
    std::string_view arg = argv[i];
    if (arg == "--threads" && i + 1 < argc) {
      std::optional<std::size_t> n = parse_count(argv[++i]);
      if (!n || *n == 0) return std::nullopt;
      out.threads = static_cast<unsigned>(*n);
    } else if (out.file.empty() && !arg.empty() && arg[0] != '-') {
      out.file = std::string(arg);
    } else {
      return std::nullopt;
    }
  }
  if (out.file.empty()) return std::nullopt;
  return out;
}

// velmora-bench csv FILE [--threads N] [--in-memory]
int run_csv_command(int argc, char** argv);

// velmora-bench load FILE [--threads N] [--dump N]
int run_load_command(int argc, char** argv);
// The load command's work and JSON line for FILE (threads 0: the machine's).
int load_and_report(const std::string& file, unsigned threads, std::size_t dump);

// velmora-bench wide FILE [--threads N]
int run_wide_command(int argc, char** argv);

// velmora-bench view FILE [--threads N] [--runs R] [--case FIELD]
int run_view_command(int argc, char** argv);

// velmora-bench memory FILE [--threads N]
int run_memory_command(int argc, char** argv);

// velmora-bench copy FILE [--threads N] [--tsv OUT]
int run_copy_command(int argc, char** argv);

}  // namespace velmora::bench
