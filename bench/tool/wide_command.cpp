// velmora-bench wide FILE [--threads N]
//
// Writes the wide benchmark file to FILE and loads it as `load` does, printing
// the same JSON line. The file has a header g0,g1,...,g19999 and 200 rows of
// random numbers with three decimals (the same bytes on every run), about
// 34 MB: a table whose cost is in its columns, not its rows. FILE stays for
// the peers to read.

#include <cstdio>
#include <iterator>
#include <optional>
#include <random>
#include <string>
#include <string_view>

#include <fmt/format.h>

#include "commands.hpp"

namespace velmora::bench {

namespace {

constexpr std::size_t kColumns = 20000;
constexpr std::size_t kRows = 200;

bool write_wide_file(const std::string& path) {
  std::FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) return false;
  std::mt19937_64 rng(20000200);
  std::uniform_int_distribution<long long> thousandths(-999999, 999999);
  std::string line;
  for (std::size_t c = 0; c < kColumns; ++c)
    fmt::format_to(std::back_inserter(line), "{}g{}", c ? "," : "", c);
  line += '\n';
  bool ok = std::fwrite(line.data(), 1, line.size(), f) == line.size();
  for (std::size_t r = 0; r < kRows && ok; ++r) {
    line.clear();
    for (std::size_t c = 0; c < kColumns; ++c) {
      long long v = thousandths(rng);
      long long a = v < 0 ? -v : v;
      fmt::format_to(std::back_inserter(line), "{}{}{}.{:03}", c ? "," : "", v < 0 ? "-" : "",
                     a / 1000, a % 1000);
    }
    line += '\n';
    ok = std::fwrite(line.data(), 1, line.size(), f) == line.size();
  }
  return std::fclose(f) == 0 && ok;
}

}  // namespace

int run_wide_command(int argc, char** argv) {
  const std::optional<FileAndThreads> args = parse_file_and_threads(argc, argv);
  if (!args) {
    std::fputs("usage: velmora-bench wide FILE [--threads N]\n", stderr);
    return 2;
  }
  const std::string& file = args->file;
  const unsigned threads = args->threads;
  if (!write_wide_file(file)) {
    std::fprintf(stderr, "velmora-bench wide: cannot write %s\n", file.c_str());
    return 1;
  }
  return load_and_report(file, threads, 0);
}

}  // namespace velmora::bench
