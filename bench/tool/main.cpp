// velmora-bench: measurements on real files, one JSON line per run.
// Usage: velmora-bench <command> [arguments]; commands are listed in kCommands.

#include <cstdio>
#include <cstring>

#include "commands.hpp"

namespace {

struct Command {
  const char* name;
  // Gets only the arguments after the command name; its return value becomes the exit status.
  int (*run)(int argc, char** argv);
  const char* usage;
};

// Both the dispatch in main and the usage listing walk this table, so one entry serves both.
constexpr Command kCommands[] = {
    {"csv", velmora::bench::run_csv_command, "csv FILE [--threads N] [--in-memory]"},
    {"load", velmora::bench::run_load_command, "load FILE [--threads N] [--dump N]"},
    {"wide", velmora::bench::run_wide_command, "wide FILE [--threads N]"},
    {"view", velmora::bench::run_view_command, "view FILE [--threads N] [--runs R] [--case FIELD]"},
    {"memory", velmora::bench::run_memory_command, "memory FILE [--threads N]"},
    {"copy", velmora::bench::run_copy_command, "copy FILE [--threads N] [--tsv OUT]"},
};

int usage() {
  std::fprintf(stderr, "usage: velmora-bench <command> ...\n");
  for (const Command& c : kCommands)
    std::fprintf(stderr, "  velmora-bench %s\n", c.usage);
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  // Without a command there is no argv[1] to compare below.
  if (argc < 2) return usage();
  for (const Command& c : kCommands) {
    // Skips the program and command names: for "velmora-bench load f.csv --dump 3", argc is 5 and
    // the command gets 3 arguments, starting at f.csv.
    if (std::strcmp(argv[1], c.name) == 0) return c.run(argc - 2, argv + 2);
  }
  return usage();
}
