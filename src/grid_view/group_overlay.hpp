#pragma once
// The group header rows of a grouped view: every header row in view and the
// headers of the groups around the top row, pinned at the top of the body,
// each a band with its chevron, label, row count and the aggregate cards of
// the selected columns. Painted above the table; pinned rows take the
// pointer (a click toggles the group). Main thread only.

#include <cstdint>
#include <optional>
#include <span>

#include "grid_pane/pane_logic.hpp"
#include "grid_view/cell_delegate.hpp"

namespace velmora::grid {

struct GroupOverlayInput {
  kit::DrawContext& dc;
  engine::TabDocument& tab;
  GridCellDelegate& cells;
  Rect table;
  float body_top = 0.0f;  // below the header row
  float h = 24.0f;        // every row of a grouped view is this tall
  float scale = 1.0f;
  std::span<const std::uint32_t> offsets;
  std::span<const compute::GroupHeader> headers;
  std::span<const std::size_t> visible;
  ReshapeKind reshape = ReshapeKind::Current;
  bool aggregates_pending = false;
  vl_table::Id region_id = 0;
};

struct GroupOverlayResult {
  float stack_height = 0.0f;  // covered at the top of the body
  std::optional<std::uint64_t> hovered;
};

// Paints into `dl` (a layer over the table), handles the pinned rows' input,
// fills the tab's visible groups and applies toggles and paging.
GroupOverlayResult paint_sticky_group_headers(GroupOverlayInput& in, ImDrawList* dl);

}  // namespace velmora::grid
