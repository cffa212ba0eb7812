#pragma once
// A framed row of equal choice buttons (the separator rows of the number
// format panel, the heat-map's scale modes): the current choice filled
// with the accent, the others plain; a disabled row keeps that fill, with
// faint labels, and is inert.
// Main thread, at the layout cursor of a toolkit window.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "kit/draw_context.hpp"

namespace velmora::ui {

struct ChoiceButton {
  std::string label;
  std::uint64_t value = 0;
};

struct ChoiceRowStyle {
  float frame_radius = 6.0f;
  bool bold = false;
};

// The value clicked this frame, if any. `name` seeds the buttons' ids.
std::optional<std::uint64_t> choice_row(kit::DrawContext& dc, std::string_view name,
                                        const std::vector<ChoiceButton>& choices,
                                        std::uint64_t current, bool disabled,
                                        const ChoiceRowStyle& style = {});

}  // namespace velmora::ui
