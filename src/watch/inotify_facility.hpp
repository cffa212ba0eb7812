#pragma once
// The notification facility on Linux inotify. A reader thread of its own turns
// kernel records into FsEvents on the item channel; watch and unwatch are
// plain system calls made on the caller's thread.
//
// Several directory names can reach one inode (a symlinked parent, "d/sub/..")
// and inotify hands out one watch descriptor per inode, so each descriptor
// keeps the list of names it was registered under: an event is reported under
// every name, and the kernel watch is removed only when its last name goes.

#include <cstdint>
#include <filesystem>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <unordered_map>
#include <vector>

#include "watch/facility.hpp"

namespace velmora::watch {

// IN_MODIFY | IN_ATTRIB | IN_CLOSE_WRITE | IN_OPEN | IN_MOVED_FROM | IN_MOVED_TO |
// IN_CREATE | IN_DELETE | IN_DELETE_SELF | IN_MOVE_SELF; subdirectories are not watched.
inline constexpr std::uint32_t kWatchMask = 0xFEE;

// The most recent IN_MOVED_FROM, paired with a later IN_MOVED_TO by cookie.
struct MoveMemory {
  bool valid = false;
  std::uint32_t cookie = 0;
  std::vector<std::filesystem::path> paths;
};

// Events of one inotify record, one per flag, in a fixed order. `dirs` are the
// names the record's watch was registered under; `name` is the entry's name,
// empty for an event about the directory itself.
std::vector<FsEvent> translate_record(std::uint32_t mask, std::uint32_t cookie,
                                      const std::vector<std::filesystem::path>& dirs,
                                      std::string_view name, MoveMemory& last_move_from);

class InotifyFacility final : public Facility {
 public:
  static Result<std::unique_ptr<InotifyFacility>> create(Sender<FacilityItem> items);
  ~InotifyFacility() override;  // stops and joins the reader thread
  InotifyFacility(const InotifyFacility&) = delete;
  InotifyFacility& operator=(const InotifyFacility&) = delete;

  Result<void> watch_dir(const std::filesystem::path& dir) override;
  Result<void> unwatch_dir(const std::filesystem::path& dir) override;

  int inotify_fd() const { return inotify_fd_; }

 private:
  InotifyFacility(int inotify_fd, int stop_fd);
  void read_loop(Sender<FacilityItem> items);
  std::vector<FsEvent> translate_buffer(const char* data, std::size_t size);

  int inotify_fd_ = -1;
  int stop_fd_ = -1;
  std::mutex mutex_;  // guards names_of_wd_ and wd_of_name_
  std::unordered_map<int, std::vector<std::filesystem::path>> names_of_wd_;
  std::unordered_map<std::string, int> wd_of_name_;  // by path_key
  MoveMemory last_move_from_;                        // reader thread only
  std::thread reader_;
};

// The factory used in production.
Result<std::unique_ptr<Facility>> make_inotify_facility(Sender<FacilityItem> items);

}  // namespace velmora::watch
