#pragma once
// Heat-map colours: the fill of a heated numeric cell from its fraction t in
// 0..1 (computed by compute::heat_fraction / cell_heat), and the colour
// interpolation shared with the toolbar's gradient swatch. Pure; main thread.
//
// Colours are premultiplied (ui::Rgba). lerp_color interpolates the stored
// premultiplied bytes and returns them as they are, so a translucent colour
// keeps its brightness: premultiplying the result once more would darken
// every Viridis cell.

#include <cstdint>
#include <optional>

#include "buffer/table_buffer.hpp"
#include "style/color.hpp"
#include "style/style.hpp"
#include "view/heat_spec.hpp"

namespace velmora::grid {

// Alphas of the heat fills.
inline constexpr std::uint8_t kViridisAlpha = 210;
inline constexpr std::uint8_t kCustomAlpha = 153;
inline constexpr float kHeatOverlayBase = 0.45f;

// The fill for fraction t (clamped to 0..1). Diverging uses palette red below
// the centre and blue above it, whatever colour is chosen; the palette
// colours fade in from alpha 0.05 to 0.45; Viridis runs through four stops at
// alpha 210; Custom runs min -> mid -> max at alpha 153. A NaN t means no
// heat: fully transparent.
ui::Rgba heat_color(const view::HeatSpec& spec, const ui::Palette& palette, double t);

// Per-byte interpolation of two premultiplied colours (red, green, blue and
// alpha alike), rounding halves away from zero; t is clamped to 0..1 and a
// NaN t gives `a`.
ui::Rgba lerp_color(ui::Rgba a, ui::Rgba b, float t);

// The fill of one body cell: absent when the cell gets no heat (see
// compute::cell_heat: outside the heat map's row range, no column range, not a
// number, or a NaN fraction).
std::optional<ui::Rgba> cell_heat_color(const view::HeatSpec& spec, const ui::Palette& palette,
                                        std::uint64_t display_position,
                                        const buffer::ColumnRange& range,
                                        std::optional<double> value);

}  // namespace velmora::grid
