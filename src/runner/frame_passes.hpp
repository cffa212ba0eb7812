#pragma once
// One presented frame may take several passes: when the update asks to
// discard its output, it runs again at once with every input event removed
// (so a click or shortcut acts once), at most kMaxReruns more times.

#include <functional>

#include "runner/frame.hpp"

namespace velmora::runner {

inline constexpr int kMaxReruns = 2;

struct PassSteps {
  std::function<void(int pass)> begin;  // feed input, start the GUI frame
  std::function<void()> drop;           // end a discarded GUI frame without drawing
};

// Returns the number of passes run (1 to 1 + kMaxReruns). When the last
// allowed pass still asks for a discard, its output is kept and another
// frame is requested so the layout can settle.
int run_frame_passes(Frame& frame, const PassSteps& steps,
                     const std::function<void(Frame&)>& update);

}  // namespace velmora::runner
