#pragma once
// The grid's delegate of the table widget: built by the grid frame once per
// frame from the tab, run by the table for the visible header cells, rows and
// body cells, and read back by the frame after the show (edges, laid-out
// rows, hovered group, menu requests). Lives for one frame; main thread only.

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "compute/grouping.hpp"
#include "engine/tab_document.hpp"
#include "grid_model/auto_widths.hpp"
#include "grid_model/body_cells.hpp"
#include "grid_model/frame_overlays.hpp"
#include "grid_model/row_height_index.hpp"
#include "grid_state/grid_state.hpp"
#include "grid_state/width_sample.hpp"
#include "kit/draw_context.hpp"
#include "runner/frame.hpp"
#include "search/matcher.hpp"
#include "vl_table/delegate.hpp"

namespace velmora::grid {

// A secondary click on a header or a cell asks for its menu; the frame opens
// it after the show, outside the table's windows.
struct MenuRequest {
  enum class Kind : std::uint8_t { Header, Cell };
  Kind kind = Kind::Header;
  std::uint64_t column = 0;  // data column (header menu)
};

class GridCellDelegate final : public vl_table::TableDelegate {
 public:
  GridCellDelegate(kit::DrawContext& context, engine::TabDocument& document)
      : dc(context), tab(document) {}

  void prepare(const vl_table::PrepareInfo& info) override;
  void header_cell(vl_table::Region& cell, const vl_table::HeaderCellInfo& info) override;
  void row_hook(vl_table::Region& row, std::uint64_t row_nr) override;
  void body_cell(vl_table::Region& cell, const vl_table::CellInfo& info) override;
  double row_top(ImGuiContext* ctx, vl_table::Id table_id, std::uint64_t row_nr) override;
  float default_row_height() const override { return default_row_height_; }

  // Frame inputs.
  kit::DrawContext& dc;
  engine::TabDocument& tab;
  std::optional<CellRect> selection_snapshot;  // normalised
  std::span<const std::uint32_t> display_rows;
  std::uint64_t row_count = 0;  // N, row positions on display
  // The per-column lists are the tab's column layout, kept between frames;
  // a cell reads the entries of its own column only.
  std::span<const std::size_t> visible;
  std::span<const compute::GroupHeader> group_headers;
  std::span<const std::uint32_t> group_header_rows;  // empty unless grouped
  std::vector<bool> group_by_column;                 // per data column: an enabled group key
  std::span<const std::uint8_t> wrap;                // per visible column
  std::span<const float> widths;                     // points, per visible column
  const std::optional<FittedWidths>* fitted = nullptr;
  std::vector<bool> search_scope;  // per data column; empty without a matcher
  std::optional<search::SearchMatcher> matcher;
  std::uint64_t salt = 0;
  const RowHeightIndex* heights = nullptr;
  float auto_wrap_aspect = 8.0f;
  float fit_wrap_aspect = 1.0f;
  std::optional<std::span<const WidthSample>> width_scan;
  std::optional<std::uint64_t> busy_column;
  std::uint64_t header_lines = 1;
  std::uint64_t default_row_lines = 1;
  std::optional<std::uint64_t> marked_column;
  float default_row_height_ = 24.0f;
  float line_height = 18.0f;
  float row_pad = 6.0f;
  float scale = 1.0f;
  float ch = 7.0f;
  float pixels_per_point = 1.0f;
  float resize_grab = 4.0f;
  bool alt = false;
  bool shift = false;
  bool pixel_selection = false;
  std::optional<std::uint64_t> dragged_column;  // the header being dragged to a new place
  bool pointer_released = false;                // the primary button went up this frame

  // Written during the show.
  ColumnLefts col_left;
  LaidOutRowSpan rows;
  std::optional<std::uint64_t> hovered_group;
  std::optional<float> topmost_y;
  std::optional<ImRect> widest_row;
  float header_right = 0.0f;
  float gutter_header_right = 0.0f;
  std::optional<MenuRequest> menu;
  std::optional<std::uint64_t> drag_started_column;
  bool drop_done = false;
  std::uint64_t rows_drawn = 0;
  std::optional<std::pair<std::uint64_t, BodyRow>> located_row;  // the last display row located

  bool grouped() const { return group_header_rows.size() > 1; }
  // How visible column j shows its numbers, worked out for the cells drawn
  // rather than for every column; none past the visible columns.
  std::optional<ColumnDisplayInfo> display_info(std::size_t j) const {
    if (j >= visible.size() || j >= widths.size() || fitted == nullptr) return std::nullopt;
    return column_display_info(visible[j], widths[j], *fitted, ch);
  }
  bool is_group_column(std::size_t d) const {
    return d < group_by_column.size() && group_by_column[d];
  }
};

// Widget ids of the grid's cells: a fixed tag, the tab's salt and up to two numbers.
kit::WidgetId grid_widget_id(std::uint64_t tag, std::uint64_t salt, std::uint64_t a = 0,
                             std::uint64_t b = 0);

// Tags of the widget ids (eight-byte words of their names).
inline constexpr std::uint64_t kTagColDrag = 0x766c5f636f6c5f64;   // "vl_col_d"
inline constexpr std::uint64_t kTagColDrop = 0x766c5f636f6c5f70;   // "vl_col_p"
inline constexpr std::uint64_t kTagColSel = 0x766c5f636f6c5f73;    // "vl_col_s"
inline constexpr std::uint64_t kTagColSort = 0x766c5f636f6c5f6f;   // "vl_col_o"
inline constexpr std::uint64_t kTagCellSel = 0x766c5f63656c6c73;   // "vl_cells"
inline constexpr std::uint64_t kTagRowSel = 0x766c5f726f775f73;    // "vl_row_s"
inline constexpr std::uint64_t kTagGroupHdr = 0x766c5f67726f7570;  // "vl_group"
inline constexpr std::uint64_t kTagPivot = 0x766c5f7069766f74;     // "vl_pivot"
inline constexpr std::uint64_t kTagSticky = 0x766c5f7374696b79;    // "vl_stiky"

}  // namespace velmora::grid
