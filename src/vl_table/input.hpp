#pragma once
// The runner's frame input as the table reads it. GUI-free.

#include "runner/input.hpp"
#include "vl_table/scroll_math.hpp"

namespace vl_table {

// Shift turns the vertical wheel into horizontal scrolling; a rerun pass
// gets dt 0 so coasting advances once per presented frame.
ScrollInput scroll_input(const velmora::runner::FrameInput& in, bool over_table);

// This frame holds a release of the primary button that completes a double
// click (SDL counts the clicks on the release too).
bool double_click_released(const velmora::runner::FrameInput& in);

// This frame holds a release of the primary button.
bool primary_released(const velmora::runner::FrameInput& in);

}  // namespace vl_table
