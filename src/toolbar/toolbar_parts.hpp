#pragma once
// The building blocks every toolbar control uses: the framed button of the
// menu buttons, the disabled placeholders shown while no table is loaded,
// the 28 by 32 icon toggle, the accent bar under an open menu's button, and
// a menu button whose popup closes on a press outside it or, as a default
// menu, on any click. Main thread, inside the toolbar's ImGui window; each
// draws at the layout cursor.

#include <cstdint>
#include <functional>
#include <string_view>

#include "kit/draw_context.hpp"
#include "kit/interact.hpp"
#include "kit/text_layout.hpp"

namespace velmora::ui {

inline constexpr float kToolbarButtonHeight = 32.0f;
inline constexpr Vec2 kToolbarIconButtonSize{28.0f, 32.0f};

// A framed button holding `job`: corner radius 7, at least 32 points high,
// `fill` in every state (transparent for the menu buttons). A disabled one
// is drawn at half opacity and does not react.
kit::Response toolbar_menu_frame(kit::Kit& kit, kit::WidgetId id, const kit::LayoutJob& job,
                                 Rgba fill, bool enabled = true);
// The size toolbar_menu_frame takes for `job` (to lay a row out from its right end).
Vec2 toolbar_menu_frame_size(kit::Kit& kit, const kit::LayoutJob& job);

// The glyph alone (15 points) in a disabled frame, with the hover text
// "{label} needs a loaded table.".
void toolbar_disabled_button(kit::DrawContext& dc, char32_t glyph, std::string_view label,
                             Rgba color);
// The same, for features not built: "{label}. Not yet built.".
void toolbar_unbuilt_button(kit::DrawContext& dc, char32_t glyph, std::string_view label,
                            Rgba color);
// Icon, label and chevron in a disabled frame, with "{label} needs a loaded table.".
void toolbar_disabled_menu_button(kit::DrawContext& dc, char32_t glyph, std::string_view label,
                                  Rgba color);
// The jobs the placeholders draw, for measuring them first.
kit::LayoutJob toolbar_glyph_job(char32_t glyph, Rgba color);
kit::LayoutJob toolbar_menu_job(char32_t glyph, std::string_view label, Rgba color);

// An icon toggle: highlighted (accent tint, legible accent glyph) while `on`
// or hovered. The caller acts on `clicked`.
struct PanelToggle {
  Rect rect;
  bool clicked = false;
  bool highlighted = false;
};
PanelToggle toolbar_panel_toggle(kit::DrawContext& dc, kit::WidgetId id, char32_t glyph,
                                 std::string_view hover, bool on);

// The 2-point bar over the bottom of `button` while its menu or panel is open.
void toolbar_accent_bar(const Rect& button, Rgba color);

// How a toolbar menu closes besides Escape and its button: on a main-button
// press outside it, or on the next click anywhere, one inside it (a choice)
// included, the toolkit's default for a menu.
enum class MenuClose : std::uint8_t { OnClickOutside, OnAnyClick };

// A menu button: a click opens popup `popup_id` below it, a second click
// closes it; a main-button press outside both closes it, and with
// `OnAnyClick` so does a click inside it, after `body` has seen it. `body`
// runs inside the open menu, whose content is `content_width` points wide.
struct ToolbarMenu {
  kit::Response button;
  bool open = false;  // after this frame's clicks
};
ToolbarMenu toolbar_menu_button(kit::DrawContext& dc, kit::WidgetId button_id,
                                kit::WidgetId popup_id, const kit::LayoutJob& job,
                                float content_width, const std::function<void()>& body,
                                MenuClose close = MenuClose::OnClickOutside);

// Whether a toolbar menu's popup is open (at any level), for the colours a
// button shows before it is laid out.
bool toolbar_menu_open(kit::WidgetId popup_id);

}  // namespace velmora::ui
