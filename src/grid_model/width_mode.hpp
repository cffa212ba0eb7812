#pragma once
// Setting column width overrides from a width mode: the header menu, the
// toolbar's width menu and the job pump's queued fits share it. Main thread.

#include <cstdint>
#include <optional>
#include <span>

#include "buffer/table_buffer.hpp"
#include "grid_state/width_sample.hpp"
#include "view/view_spec.hpp"

namespace velmora::grid {

enum class WidthMode : std::uint8_t { Auto = 0, FitToData = 1, Minimum = 2 };

struct WidthInputs {
  const buffer::TableBuffer& table;
  // Full-table statistics, one per column; only given while they describe
  // the table's current rows and data.
  std::optional<std::span<const WidthSample>> samples;
};

// Writes the width override of every listed column that has an entry in
// view.col_widths (others are skipped). Auto clears the override; Minimum
// sets the grid's minimum width; Fit to data sets a width from the longest
// value (and, for text spread over several lines, turns wrapping on). `ch`
// is the digit width in pixels; nothing happens unless it is above 0.
void apply_width_mode(view::ViewSpec& view, const WidthInputs& inputs,
                      std::span<const std::uint64_t> columns, WidthMode mode, float ch, float scale,
                      float auto_wrap_aspect, float fit_wrap_aspect);

// Largest character count among the column's non-null values written as
// text; 0 without values or for a column that cannot be read as text.
std::uint32_t longest_value_chars(const buffer::TableBuffer& table, std::size_t column);

}  // namespace velmora::grid
