#pragma once
// File-system helpers shared by everything that stores state.

#include <filesystem>
#include <optional>
#include <string_view>

#include "core/result.hpp"

namespace velmora {

// Replaces `path` with `bytes` so a reader sees either the old or the new
// content, never a mix: an exclusively created temporary (links are never
// followed) beside the target, written and flushed, renamed over the target,
// then the directory flushed. The temporary is named for this write alone
// (`path` + ".<pid>-<n>.tmp"), so writers in other processes or threads
// saving the same file at once never write into, or rename, one another's
// temporary: the last rename wins whole. A file only one writer ever saves
// may use the fixed name `path` + `fixed_suffix` instead, removed first when
// a crash left it behind.
Result<void> atomic_write_file(const std::filesystem::path& path, std::string_view bytes,
                               std::string_view fixed_suffix = {});

// The per-user data directory for `app_name`: $XDG_DATA_HOME when absolute,
// else the home directory joined with .local/share; then the application name
// lower-cased with ASCII white space removed. None when no home is known.
std::optional<std::filesystem::path> data_dir(std::string_view app_name = "Velmora");

}  // namespace velmora
