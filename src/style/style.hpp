#pragma once
// Themes, palettes and densities as plain data, and the toolkit-independent
// style a theme and density produce. The GUI layer installs ThemeStyle into
// the toolkit; nothing here includes it.

#include <array>
#include <cstddef>
#include <cstdint>

#include "style/color.hpp"
#include "style/geometry.hpp"

namespace velmora::ui {

// Stored in the preferences by these variant names, in this order.
enum class Theme : std::uint8_t { Dark, Light };
enum class Density : std::uint8_t { Compact, Comfortable };

// 22 opaque colours, addressed by fixed index ("Palette colour n").
inline constexpr std::size_t kPaletteSize = 22;
using Palette = std::array<Rgba, kPaletteSize>;

// Indices with a single well-known role; other entries are used by number.
namespace pal {
inline constexpr std::size_t kCentralFill = 0;
inline constexpr std::size_t kPanelFill = 1;
inline constexpr std::size_t kWindowFill = 2;  // also the background for legible accents
inline constexpr std::size_t kText = 4;
inline constexpr std::size_t kSecondaryText = 5;  // also check box outlines and dividers
inline constexpr std::size_t kQuietIcon = 6;
inline constexpr std::size_t kBorder = 7;
inline constexpr std::size_t kExtremeBg = 8;
inline constexpr std::size_t kFaintBg = 9;
inline constexpr std::size_t kGutterFill = 10;  // the row-number gutter
inline constexpr std::size_t kRowNumber = 11;
inline constexpr std::size_t kHoverFill = 12;  // gutter, header cells, small buttons
inline constexpr std::size_t kGreen = 13;
inline constexpr std::size_t kOrange = 14;
inline constexpr std::size_t kRed = 15;
inline constexpr std::size_t kPurple = 16;
inline constexpr std::size_t kBlue = 17;
inline constexpr std::size_t kYellow = 18;
inline constexpr std::size_t kAccent = 19;
inline constexpr std::size_t kCellTooltipFill = 20;
inline constexpr std::size_t kCellTooltipOutline = 21;
}  // namespace pal

// The constant table of a theme; the reference stays valid for the program's life.
const Palette& palette(Theme theme);

// Accent at alpha 0x21: the light tint of selected cells.
Rgba selection_tint(const Palette& p);
// Accent at alpha 0x47: the stronger tint, also the style's selection fill.
Rgba hover_tint(const Palette& p);

struct Stroke {
  float width = 0;
  Rgba color{0, 0, 0, 0};
  friend bool operator==(const Stroke&, const Stroke&) = default;
};

// One interaction state of a widget.
struct WidgetVisuals {
  Rgba bg_fill{0, 0, 0, 0};
  Rgba weak_bg_fill{0, 0, 0, 0};
  Stroke bg_stroke;
  Stroke fg_stroke;
  float corner_radius = 0;
  float expansion = 0;
  friend bool operator==(const WidgetVisuals&, const WidgetVisuals&) = default;
};

struct Shadow {
  Vec2 offset;
  float blur = 0;
  float spread = 0;
  Rgba color{0, 0, 0, 0};
  friend bool operator==(const Shadow&, const Shadow&) = default;
};

enum class FontFamily : std::uint8_t { Proportional, Monospace };

struct TextStyle {
  float size = 0;  // points
  FontFamily family = FontFamily::Proportional;
  friend bool operator==(const TextStyle&, const TextStyle&) = default;
};

// Everything the theme sets in the toolkit style. Colours are premultiplied.
struct ThemeStyle {
  bool dark_mode = true;
  Rgba text;  // the text colour override: all text drawn without a colour
  // Legible forms of the accent, warning and error colours on palette 2.
  Rgba accent_text;
  WidgetVisuals noninteractive, inactive, hovered, active, open;
  Rgba selection_fill;
  Stroke selection_stroke;
  Rgba hyperlink, faint_bg, extreme_bg, code_bg, warn, error;
  float window_corner_radius = 0;
  Rgba window_fill;
  Stroke window_stroke;
  Shadow window_shadow, popup_shadow;
  float menu_corner_radius = 0;
  Rgba panel_fill;
  // Spacing.
  Vec2 item_spacing, button_padding;
  float menu_margin = 0;
  float scroll_bar_width = 0;
  bool floating_scroll_bars = false;
  // Interaction.
  float tooltip_grace_s = 0;
  // Text styles.
  TextStyle small, body, button, heading, monospace;
  friend bool operator==(const ThemeStyle&, const ThemeStyle&) = default;
};

ThemeStyle theme_style(Theme theme, Density density);

}  // namespace velmora::ui
