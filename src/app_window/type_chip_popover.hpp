#pragma once
// The status bar's type-chip popover: the "Number" / "Text" choices of the
// chip's column, hanging from the chip while the tab's type_popover_open is
// set. Main thread.

#include <cstdint>

#include "engine/tab_document.hpp"
#include "kit/draw_context.hpp"
#include "kit/geometry.hpp"

namespace velmora::app::window {

inline constexpr float kTypePopoverWidth = 150.0f;

// A click on the chip toggles the popover; Escape, a press outside both the
// popover and the chip, or a choice taken closes it.
void type_chip_popover(kit::DrawContext& dc, engine::TabDocument& tab, std::uint64_t column,
                       const kit::Rect& chip, bool chip_clicked);

}  // namespace velmora::app::window
