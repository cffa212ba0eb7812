#pragma once
// What the watcher needs of the file-change notification facility: watch and
// unwatch a directory (non-recursively), and a stream of items, each an event
// or an error, delivered on a channel from the facility's own thread.

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <vector>

#include "core/channel.hpp"
#include "core/result.hpp"

namespace velmora::watch {

enum class FsEventKind : std::uint8_t {
  Access,          // opened, or closed after writing
  ModifyData,      // contents written
  ModifyMetadata,  // permissions, time stamps
  Create,
  Remove,
  RenameFrom,  // paths: the old name
  RenameTo,    // paths: the new name
  RenameBoth,  // paths: the old names, then the new names
  Other,       // for instance a queue overflow, with no path
};

struct FsEvent {
  FsEventKind kind = FsEventKind::Other;
  std::vector<std::filesystem::path> paths;
};

// An event, or an error the facility ran into; the watcher drops errors.
using FacilityItem = Result<FsEvent>;

class Facility {
 public:
  virtual ~Facility() = default;
  // Both return once the facility has applied the request. A relative
  // directory, the empty one included, is taken against the current directory
  // at the time of the call.
  virtual Result<void> watch_dir(const std::filesystem::path& dir) = 0;
  virtual Result<void> unwatch_dir(const std::filesystem::path& dir) = 0;
};

// Builds a facility that delivers its items into `items`.
using FacilityFactory =
    std::function<Result<std::unique_ptr<Facility>>(Sender<FacilityItem> items)>;

}  // namespace velmora::watch
