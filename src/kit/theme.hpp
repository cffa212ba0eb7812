#pragma once
// Installing a theme and density into ImGui's style, and the parts of the
// theme ImGui has no slot for (hyperlink, warning and error colours, weak
// text, text styles, tooltip timing), which the kit's own widgets read.

#include "kit/font_defs.hpp"
#include "kit/text_layout.hpp"
#include "style/style.hpp"

struct ImGuiStyle;

namespace velmora::kit {

struct KitStyle {
  ui::Theme theme = ui::Theme::Dark;
  ui::Density density = ui::Density::Compact;
  ui::ThemeStyle values = ui::theme_style(ui::Theme::Dark, ui::Density::Compact);
  float weak_text_opacity = 0.6f;
  // How long the pointer rests on a widget before its tooltip shows.
  double tooltip_delay_s = 0.5;

  const ui::Palette& palette() const { return ui::palette(theme); }
  // The style text colour with every channel times the weak-text opacity.
  ui::Rgba weak_text() const;
  TextFormat format(const ui::TextStyle& style, ui::Rgba color) const;
  TextFormat body(ui::Rgba color) const { return format(values.body, color); }
  TextFormat body() const { return body(values.text); }
};

KitStyle make_kit_style(ui::Theme theme, ui::Density density);

Family family_of(ui::FontFamily f);

// Rebuilds every colour and the listed sizes of `style` from the theme; other
// settings keep their values, so applying twice equals applying once.
void apply_theme_to_imgui(ImGuiStyle& style, const ui::ThemeStyle& theme);

}  // namespace velmora::kit
