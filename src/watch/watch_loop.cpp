/*
 * Runs the watcher as a cycle: apply the waiting commands, wait briefly for one facility item,
 * then flush the changes that are due to the GUI's channel. WatcherCore holds the state between
 * cycles and is touched by this thread alone. Startup makes the channels first, because the
 * facility needs its sending end before the thread can own the rest.
 */
#include "watch/watch_loop.hpp"

#include <thread>
#include <utility>

#include "watch/inotify_facility.hpp"
#include "watch/watcher_core.hpp"

namespace velmora::watch {

void watch_loop(Facility& facility, Receiver<WatchCommand>& commands, Receiver<FacilityItem>& items,
                Sender<WatchEvent>& events, const RepaintHandle& repaint, const Clock& clock) {
  WatcherCore core;
  for (;;) {
    // Drains the queue without blocking, so a burst of commands takes effect before the next item
    // is handled.
    for (;;) {
      auto command = commands.try_recv();
      if (command.status == RecvStatus::Closed) return;
      if (command.status == RecvStatus::Empty) break;
      core.apply(*command.value, facility);
    }

    // One item per cycle, so the flush runs between any two events.
    auto item = items.recv_for(kCycleWait);
    if (item.status == RecvStatus::Closed) return;
    if (item.status == RecvStatus::Value && item.value->has_value()) {
      core.on_event(**item.value, clock.now());
    }  // an error item is dropped

    // Reached after a timed-out wait too, so pending changes can come due without another event
    // arriving.
    if (core.pending_count() == 0) continue;
    bool sent = false;
    for (auto& event : core.flush(clock.now())) {
      // A window that is gone just loses the event; the thread runs on.
      if (events.try_send(std::move(event)) == SendStatus::Sent) sent = true;
    }
    // One repaint covers the whole batch, and none is requested when nothing was delivered.
    if (sent) repaint.request_repaint();
  }
}

namespace {

void watch_thread_body(std::unique_ptr<Facility> facility, Receiver<FacilityItem> items,
                       Receiver<WatchCommand> commands, Sender<WatchEvent> events,
                       RepaintHandle repaint, const Clock* clock) {
  watch_loop(*facility, commands, items, events, repaint, *clock);
  // The explicit order matters: the item receiver must outlive the facility, whose own thread may
  // still be sending until it is stopped.
  facility.reset();
  items.close();
  commands.close();
  events.close();
}

}  // namespace

void watch_thread_start(std::unique_ptr<Facility> facility, Receiver<FacilityItem> items,
                        Receiver<WatchCommand> commands, Sender<WatchEvent> events,
                        RepaintHandle repaint, const Clock& clock) {
  // The clock is passed by address and the thread is detached, so the clock must outlive the
  // thread.
  std::thread(watch_thread_body, std::move(facility), std::move(items), std::move(commands),
              std::move(events), std::move(repaint), &clock)
      .detach();
}

std::optional<WatchLink> start_file_watcher(RepaintHandle repaint) {
  return start_file_watcher(std::move(repaint), make_inotify_facility);
}

std::optional<WatchLink> start_file_watcher(RepaintHandle repaint,
                                            const FacilityFactory& make_facility,
                                            const Clock& clock) {
  auto [command_tx, command_rx] = make_unbounded_channel<WatchCommand>();
  auto [event_tx, event_rx] = make_unbounded_channel<WatchEvent>();
  auto [item_tx, item_rx] = make_unbounded_channel<FacilityItem>();
  // The facility gets the only item sender, so the loop sees that channel close once the facility
  // drops it.
  auto facility = make_facility(std::move(item_tx));
  if (!facility) return std::nullopt;  // every channel end is released on return
  watch_thread_start(std::move(*facility), std::move(item_rx), std::move(command_rx),
                     std::move(event_tx), std::move(repaint), clock);
  return WatchLink{std::move(command_tx), std::move(event_rx)};
}

}  // namespace velmora::watch
