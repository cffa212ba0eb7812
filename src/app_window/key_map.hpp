#pragma once
// This frame's key presses as the shortcut handler reads them, built from the
// runner's input, and the handler's consumed presses handed back, so the
// widgets drawn later never see them. Main thread.

#include <vector>

#include "app_model/key_events.hpp"
#include "runner/input.hpp"

namespace velmora::app::window {

// The shortcut key of an SDL keycode (layout-following); Other for keys no
// shortcut names. `shift` turns the slash into the question mark.
Key shortcut_key(runner::Key keycode, bool shift);

struct MappedKeys {
  KeyFrame frame;
  std::vector<std::size_t> source;  // index into the runner's keys, per press
};

// Every press of the frame (repeats included), in order, with its modifiers;
// presses another handler consumed already are left out.
MappedKeys map_keys(const runner::FrameInput& in);

// Marks the runner's presses consumed that the handler consumed.
void hand_back(runner::FrameInput& in, const MappedKeys& keys);

}  // namespace velmora::app::window
