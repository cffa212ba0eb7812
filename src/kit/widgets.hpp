#pragma once
// Small kit widgets ImGui 1.86 lacks: busy spinner, hyperlink and link-styled
// text. Main thread only, inside an ImGui window.

#include <optional>
#include <string_view>

#include "kit/interact.hpp"

struct ImDrawList;

namespace velmora::kit {

inline constexpr float kDefaultSpinnerSize = 16.0f;

struct SpinnerOptions {
  float size = kDefaultSpinnerSize;  // points, square
  std::optional<ui::Rgba> color;     // default: the legible accent
};

// Draws a rotating arc filling `rect` at time `t` (seconds).
void paint_spinner(ImDrawList* draw_list, const Rect& rect, ui::Rgba color, double t);

// A spinner at the layout cursor; asks for the next frame while shown.
Response spinner(Kit& kit, const SpinnerOptions& options = {});
// A spinner of the given size centred in `rect` (layout cursor untouched).
Response spinner_in(Kit& kit, const Rect& rect, const SpinnerOptions& options = {});

// Link-coloured text, underlined while hovered, with the pointing hand.
Response link(Kit& kit, std::string_view text);
// A link that opens `url` through the kit's launcher when clicked.
Response hyperlink(Kit& kit, std::string_view text, std::string_view url);

}  // namespace velmora::kit
