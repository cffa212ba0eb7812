#pragma once
// The built-in 128 x 128 window icon, decoded at start.

#include "runner/app.hpp"

namespace velmora::app::window {

// Stops the program when the built-in PNG does not decode: it is fixed data,
// so a failure means a broken build.
runner::RgbaImage window_icon();

}  // namespace velmora::app::window
