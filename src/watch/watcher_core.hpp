#pragma once
// The watcher's state and rules, free of threads and clocks: reference counts
// per file and per directory, pending changes and the quiet period. Owned and
// touched by the watcher thread only.

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <string>
#include <unordered_map>
#include <vector>

#include "core/clock.hpp"
#include "watch/facility.hpp"
#include "watch/watch_types.hpp"

namespace velmora::watch {

// A file is reported once no event has touched it for this long.
inline constexpr std::chrono::milliseconds kQuietPeriod{400};

class WatcherCore {
 public:
  // Applies Watch or Unwatch, registering or releasing the file's directory
  // with `facility` when its count rises from or falls to 0. Results of the
  // facility are ignored: a directory that failed to register still counts.
  void apply(const WatchCommand& command, Facility& facility);

  // Records the event for each of its paths that is a watched file.
  void on_event(const FsEvent& event, Instant now);

  // Takes every pending change quiet for at least kQuietPeriod.
  std::vector<WatchEvent> flush(Instant now);

  std::uint64_t file_count(const std::filesystem::path& p) const;
  std::uint64_t dir_count(const std::filesystem::path& p) const;
  std::size_t pending_count() const { return pending_.size(); }

 private:
  struct Counted {
    std::filesystem::path path;  // the text first inserted under this key
    std::uint64_t count = 0;
  };
  struct PendingChange {
    std::filesystem::path path;
    bool deleted = false;
    Instant last_event;
  };
  void watch(const std::filesystem::path& file, Facility& facility);
  void unwatch(const std::filesystem::path& file, Facility& facility);

  std::unordered_map<std::string, Counted> watched_files_;  // by path_key
  std::unordered_map<std::string, Counted> watched_dirs_;   // by path_key
  std::unordered_map<std::string, PendingChange> pending_;  // by path_key
};

}  // namespace velmora::watch
