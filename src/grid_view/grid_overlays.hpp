#pragma once
// What the grid frame paints over the table after the show: the header
// strip past the last column, the pinned group headers, the search-match
// strip, the outlines of auto-typed columns and of the highlight target, and
// the sliding selection rectangle; and what it keeps for the next frame
// (hovered group, visible groups, paging). Main thread only.

#include <cstdint>
#include <span>

#include "grid_model/header_cells.hpp"
#include "grid_model/row_height_index.hpp"
#include "grid_pane/pane_logic.hpp"
#include "grid_view/cell_delegate.hpp"

namespace velmora::grid {

struct OverlayFrame {
  kit::DrawContext& dc;
  engine::TabDocument& tab;
  GridCellDelegate& cells;
  Rect table;        // the table's outer rectangle
  Rect region_clip;  // the pane region's clip rectangle
  vl_table::Id region_id = 0;
  float header_height = 0.0f;
  float gutter_width = 0.0f;
  float default_row_height = 24.0f;
  float scale = 1.0f;
  std::span<const std::size_t> visible;
  std::uint64_t display_count = 0;
  std::uint64_t row_count = 0;
  std::span<const std::uint32_t> offsets;
  std::span<const compute::GroupHeader> headers;
  RowTops tops;
  bool grouped = false;
  ReshapeKind reshape = ReshapeKind::Current;
  bool aggregates_pending = false;
  float dt = 0.0f;
};

void paint_grid_overlays(OverlayFrame& f);

}  // namespace velmora::grid
