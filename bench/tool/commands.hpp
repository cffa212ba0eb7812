#pragma once
// Subcommands of velmora-bench. Each lives in its own file and gets the
// arguments after its name; it prints its result and returns the exit code.

namespace velmora::bench {

// velmora-bench csv FILE [--threads N] [--in-memory]
int run_csv_command(int argc, char** argv);

// velmora-bench load FILE [--threads N] [--dump N]
int run_load_command(int argc, char** argv);

// velmora-bench view FILE [--threads N] [--runs R] [--case FIELD]
int run_view_command(int argc, char** argv);

}  // namespace velmora::bench
