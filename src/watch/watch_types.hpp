#pragma once
// Messages between the window and the watcher thread.

#include <cstdint>
#include <filesystem>
#include <utility>

#include "core/channel.hpp"

namespace velmora::watch {

struct WatchCommand {
  enum class Kind : std::uint8_t { Watch = 0, Unwatch = 1 };
  Kind kind = Kind::Watch;
  // Exactly as the window holds it: neither made absolute nor normalised.
  std::filesystem::path file_path;

  static WatchCommand watch(std::filesystem::path p) { return {Kind::Watch, std::move(p)}; }
  static WatchCommand unwatch(std::filesystem::path p) { return {Kind::Unwatch, std::move(p)}; }
};

// The window stores the value plus 1 as a tab's banner state (0 = no banner),
// so these values are fixed.
enum class ChangeKind : std::uint8_t { Changed = 0, Deleted = 1 };

struct WatchEvent {
  ChangeKind change = ChangeKind::Changed;
  // Compares equal (same_path) to the path given in Watch.
  std::filesystem::path file_path;
};

// Held by the application record; absent when file watching could not start.
// Both channels are unbounded, so the GUI thread never blocks on them.
struct WatchLink {
  Sender<WatchCommand> commands;
  Receiver<WatchEvent> events;
};

}  // namespace velmora::watch
