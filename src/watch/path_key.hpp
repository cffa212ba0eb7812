#pragma once
// Textual path rules of the watcher. Nothing here touches the file system.

#include <filesystem>
#include <optional>
#include <string>

namespace velmora::watch {

// The comparison key of a path: repeated separators, a trailing separator and
// "." components after the first are dropped; ".." is kept as a component.
// Two paths name the same watched file exactly when their keys are equal.
std::string path_key(const std::filesystem::path& path);

inline bool same_path(const std::filesystem::path& a, const std::filesystem::path& b) {
  return path_key(a) == path_key(b);
}

// The directory holding `path`, from its text alone: the text before the last
// component, without the separators and "." components that end it (a "." that
// begins a relative path stays). None for the empty path or a bare root;
// "a.csv" gives the empty path (the current directory).
std::optional<std::filesystem::path> parent_dir(const std::filesystem::path& path);

}  // namespace velmora::watch
