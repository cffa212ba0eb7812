#pragma once
// Heat-map scale of one column: where a cell value lies between the column's
// bounds, as a fraction the grid turns into a colour. Pure; called on the
// main thread for every visible heated cell, so it never allocates.
//
// NaN: heat_fraction follows plain IEEE arithmetic, so a NaN value (or a NaN
// bound that no comparison decides away) gives a NaN fraction. A NaN must
// never reach a colour channel or any float-to-integer conversion; the grid
// asks cell_heat, which turns such a fraction into "no heat".

#include <cstdint>
#include <optional>

#include "buffer/table_buffer.hpp"
#include "view/heat_spec.hpp"

namespace velmora::compute {

// The fraction of `value` between the heat settings' bounds: `min`/`max` when set
// (used as they are, never corrected against the data), otherwise the
// column's data range. Linear and Log give 0..1; Diverging puts values at or
// below the centre (`mid`, else the middle of the bounds) in 0..0.5 and
// values above it in 0.5..1. An empty or reversed range gives 0 (Linear and
// Log), or 0 on the low and 1 on the high side of an empty Diverging half.
// NaN as described above; infinities clamp like any other value.
double heat_fraction(const view::HeatSpec& spec, double value, double data_min, double data_max);

// The heat of one cell for the grid: absent when the cell gets no colour,
// that is when its display position lies outside the settings' row range, the
// column has no range, the cell is not a number, or the fraction is NaN.
// Otherwise a finite fraction in 0..1.
std::optional<double> cell_heat(const view::HeatSpec& spec, std::uint64_t display_position,
                                const buffer::ColumnRange& range, std::optional<double> value);

}  // namespace velmora::compute
