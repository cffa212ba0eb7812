#pragma once
// The per-column layout of a tab's grid (widths in points, wrap flags, the
// wrapped columns, the header line count and the uniform line estimate),
// derived once per change of what it comes from and read by every frame in
// between. Pure; main thread only.

#include <cstdint>
#include <optional>
#include <span>

#include "buffer/table_buffer.hpp"
#include "grid_state/layout_cache.hpp"
#include "view/view_spec.hpp"

namespace velmora::grid {

struct ColumnLayoutInputs {
  std::span<const std::size_t> visible;  // the visible order
  std::uint64_t order_serial = 0;        // its cache's serial
  const std::optional<FittedWidths>* fitted = nullptr;
  std::uint64_t fit_serial = 0;
  std::uint64_t data_version = 0;  // column types change only with it
  float ch = 0.0f;
  float scale = 1.0f;
  float gutter_width = 0.0f;
  // The widths are being built off the frame: a layout of the same visible
  // columns is kept as it is until they arrive, rather than rebuilt twice.
  bool hold = false;
};

// Rebuilds `layout` when any input differs from those it was made from: the
// visible order, the fit, the view's width and wrap overrides, its row-lines
// setting, the digit width, text scale or gutter width, the table's column
// types (data version and column count) and names. True when it rebuilt.
// A rebuild writes over the layout's lists, so a table's layout maps new
// memory only when it grows.
bool refresh_column_layout(ColumnLayout& layout, const view::ViewSpec& view,
                           const buffer::TableBuffer& table, const ColumnLayoutInputs& in);

}  // namespace velmora::grid
