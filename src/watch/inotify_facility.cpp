/*
 * Keeps two maps in step, descriptor to names and name to descriptor, so that kernel records can
 * be reported under the paths callers registered. Callers change the maps under the mutex while
 * adding or removing kernel watches. The reader thread waits on the inotify descriptor and a stop
 * eventfd, translates each buffer under the same mutex, and sends the events after releasing it.
 * Destruction signals the eventfd and joins the reader before closing either descriptor.
 */
#include "watch/inotify_facility.hpp"

#include <poll.h>
#include <sys/eventfd.h>
#include <sys/inotify.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "watch/path_key.hpp"

namespace velmora::watch {
namespace {

namespace fs = std::filesystem;

Error os_error(const char* what, int err) {
  return Error(ErrorKind::Io, std::string(what) + ": " + std::strerror(err));
}

std::vector<fs::path> joined(const std::vector<fs::path>& dirs, std::string_view name) {
  std::vector<fs::path> out;
  out.reserve(dirs.size());
  for (const auto& d : dirs)
    out.push_back(name.empty() ? d : d / fs::path(std::string(name)));
  return out;
}

}  // namespace

// A rename of a to b inside watched /d arrives as two records sharing a cookie. The first gives
// RenameFrom /d/a and is remembered; the second gives RenameTo /d/b, then RenameBoth with /d/a,
// /d/b. Without a matching cookie, as when a file moves in from an unwatched directory, only
// RenameTo is produced.
std::vector<FsEvent> translate_record(std::uint32_t mask, std::uint32_t cookie,
                                      const std::vector<fs::path>& dirs, std::string_view name,
                                      MoveMemory& last_move_from) {
  std::vector<FsEvent> out;
  if (mask & IN_Q_OVERFLOW) out.push_back({FsEventKind::Other, {}});
  const auto entry = [&] { return joined(dirs, name); };
  if (mask & IN_MOVED_FROM) {
    out.push_back({FsEventKind::RenameFrom, entry()});
    last_move_from = {true, cookie, entry()};
  }
  if (mask & IN_MOVED_TO) {
    out.push_back({FsEventKind::RenameTo, entry()});
    if (last_move_from.valid && last_move_from.cookie == cookie) {
      FsEvent both{FsEventKind::RenameBoth, last_move_from.paths};
      for (auto& p : entry())
        both.paths.push_back(std::move(p));
      out.push_back(std::move(both));
    }
  }
  if (mask & IN_MOVE_SELF) out.push_back({FsEventKind::RenameFrom, dirs});
  if (mask & IN_CREATE) out.push_back({FsEventKind::Create, entry()});
  if (mask & IN_DELETE) out.push_back({FsEventKind::Remove, entry()});
  if (mask & IN_DELETE_SELF) out.push_back({FsEventKind::Remove, dirs});
  if (mask & IN_MODIFY) out.push_back({FsEventKind::ModifyData, entry()});
  if (mask & IN_CLOSE_WRITE) out.push_back({FsEventKind::Access, entry()});
  if (mask & IN_ATTRIB) out.push_back({FsEventKind::ModifyMetadata, entry()});
  if (mask & IN_OPEN) out.push_back({FsEventKind::Access, entry()});
  return out;
}

Result<std::unique_ptr<InotifyFacility>> InotifyFacility::create(Sender<FacilityItem> items) {
  const int fd = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
  if (fd < 0) return fail(os_error("inotify_init1", errno));
  const int stop = eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
  if (stop < 0) {
    // Saved first, because close may overwrite errno.
    const int err = errno;
    ::close(fd);
    return fail(os_error("eventfd", err));
  }
  std::unique_ptr<InotifyFacility> facility(new InotifyFacility(fd, stop));
  // Started only once the object is complete, since the loop uses its members. The raw pointer
  // stays valid when the unique_ptr is moved, and the destructor joins the thread before the
  // object goes.
  facility->reader_ = std::thread(&InotifyFacility::read_loop, facility.get(), std::move(items));
  return facility;
}

InotifyFacility::InotifyFacility(int inotify_fd, int stop_fd)
    : inotify_fd_(inotify_fd), stop_fd_(stop_fd) {}

InotifyFacility::~InotifyFacility() {
  const std::uint64_t one = 1;
  // Makes the eventfd readable, which wakes the reader out of its unlimited poll. Only an
  // interrupted write is retried.
  while (::write(stop_fd_, &one, sizeof one) < 0 && errno == EINTR) {
  }
  if (reader_.joinable()) reader_.join();
  ::close(stop_fd_);
  ::close(inotify_fd_);  // drops every kernel watch at once
}

Result<void> InotifyFacility::watch_dir(const fs::path& dir) {
  // The empty path means the current directory, but inotify needs a real name for it. The maps
  // still hold the empty path, so "" and "." are two names on one descriptor.
  const char* target = dir.empty() ? "." : dir.c_str();
  std::lock_guard lock(mutex_);
  // Held across the call: the reader must not meet the new descriptor unnamed.
  const int wd = inotify_add_watch(inotify_fd_, target, kWatchMask);
  if (wd < 0) return fail(os_error("inotify_add_watch", errno));
  // Three cases follow: a new name is simply added, a name already on this descriptor changes
  // nothing, and a name on another descriptor is moved. Returning early in the second case keeps a
  // name from being listed twice, which would duplicate its events.
  auto [it, inserted] = wd_of_name_.try_emplace(path_key(dir), wd);
  if (!inserted) {
    if (it->second == wd) return {};
    // The name now reaches another inode: move it to the new descriptor.
    auto& old_names = names_of_wd_[it->second];
    std::erase_if(old_names, [&](const fs::path& p) { return same_path(p, dir); });
    if (old_names.empty()) {
      names_of_wd_.erase(it->second);
      (void)inotify_rm_watch(inotify_fd_, it->second);
    }
    it->second = wd;
  }
  names_of_wd_[wd].push_back(dir);
  return {};
}

Result<void> InotifyFacility::unwatch_dir(const fs::path& dir) {
  std::lock_guard lock(mutex_);
  const auto it = wd_of_name_.find(path_key(dir));
  if (it == wd_of_name_.end()) {
    return fail(ErrorKind::InvalidArgument, "directory is not watched: " + dir.string());
  }
  const int wd = it->second;
  // Both maps are updated before the kernel call, so the name is forgotten even if removing the
  // watch fails.
  wd_of_name_.erase(it);
  auto names = names_of_wd_.find(wd);
  if (names == names_of_wd_.end()) return {};
  std::erase_if(names->second, [&](const fs::path& p) { return same_path(p, dir); });
  if (!names->second.empty()) return {};  // another name still needs the descriptor
  names_of_wd_.erase(names);
  if (inotify_rm_watch(inotify_fd_, wd) < 0) return fail(os_error("inotify_rm_watch", errno));
  return {};
}

std::vector<FsEvent> InotifyFacility::translate_buffer(const char* data, std::size_t size) {
  std::vector<FsEvent> out;
  std::lock_guard lock(mutex_);
  static const std::vector<fs::path> kNoDirs;
  // Records vary in length: a fixed header followed by len bytes of name. The header is copied out
  // rather than accessed in place, so its alignment in the buffer does not matter.
  for (std::size_t off = 0; off + sizeof(inotify_event) <= size;) {
    inotify_event header;
    std::memcpy(&header, data + off, sizeof header);
    const char* name_ptr = data + off + sizeof(inotify_event);
    // The name is padded with NUL bytes up to len, so its true length must be measured: "a.csv" in
    // a 16-byte field gives 5 characters, while the offset still advances by all 16. A len of 0
    // gives an empty name.
    const std::string_view name(name_ptr, ::strnlen(name_ptr, header.len));
    off += sizeof(inotify_event) + header.len;

    const auto names = names_of_wd_.find(header.wd);
    if (header.mask & IN_IGNORED) {
      // The kernel dropped the watch (directory deleted or unmounted, or our
      // own rm_watch): forget the descriptor; a later unwatch_dir then fails.
      if (names != names_of_wd_.end()) {
        // Remove the reverse entries while the name list still exists; otherwise a name would keep
        // pointing at a dead descriptor.
        for (const auto& n : names->second)
          wd_of_name_.erase(path_key(n));
        names_of_wd_.erase(names);
      }
      continue;
    }
    // An overflow record carries descriptor -1, which is in neither map, so it needs an exemption
    // from the check below. It is translated with an empty directory list.
    const bool overflow = (header.mask & IN_Q_OVERFLOW) != 0;
    if (names == names_of_wd_.end() && !overflow) continue;  // a descriptor already released
    const auto& dirs = names == names_of_wd_.end() ? kNoDirs : names->second;
    for (auto& e : translate_record(header.mask, header.cookie, dirs, name, last_move_from_)) {
      out.push_back(std::move(e));
    }
  }
  return out;
}

void InotifyFacility::read_loop(Sender<FacilityItem> items) {
  alignas(inotify_event) char buffer[64 * 1024];
  for (;;) {
    pollfd fds[2] = {{inotify_fd_, POLLIN, 0}, {stop_fd_, POLLIN, 0}};
    if (::poll(fds, 2, -1) < 0) {
      if (errno == EINTR) continue;
      items.send(fail(os_error("poll", errno)));
      return;  // dropping `items` tells the watcher the facility is gone
    }
    // Checked before the inotify descriptor, so a stop request is not held up by records still
    // queued.
    if (fds[1].revents != 0) return;
    if (fds[0].revents == 0) continue;
    const ssize_t n = ::read(inotify_fd_, buffer, sizeof buffer);
    if (n < 0) {
      if (errno == EINTR || errno == EAGAIN) continue;
      items.send(fail(os_error("read inotify", errno)));
      return;
    }
    for (auto& event : translate_buffer(buffer, static_cast<std::size_t>(n))) {
      // A failed send ends the thread, as there is no receiver left to serve.
      if (!items.send(FacilityItem(std::move(event)))) return;
    }
  }
}

Result<std::unique_ptr<Facility>> make_inotify_facility(Sender<FacilityItem> items) {
  auto facility = InotifyFacility::create(std::move(items));
  if (!facility) return fail(std::move(facility.error()));
  return std::unique_ptr<Facility>(std::move(*facility));
}

}  // namespace velmora::watch
