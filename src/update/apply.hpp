#pragma once
// Putting a staged build in place of the executable and replacing the running
// process with it. Main thread only: at start-up before any other thread
// exists, or for "Restart to update" after the session has been saved.

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/result.hpp"

namespace velmora::update {

// Replaces this process with `program`, started as `program` followed by
// `args`; environment, working directory and standard streams inherited.
// Returns only when that failed, with the error.
using ReplaceProcess = std::function<Error(const std::filesystem::path& program,
                                           const std::vector<std::string>& args)>;

// ReplaceProcess by exec. A name without a slash is looked up on the
// executable search path ($PATH). Every descriptor is made close-on-exec
// first, so the new image inherits none: the session slot's lock is held
// until the exec succeeds and is free for the new image to claim then.
Error replace_process(const std::filesystem::path& program, const std::vector<std::string>& args);

// The files a bare program `name` stands for, in the order they are tried:
// one per directory of `search_path` (colon-separated; an empty entry is the
// working directory), "/bin:/usr/bin" when it is null.
std::vector<std::string> search_path_candidates(std::string_view name, const char* search_path);

struct ApplyOptions {
  // Unset: the per-user data directory. Set to an empty path: there is none.
  std::optional<std::filesystem::path> data_dir;
  // The arguments after the program name; unset: this process's own, byte for byte.
  std::optional<std::vector<std::string>> args;
  // Unset: replace_process.
  ReplaceProcess replace;
};

// False: nothing to apply. An error: the running program is unchanged, or (a
// failed exec) the new build and its just-updated note are already in place
// for the next start. Does not return when the update was applied.
Result<bool> apply_staged_update(const ApplyOptions& options = {});

// The file that gets replaced: $APPIMAGE whenever it is set (its value taken
// unchanged as a path), else the running executable.
Result<std::filesystem::path> update_target();

// ".{name}.update-{pid}" beside `target`; name is "velmora" unless the
// target's file name is valid UTF-8.
std::filesystem::path swap_file_path(const std::filesystem::path& target, long pid);

}  // namespace velmora::update
