#pragma once
// Colour values and the colour maths shared by the theme, the widgets, the
// grid and the panels. No GUI toolkit here: the GUI layer converts `Rgba` to
// its own colour type (see to_straight for toolkits that blend straight alpha).

#include <cstdint>

namespace velmora::ui {

// 8-bit red, green, blue and alpha, premultiplied by alpha: a translucent
// colour made by with_alpha has channels no larger than its alpha.
struct Rgba {
  std::uint8_t r = 0;
  std::uint8_t g = 0;
  std::uint8_t b = 0;
  std::uint8_t a = 255;
  friend bool operator==(const Rgba&, const Rgba&) = default;
};

// An opaque colour from 0xRRGGBB.
constexpr Rgba rgb_hex(std::uint32_t hex) {
  return Rgba{static_cast<std::uint8_t>(hex >> 16), static_cast<std::uint8_t>(hex >> 8),
              static_cast<std::uint8_t>(hex), 255};
}

// The opaque colour `c` (its alpha is ignored) at alpha `alpha`, premultiplied
// in the encoded values: each channel becomes floor(c * alpha / 255 + 0.5).
// Alpha 0 gives (0, 0, 0, 0), alpha 255 the colour unchanged.
Rgba with_alpha(Rgba c, std::uint8_t alpha);

// Every channel, alpha included, times `k` (rounded, clamped): fading a
// premultiplied colour, as for disabled glyphs.
Rgba scaled(Rgba c, float k);

// The straight-alpha form of a premultiplied colour, for toolkits whose
// blending expects it; (0, 0, 0, 0) stays transparent.
Rgba to_straight(Rgba c);

// WCAG relative luminance of the colour's channels (alpha ignored), in double
// precision, and the contrast ratio of two colours (1 to 21).
double relative_luminance(Rgba c);
double contrast_ratio(Rgba x, Rgba y);

// `foreground` unchanged when its contrast ratio to `background` is at least
// 3; otherwise the lightest darkening of it that reaches 3 (found by a 24-step
// bisection of a brightness factor), opaque. Black when nothing reaches 3.
Rgba ensure_contrast(Rgba background, Rgba foreground);

// The translucent fill of a heat-map cell: `colour` at alpha
// min((base_alpha - 0.05) * clamp(t, 0, 1) + 0.05, 0.85) * 255, truncated.
// A NaN fraction gives a transparent fill.
Rgba heat_overlay_color(Rgba colour, float base_alpha, float t);

}  // namespace velmora::ui
