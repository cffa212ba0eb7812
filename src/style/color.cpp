/*
 * Does colour arithmetic on 8-bit channels: premultiplying, fading, contrast and heat fills.
 * Contrast is measured by linearising the channels into a luminance, and ensure_contrast searches
 * for a darker colour by repeating that measurement. Translucent fills are built through
 * with_alpha, so they come out premultiplied.
 */
#include "style/color.hpp"

#include <algorithm>
#include <cmath>

#include "core/sat_cast.hpp"

namespace velmora::ui {
namespace {

constexpr double kMinContrast = 3.0;

std::uint8_t premultiply(std::uint8_t c, std::uint8_t a) {
  // floor(c * a / 255 + 0.5) in exact integer arithmetic.
  return static_cast<std::uint8_t>((2u * c * a + 255u) / 510u);
}

double linear_channel(std::uint8_t c) {
  double s = c / 255.0;
  return s <= 0.03928 ? s / 12.92 : std::pow((s + 0.055) / 1.055, 2.4);
}

std::uint8_t darken_channel(std::uint8_t c, float k) {
  // std::round rounds half away from zero, as the bisection requires.
  return sat_cast<std::uint8_t>(std::round(static_cast<float>(c) * k));
}

Rgba darkened(Rgba c, float k) {
  return Rgba{darken_channel(c.r, k), darken_channel(c.g, k), darken_channel(c.b, k), 255};
}

}  // namespace

Rgba with_alpha(Rgba c, std::uint8_t alpha) {
  if (alpha == 255) return Rgba{c.r, c.g, c.b, 255};
  return Rgba{premultiply(c.r, alpha), premultiply(c.g, alpha), premultiply(c.b, alpha), alpha};
}

Rgba scaled(Rgba c, float k) {
  // Alpha shrinks by the same factor and rounding as the channels, so no channel can end up above
  // it.
  auto ch = [k](std::uint8_t v) { return sat_cast<std::uint8_t>(std::round(v * k)); };
  return Rgba{ch(c.r), ch(c.g), ch(c.b), ch(c.a)};
}

Rgba to_straight(Rgba c) {
  if (c.a == 0) return Rgba{0, 0, 0, 0};
  if (c.a == 255) return c;
  auto ch = [a = c.a](std::uint8_t v) {
    // Rounding loses detail at low alpha: 102 at alpha 33 is stored as 13 and comes back as 100.
    // The cap handles a channel larger than its alpha.
    return static_cast<std::uint8_t>(std::min(255u, (v * 255u + a / 2u) / a));
  };
  return Rgba{ch(c.r), ch(c.g), ch(c.b), c.a};
}

double relative_luminance(Rgba c) {
  return 0.2126 * linear_channel(c.r) + 0.7152 * linear_channel(c.g) + 0.0722 * linear_channel(c.b);
}

double contrast_ratio(Rgba x, Rgba y) {
  double lx = relative_luminance(x);
  double ly = relative_luminance(y);
  return (std::max(lx, ly) + 0.05) / (std::min(lx, ly) + 0.05);
}

Rgba ensure_contrast(Rgba background, Rgba foreground) {
  if (contrast_ratio(foreground, background) >= kMinContrast) return foreground;
  float low = 0.0f;
  float high = 1.0f;
  for (int step = 0; step < 24; ++step) {
    float mid = (low + high) * 0.5f;
    if (contrast_ratio(darkened(foreground, mid), background) >= kMinContrast)
      low = mid;
    else
      high = mid;
  }
  // `high` always failed the test, while `low` either passed it or is still 0, which gives black.
  return darkened(foreground, low);
}

Rgba heat_overlay_color(Rgba colour, float base_alpha, float t) {
  float tc = std::clamp(t, 0.0f, 1.0f);
  // The argument order lets a NaN through: with 0.85f first, std::min would return 0.85 instead.
  float a = std::min((base_alpha - 0.05f) * tc + 0.05f, 0.85f);
  return with_alpha(colour, sat_cast<std::uint8_t>(a * 255.0f));
}

}  // namespace velmora::ui
