#pragma once
// The watcher thread and how the application starts it.
//
// Three threads take part: the GUI thread sends WatchCommands and takes
// WatchEvents without blocking; the watcher thread owns the facility and all
// watch state; the facility's own thread feeds the item channel. They share
// only the channels.

#include <chrono>
#include <memory>
#include <optional>

#include "core/channel.hpp"
#include "core/clock.hpp"
#include "core/repaint.hpp"
#include "watch/facility.hpp"
#include "watch/watch_types.hpp"

namespace velmora::watch {

// How long one cycle waits for a facility item: bounds how long a command
// waits and makes the flush run at least 20 times a second.
inline constexpr std::chrono::milliseconds kCycleWait{50};

// Runs until the command channel has no sender left and is empty, or the item
// channel has no sender left. Waiting commands are applied before an end is
// noticed; changes still pending are not reported.
void watch_loop(Facility& facility, Receiver<WatchCommand>& commands, Receiver<FacilityItem>& items,
                Sender<WatchEvent>& events, const RepaintHandle& repaint, const Clock& clock);

// Starts the detached watcher thread, which owns everything passed in and, on
// ending, releases the facility (stopping its thread) before its channel ends.
void watch_thread_start(std::unique_ptr<Facility> facility, Receiver<FacilityItem> items,
                        Receiver<WatchCommand> commands, Sender<WatchEvent> events,
                        RepaintHandle repaint, const Clock& clock = steady_clock());

// Creates the three channels and the facility and starts the thread. Absent,
// silently, when the facility cannot be created: nothing is ever reported then.
std::optional<WatchLink> start_file_watcher(RepaintHandle repaint);
std::optional<WatchLink> start_file_watcher(RepaintHandle repaint,
                                            const FacilityFactory& make_facility,
                                            const Clock& clock = steady_clock());

}  // namespace velmora::watch
