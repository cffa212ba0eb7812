#pragma once
// The kit speaks the program's one geometry vocabulary; these are the same
// types as ui::Vec2 and ui::Rect, not copies.

#include "style/geometry.hpp"

namespace velmora::kit {

using ui::Rect;
using ui::Vec2;

}  // namespace velmora::kit
