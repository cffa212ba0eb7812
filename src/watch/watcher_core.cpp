/*
 * Reference counts, directory registration and change reports meet here in three maps keyed by
 * path_key. Commands raise or lower the counts, events create or refresh a pending entry for keys
 * in the file map, and flush turns quiet entries into messages. Nothing here starts by itself: the
 * owner passes in the time and has to call flush repeatedly for reports to come out.
 */
#include "watch/watcher_core.hpp"

#include "watch/path_key.hpp"

namespace velmora::watch {

void WatcherCore::apply(const WatchCommand& command, Facility& facility) {
  if (command.kind == WatchCommand::Kind::Watch) {
    watch(command.file_path, facility);
  } else {
    unwatch(command.file_path, facility);
  }
}

void WatcherCore::watch(const std::filesystem::path& file, Facility& facility) {
  // An existing entry keeps its first path text; a repeated Watch just raises the count.
  const auto it = watched_files_.try_emplace(path_key(file), Counted{file, 0}).first;
  // Tests the old count, so a directory counts distinct watched files, not Watch commands.
  if (it->second.count++ > 0) return;
  const auto parent = parent_dir(file);
  if (!parent) return;
  const auto dir = watched_dirs_.try_emplace(path_key(*parent), Counted{*parent, 0}).first;
  if (dir->second.count == 0) (void)facility.watch_dir(dir->second.path);
  ++dir->second.count;
}

void WatcherCore::unwatch(const std::filesystem::path& file, Facility& facility) {
  const std::string key = path_key(file);
  const auto it = watched_files_.find(key);
  if (it == watched_files_.end()) return;
  if (--it->second.count > 0) return;
  watched_files_.erase(it);
  // The key is a separate copy, still valid after the erase above.
  pending_.erase(key);  // an unreported change of an unwatched file is dropped
  const auto parent = parent_dir(file);
  if (!parent) return;
  const auto dir = watched_dirs_.find(path_key(*parent));
  if (dir == watched_dirs_.end()) return;
  if (--dir->second.count > 0) return;
  // Moved out first, because erasing the entry destroys the path the facility still needs.
  const std::filesystem::path dir_path = std::move(dir->second.path);
  watched_dirs_.erase(dir);
  (void)facility.unwatch_dir(dir_path);
}

void WatcherCore::on_event(const FsEvent& event, Instant now) {
  bool deleted = false;
  switch (event.kind) {
    case FsEventKind::Access:
    case FsEventKind::ModifyMetadata:
      return;  // never reported, and never postpones a pending report
    case FsEventKind::Remove:
      deleted = true;
      break;
    default:
      break;
  }
  if (watched_files_.empty()) return;
  for (const auto& p : event.paths) {
    std::string key = path_key(p);
    if (!watched_files_.contains(key)) continue;
    auto [it, inserted] = pending_.try_emplace(std::move(key), PendingChange{p, deleted, now});
    if (!inserted) {
      // The latest event decides: a removal at 0 ms and a rewrite at 300 ms give one Changed, due
      // from 700 ms.
      it->second.deleted = deleted;
      it->second.last_event = now;
    }
  }
}

std::vector<WatchEvent> WatcherCore::flush(Instant now) {
  std::vector<WatchEvent> out;
  for (auto it = pending_.begin(); it != pending_.end();) {
    // An event stamped later than `now` counts as age 0 and stays pending.
    const auto age = now > it->second.last_event ? now - it->second.last_event : Nanos(0);
    if (age < kQuietPeriod) {
      ++it;
      continue;
    }
    out.push_back({it->second.deleted ? ChangeKind::Deleted : ChangeKind::Changed,
                   std::move(it->second.path)});
    it = pending_.erase(it);
  }
  return out;
}

std::uint64_t WatcherCore::file_count(const std::filesystem::path& p) const {
  const auto it = watched_files_.find(path_key(p));
  return it == watched_files_.end() ? 0 : it->second.count;
}

std::uint64_t WatcherCore::dir_count(const std::filesystem::path& p) const {
  const auto it = watched_dirs_.find(path_key(p));
  return it == watched_dirs_.end() ? 0 : it->second.count;
}

}  // namespace velmora::watch
