#pragma once
// The figures of a rectangle of display rows and visible columns, and which
// aggregate choice applies to a range of columns.

#include <atomic>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "agg/agg_collect.hpp"
#include "agg/agg_fn.hpp"
#include "agg/agg_group.hpp"
#include "agg/agg_value.hpp"
#include "buffer/table_buffer.hpp"

namespace velmora::agg {

// One value per entry of `functions`, in order (a function listed twice is
// computed twice). Reads the cells once, whatever the functions; never fails.
// `display_rows` are data rows by display position, `visible` data columns by
// visible position. Job threads only: it can take long on a big selection. A
// raised `cancel` cuts the reading short (the result is then meaningless and
// the caller drops it).
std::vector<AggValue> compute_aggregates(const buffer::TableBuffer& table,
                                         std::span<const std::uint32_t> display_rows,
                                         const AggRect& rect, std::span<const std::size_t> visible,
                                         std::span<const AggFn> functions,
                                         const std::atomic<bool>* cancel = nullptr);

// The choice that applies to a list of data columns: the one choice set among
// them (columns without a choice do not object), else Preset(General) when
// the table has every column and all are numeric, else Preset(Text). For one
// column: its own choice, or its default.
AggGroupChoice choice_for_columns(std::span<const std::optional<AggGroupChoice>> per_column,
                                  std::span<const std::size_t> columns,
                                  const buffer::TableBuffer& table);

// The choice for the visible positions c1..c2 (either order):
// Preset(General) when the range reaches past the last visible position.
AggGroupChoice choice_for_visible_range(std::span<const std::optional<AggGroupChoice>> per_column,
                                        std::span<const std::size_t> visible, std::uint64_t c1,
                                        std::uint64_t c2, const buffer::TableBuffer& table);

}  // namespace velmora::agg
