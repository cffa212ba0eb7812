/*
 * Maps a heat fraction to a cell's fill colour. cell_heat_color gets the fraction from
 * compute::cell_heat and passes it to heat_color, which cleans it up once and picks one of the
 * colour schemes; the helpers for these rely on a fraction that is within 0..1 and not NaN. The
 * Viridis and custom schemes both blend through lerp_color.
 */
#include "grid_model/heat_color.hpp"

#include <algorithm>
#include <array>
#include <cmath>

#include "compute/heat_scale.hpp"
#include "core/sat_cast.hpp"

namespace velmora::grid {
namespace {

struct ViridisStop {
  float at;
  std::uint32_t rgb;
};

// Positions must ascend from 0 to 1, because viridis picks its segment by comparing t with the two
// inner stops.
constexpr std::array<ViridisStop, 4> kViridis{{
    {0.0f, 0x440154},
    {0.33f, 0x3B528B},
    {0.67f, 0x21918C},
    {1.0f, 0xC8DC32},
}};

ui::Rgba opaque(view::Rgb c) {
  return ui::Rgba{c.r, c.g, c.b, 255};
}

ui::Rgba diverging(const ui::Palette& palette, float t) {
  const float c = (t - 0.5f) * 2.0f;
  // Strength grows with the distance from the centre, from 0.06 at t = 0.5 to 0.46 at either end;
  // t = 0.25 gives 0.26 in red.
  const float strength = std::min(std::fabs(c) * 0.4f + 0.06f, 0.85f);
  const auto alpha = sat_cast<std::uint8_t>(std::clamp(strength * 255.0f, 0.0f, 255.0f));
  return ui::with_alpha(palette[c >= 0 ? ui::pal::kBlue : ui::pal::kRed], alpha);
}

ui::Rgba viridis(float t) {
  // A t equal to a stop takes the segment ending there, where u is 1. For t = 0.5 the middle
  // segment gives u = 0.17 / 0.34 = 0.5.
  const std::size_t lo = t <= kViridis[1].at ? 0 : t <= kViridis[2].at ? 1 : 2;
  const ViridisStop& a = kViridis[lo];
  const ViridisStop& b = kViridis[lo + 1];
  const float span = b.at - a.at;
  const float u = span > 0 ? (t - a.at) / span : 0.0f;
  return lerp_color(ui::with_alpha(ui::rgb_hex(a.rgb), kViridisAlpha),
                    ui::with_alpha(ui::rgb_hex(b.rgb), kViridisAlpha), u);
}

ui::Rgba custom(const view::HeatSpec& spec, float t) {
  // The blend runs on opaque colours and alpha is applied once afterwards. Each half is stretched
  // to 0..1, so t = 0.75 lies midway between mid and max.
  const ui::Rgba k =
      t < 0.5f ? lerp_color(opaque(spec.custom_min), opaque(spec.custom_mid), t * 2)
               : lerp_color(opaque(spec.custom_mid), opaque(spec.custom_max), (t - 0.5f) * 2);
  return ui::with_alpha(k, kCustomAlpha);
}

std::size_t palette_index(view::HeatColor c) {
  switch (c) {
    case view::HeatColor::Green:
      return ui::pal::kGreen;
    case view::HeatColor::Orange:
      return ui::pal::kOrange;
    case view::HeatColor::Red:
      return ui::pal::kRed;
    case view::HeatColor::Purple:
      return ui::pal::kPurple;
    default:
      return ui::pal::kAccent;
  }
}

std::uint8_t lerp_byte(std::uint8_t a, std::uint8_t b, float t) {
  // Computed in float so that a falling channel works: 200 to 100 at t = 0.25 gives 175.
  const float v = static_cast<float>(a) + (static_cast<float>(b) - static_cast<float>(a)) * t;
  return sat_cast<std::uint8_t>(std::round(v));
}

}  // namespace

ui::Rgba lerp_color(ui::Rgba a, ui::Rgba b, float t) {
  // Must precede the clamp, whose comparisons are false for NaN and would let it through.
  if (std::isnan(t)) return a;
  t = std::clamp(t, 0.0f, 1.0f);
  return ui::Rgba{lerp_byte(a.r, b.r, t), lerp_byte(a.g, b.g, t), lerp_byte(a.b, b.b, t),
                  lerp_byte(a.a, b.a, t)};
}

ui::Rgba heat_color(const view::HeatSpec& spec, const ui::Palette& palette, double t) {
  if (std::isnan(t)) return ui::Rgba{0, 0, 0, 0};
  const auto tf = static_cast<float>(std::clamp(t, 0.0, 1.0));
  // Tested before the colour, so the mode overrides even Viridis and Custom.
  if (spec.mode == view::HeatMode::Diverging) return diverging(palette, tf);
  switch (spec.color) {
    case view::HeatColor::Viridis:
      return viridis(tf);
    case view::HeatColor::Custom:
      return custom(spec, tf);
    default:
      return ui::heat_overlay_color(palette[palette_index(spec.color)], kHeatOverlayBase, tf);
  }
}

std::optional<ui::Rgba> cell_heat_color(const view::HeatSpec& spec, const ui::Palette& palette,
                                        std::uint64_t display_position,
                                        const buffer::ColumnRange& range,
                                        std::optional<double> value) {
  const std::optional<double> t = compute::cell_heat(spec, display_position, range, value);
  // No fraction returns no colour, which stays distinct from the transparent fill that heat_color
  // gives for NaN.
  if (!t) return std::nullopt;
  return heat_color(spec, palette, *t);
}

}  // namespace velmora::grid
