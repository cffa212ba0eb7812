/*
 * Builds the complete widget style from two constant colour tables. theme_style picks the theme's
 * table, darkens the accent, warning and error colours where they would be hard to read on the
 * window fill, and derives the translucent tints from the uncorrected accent. Density enters only
 * at the button padding. The result is a plain value that shares no state with the tables.
 */
#include "style/style.hpp"

namespace velmora::ui {
namespace {

// Entries are found by position through the `pal` indices, so their order must match in both
// tables. With five colours to a line, index 19, the accent, ends the fourth line.
constexpr Palette kDark = {
    rgb_hex(0x1C1D1A), rgb_hex(0x232420), rgb_hex(0x2A2B26), rgb_hex(0x181915), rgb_hex(0xE6E6DF),
    rgb_hex(0xAEB0A9), rgb_hex(0x90928B), rgb_hex(0x34352F), rgb_hex(0x1E1F1C), rgb_hex(0x232420),
    rgb_hex(0x191A17), rgb_hex(0x72746C), rgb_hex(0x2E2F29), rgb_hex(0xA6E22E), rgb_hex(0xFD971F),
    rgb_hex(0xF9685F), rgb_hex(0xAE81FF), rgb_hex(0x5AAFF0), rgb_hex(0xE6DB74), rgb_hex(0x66D9EF),
    rgb_hex(0x34352E), rgb_hex(0x6B6D62),
};

constexpr Palette kLight = {
    rgb_hex(0xECEBE4), rgb_hex(0xE4E3DB), rgb_hex(0xDEDCD3), rgb_hex(0xDCDBD2), rgb_hex(0x2B2C27),
    rgb_hex(0x4F4F49), rgb_hex(0x61615B), rgb_hex(0xCFCEC4), rgb_hex(0xFAF9F5), rgb_hex(0xEFEEE7),
    rgb_hex(0xE7E6DF), rgb_hex(0x7D7D75), rgb_hex(0xDAD9D0), rgb_hex(0x4F9A18), rgb_hex(0xC2700A),
    rgb_hex(0xCF4438), rgb_hex(0x7D54C7), rgb_hex(0x2F7BC4), rgb_hex(0xB58900), rgb_hex(0x66D9EF),
    rgb_hex(0xFFFFFF), rgb_hex(0xB8B9AE),
};

constexpr Rgba kTransparent{0, 0, 0, 0};

}  // namespace

const Palette& palette(Theme theme) {
  return theme == Theme::Light ? kLight : kDark;
}

Rgba selection_tint(const Palette& p) {
  // With the accent 0x66D9EF of both tables, this gives the premultiplied channels (13, 28, 31) at
  // alpha 33.
  return with_alpha(p[pal::kAccent], 0x21);
}
Rgba hover_tint(const Palette& p) {
  return with_alpha(p[pal::kAccent], 0x47);
}

ThemeStyle theme_style(Theme theme, Density density) {
  const Palette& p = palette(theme);
  const Rgba window_bg = p[pal::kWindowFill];
  // Both themes have the same accent. It already passes on the dark window fill and stays
  // unchanged, but on the light one its contrast is below 3, so it is darkened.
  const Rgba accent = ensure_contrast(window_bg, p[pal::kAccent]);

  ThemeStyle s;
  s.dark_mode = theme == Theme::Dark;
  s.text = p[pal::kText];
  s.accent_text = accent;

  // `quiet` is the look of a widget at rest and `lit` that of one being used; the five interaction
  // states below are copies of these two.
  WidgetVisuals quiet;
  quiet.bg_fill = quiet.weak_bg_fill = kTransparent;
  quiet.fg_stroke = Stroke{1.0f, p[pal::kText]};
  quiet.corner_radius = 5;
  WidgetVisuals lit;
  lit.bg_fill = lit.weak_bg_fill = with_alpha(p[pal::kAccent], 0x29);
  lit.fg_stroke = Stroke{1.0f, accent};
  lit.corner_radius = 5;
  // bg_stroke stays width 0 and transparent: widget outlines are invisible.
  s.noninteractive = s.inactive = quiet;
  s.hovered = s.active = s.open = lit;

  s.selection_fill = hover_tint(p);
  // The stroke takes the raw accent, not the corrected `accent` used for text and links.
  s.selection_stroke = Stroke{1.0f, p[pal::kAccent]};
  s.hyperlink = accent;
  s.faint_bg = p[pal::kFaintBg];
  s.extreme_bg = p[pal::kExtremeBg];
  s.code_bg = window_bg;
  s.warn = ensure_contrast(window_bg, p[pal::kOrange]);
  s.error = ensure_contrast(window_bg, p[pal::kRed]);
  s.window_corner_radius = 10;
  s.window_fill = window_bg;
  s.window_stroke = Stroke{1.0f, p[pal::kBorder]};
  Shadow shadow;
  shadow.offset = Vec2{0, 8};
  shadow.blur = 28;
  // Black stays black when premultiplied, so the theme changes only the shadow's strength: alpha
  // 115 for dark, 60 for light.
  shadow.color = with_alpha(Rgba{0, 0, 0, 255}, s.dark_mode ? 0x73 : 0x3C);
  s.window_shadow = s.popup_shadow = shadow;
  s.menu_corner_radius = 7;
  s.panel_fill = p[pal::kPanelFill];

  // Density changes only the vertical button padding.
  s.item_spacing = Vec2{6.0f, 4.0f};
  s.button_padding = Vec2{7.0f, density == Density::Comfortable ? 5.0f : 3.0f};
  s.menu_margin = 5;
  s.scroll_bar_width = 12.0f;
  s.floating_scroll_bars = false;

  s.tooltip_grace_s = 0.6f;

  s.small = TextStyle{10.5f, FontFamily::Proportional};
  s.body = TextStyle{12.5f, FontFamily::Proportional};
  s.button = TextStyle{12.5f, FontFamily::Proportional};
  s.heading = TextStyle{15.0f, FontFamily::Proportional};
  s.monospace = TextStyle{12.0f, FontFamily::Monospace};
  return s;
}

}  // namespace velmora::ui
