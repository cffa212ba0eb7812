/*
 * Keeps responses and tracks in two generations that begin_frame shifts by one, so it must run
 * once per frame, before any widget stores.
 */
#include "kit/response.hpp"

namespace velmora::kit {

void ResponseMemory::begin_frame() {
  prev_ = std::move(cur_);
  cur_.clear();
  // Tracks of ids that did not report last frame are dropped.
  tracks_prev_ = std::move(tracks_);
  tracks_.clear();
}

void ResponseMemory::store(const Response& r) {
  cur_[r.id] = r;
}

const Response* ResponseMemory::current(WidgetId id) const {
  auto it = cur_.find(id);
  return it == cur_.end() ? nullptr : &it->second;
}

const Response* ResponseMemory::previous(WidgetId id) const {
  auto it = prev_.find(id);
  return it == prev_.end() ? nullptr : &it->second;
}

// Copies last frame's track forward on first use; an id not asked for during a whole frame starts
// afresh.
ResponseMemory::Track& ResponseMemory::track(WidgetId id) {
  auto it = tracks_.find(id);
  if (it != tracks_.end()) return it->second;
  auto old = tracks_prev_.find(id);
  Track t = old == tracks_prev_.end() ? Track{} : old->second;
  return tracks_.emplace(id, t).first->second;
}

}  // namespace velmora::kit
