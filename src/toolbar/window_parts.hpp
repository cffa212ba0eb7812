#pragma once
// Pieces the menus and the three application windows share: labels in the
// theme's text styles, fixed spaces, a selectable text row, and the "Close"
// button. Main thread, inside a toolkit window.

#include <string_view>

#include "kit/kit.hpp"
#include "kit/response.hpp"

namespace velmora::ui {

void heading_label(kit::Kit& kit, std::string_view text);
void small_label(kit::Kit& kit, std::string_view text, Rgba color, float wrap_width = 0);
void body_label(kit::Kit& kit, std::string_view text, Rgba color, float wrap_width = 0);
void vertical_space(float height);

// Text in a button that is highlighted while selected or hovered; `width` 0
// takes the text's own width, a negative width the whole available width.
kit::Response selectable_text(kit::Kit& kit, kit::WidgetId id, std::string_view text, bool selected,
                              float width);

// The shared "Close" button, centred horizontally; true when it was
// activated. The window holding it turns that into its close request.
bool window_close_button(kit::Kit& kit);

// A widget id from a fixed text and a number.
kit::WidgetId id_of(std::string_view name, std::uint64_t key = 0);

}  // namespace velmora::ui
