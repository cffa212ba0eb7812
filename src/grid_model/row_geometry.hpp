#pragma once
// Row geometry of the grid: rows are whole multiples of a text line plus a
// pad, and text columns may wrap onto several lines. Pure functions of the
// view rules, the fitted widths and the table's column types; main thread.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "buffer/table_buffer.hpp"
#include "grid_state/grid_state.hpp"
#include "grid_state/layout_cache.hpp"
#include "view/view_spec.hpp"

namespace velmora::grid {

// The longest any measured row may get.
inline constexpr std::uint8_t kMaxRowLines = 255;
// Auto rows never estimate or measure more lines than this.
inline constexpr std::uint8_t kAutoRowLines = 3;
// row_lines byte meaning "as many lines as the data needs".
inline constexpr std::uint8_t kFitRowLines = 255;
// Horizontal cell padding, points: what a column's width loses to text.
inline constexpr float kCellTextPadding = 12.0f;

struct RowGeometry {
  float line_height = 18.0f;
  float row_pad = 6.0f;

  float row_height(std::uint64_t lines) const {
    return row_pad + static_cast<float>(lines) * line_height;
  }
};

// `scale` is the table-text scale; Comfortable density pads rows more.
RowGeometry row_geometry(float scale, bool comfortable);

// Header rows hold 1 or 2 lines and are never lower than 26 points.
float header_height(const RowGeometry& g, std::uint8_t header_lines);

// One flag per visible column (1 = wraps). Numeric columns never wrap; a
// text column follows its wrap setting, or the fitted choice when unset.
std::vector<std::uint8_t> wrap_flags(const view::ViewSpec& view, const buffer::TableBuffer& table,
                                     std::span<const std::size_t> visible,
                                     const std::optional<FittedWidths>& fitted);
// The same, written over `out` (its memory reused).
void wrap_flags_into(std::vector<std::uint8_t>& out, const view::ViewSpec& view,
                     const buffer::TableBuffer& table, std::span<const std::size_t> visible,
                     const std::optional<FittedWidths>& fitted);

// What every row is assumed to hold before the rows are measured. `widths`
// are the visible columns' widths in points; `ch` the digit width.
std::uint8_t uniform_line_estimate(std::uint8_t row_lines, std::span<const std::uint8_t> wrap,
                                   std::span<const std::size_t> visible,
                                   std::span<const float> widths,
                                   const std::optional<FittedWidths>& fitted, float ch);

// The cap on a measured row. While a border is dragged in fit-to-data mode
// no row may be taller than the table region (`available_height`).
std::uint8_t max_line_count(std::uint8_t row_lines, bool resizing_column, float available_height,
                            const RowGeometry& g);

// The wrapped columns of a wrap request, written over `out`.
void wrap_columns_into(std::vector<WrapColumn>& out, std::span<const std::uint8_t> wrap,
                       std::span<const std::size_t> visible, std::span<const float> widths,
                       float ch);

// What the heights job must measure; absent in a grouped view or when no
// visible column wraps.
std::optional<WrapRequest> build_wrap_request(bool grouped, std::span<const std::uint8_t> wrap,
                                              std::span<const std::size_t> visible,
                                              std::span<const float> widths, float ch,
                                              std::uint8_t max_lines);

}  // namespace velmora::grid
