#pragma once
// The shell's shared widgets: row buttons, check-box rows, menu items, count
// badges, icon labels, the accent button, and the rules that close
// popups and drop-down panels on a press outside. Each is immediate mode and
// keeps no state of its own; main thread only, inside an ImGui window.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "kit/interact.hpp"
#include "kit/widgets.hpp"

struct ImDrawList;

namespace velmora::kit {

// One piece of text in one style; no wrapping.
struct StyledText {
  std::string text;
  Family family = Family::Proportional;
  float size = 12.5f;
  std::optional<ui::Rgba> color;  // none: the widget's own text colour
  ui::Rgba background{0, 0, 0, 0};
  float min_width = 0;  // room it takes at least (a blank that keeps space)

  TextFormat format(ui::Rgba default_color) const;
};

// That one character in the icon family at `size`.
StyledText icon_text(char32_t codepoint, float size);

// Icon (lucide 15), 6 points, label (proportional 12.5), the badge (mono_bold
// 11, when not empty) and, with `chevron`, 5 points and a chevron (lucide 10).
LayoutJob icon_label_job(char32_t icon, std::string_view label, std::string_view badge,
                         ui::Rgba text_color, ui::Rgba badge_color, bool chevron);
// The toolbar's columns button content: the columns icon, no chevron.
std::shared_ptr<const Galley> icon_row_layout(Kit& kit, std::string_view label,
                                              std::string_view badge, ui::Rgba text_color,
                                              ui::Rgba badge_color);

// A button filled with the accent. Sized: exactly `size`, disabled scope when
// not enabled; otherwise its natural size.
Response accent_button(Kit& kit, const ui::Palette& palette, std::string_view label, bool enabled,
                       Vec2 size, bool sized, bool small_text);
// The natural size of an accent button with that label.
Vec2 accent_button_size(Kit& kit, std::string_view label, bool small_text);

// `text` shortened with "…" to fit `max_width` in (family, size).
std::string ellipsize_to_width(Kit& kit, std::string_view text, Family family, float size,
                               float max_width);

struct RowButtonSpec {
  std::vector<StyledText> left;
  std::vector<StyledText> right;      // after a flexible gap, at the right end
  std::optional<WidgetId> widget_id;  // also registered as a hover-only area
  std::optional<bool> selected;
  bool enabled = true;
  WidgetId id = 0;           // the row's own id; 0 takes an automatic one
  bool highlighted = false;  // drawn as hovered (the row of an open submenu)
};

// A full-width row button, at least 22 points high.
Response wide_button(Kit& kit, const RowButtonSpec& spec);
// The height wide_button gives that row.
float row_button_height(Kit& kit, const RowButtonSpec& spec);
// The width that row needs to show its items whole, padding included (what a
// menu that is as wide as its widest row is sized from).
float row_button_width(Kit& kit, const RowButtonSpec& spec);
RowButtonSpec set_right_item(RowButtonSpec spec, StyledText text);

// A submenu row of a popup menu: a full-width row like the menu's other rows,
// `label` at the left and a right chevron at the right end. As ImGui's menus
// do, it opens its submenu (popup `id`, `width` wide) on hover, on a click or
// on a keyboard move to the right, and closes it when another row of this
// menu is hovered, unless the pointer is heading into the submenu; choosing
// an item there closes the whole menu (CloseCurrentPopup). `hover_area`, when
// given, is registered as a hover-only area over the row. True while the
// submenu is open: draw its items, then call end_submenu().
bool begin_submenu(Kit& kit, std::string_view label, WidgetId id, float width,
                   std::optional<WidgetId> hover_area = std::nullopt);
// The width the submenu row of `label` needs, chevron included.
float submenu_row_width(Kit& kit, std::string_view label);
void end_submenu();

// A check-box row, with `badge` at its right end; a click toggles `checked`
// and marks the response changed.
Response list_row(Kit& kit, const ui::Palette& palette, bool& checked, std::string_view label,
                  std::optional<StyledText> badge = {});
// The height of that list row, in the current style.
float list_row_height(Kit& kit, std::string_view label, const std::optional<StyledText>& badge);
// The width at which that list row shows its label without shortening it.
float list_row_width(Kit& kit, std::string_view label, const std::optional<StyledText>& badge);

// A menu row with an optional shortcut in the weak text colour; true when
// clicked (never when disabled).
bool menu_item(Kit& kit, std::string_view label, std::optional<std::string_view> shortcut,
               bool enabled = true);

// An outlined box with, optionally, a number centred in it.
void count_badge(Kit& kit, ImDrawList* draw_list, const Rect& rect, bool show_number,
                 std::uint64_t number, ui::Rgba text_color, ui::Rgba background, ui::Rgba outline);

// Pure rules of the two closers, given this frame's primary press.
bool popup_should_close(bool pressed, std::optional<Vec2> pointer,
                        const std::optional<Response>& widget, const Rect& popup);
// A panel stays open on a press inside it, on its anchor (edges included) or
// in a popup it opened (a choice list reaching past its edge); a popup of
// anyone else, or one the press itself opens (a menu-bar title), does not
// keep it open.
bool panel_should_close(bool pressed, bool pressed_in_panel_popup, std::optional<Vec2> pointer,
                        const Rect& panel, const Rect& anchor);

// Closes popup `popup_id` on a primary press outside the widget and the popup.
void close_popup_on_click_outside(Kit& kit, WidgetId popup_id,
                                  const std::optional<Response>& widget, const Rect& popup);
// Clears `open` on a primary press outside the panel, its anchor and the
// popups the panel opened. Call it right after the panel's area ended
// (end_popup_area), whose window it judges the popups by.
void close_panel_on_click_outside(Kit& kit, bool& open, const Rect& panel, const Rect& anchor);

Response centered_spinner(Kit& kit, const Rect& rect, const SpinnerOptions& options = {});

}  // namespace velmora::kit
