#pragma once
// Internals of one show: the split-scroll layout of four regions over one
// scroll area, and the per-show record that draws them. GUI thread only.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <unordered_map>
#include <vector>

#include "vl_table/delegate.hpp"
#include "vl_table/layout.hpp"
#include "vl_table/memory.hpp"
#include "vl_table/region.hpp"

namespace vl_table {

// The five steps of the split-scroll layout, each given its region and that
// region's offset (how far its content is scrolled under its clip).
class QuadrantDelegate {
 public:
  virtual ~QuadrantDelegate() = default;
  virtual void header_quadrant_sticky(Region& region, Vec2 offset) = 0;
  virtual void header_quadrant_scrolled(Region& region, Vec2 offset) = 0;
  virtual void body_quadrant_sticky(Region& region, Vec2 offset) = 0;
  virtual void body_quadrant_scrolled(Region& region, Vec2 offset) = 0;
  virtual void finish_column_resize(Region& table_region) = 0;
};

struct SplitScroll {
  Id table_id = 0;
  Vec2 fixed;    // F: pinned columns' width, header height
  Vec2 size;     // the table rectangle, whole points (ImGui floors child sizes)
  Vec2 content;  // C: scrolled columns' width, capped body height
  bool always_bars = false;
  // In capped mode the area's vertical offset follows the true offset: keep
  // the value written even where ImGui clamped it, unless the user moved it.
  bool keep_written_y = false;
};

struct SplitResult {
  ImRect rect;
  bool user_moved = false;  // the scroll bars moved the area this frame
  bool bars_x = false, bars_y = false;
};

// Lays out the table at the region's cursor: one scroll area over the whole
// rectangle (its content at least F + C), the scrolled body inside it, then
// the pinned header corner, the scrolled header strip and the pinned body
// strip over it, then the resize handles. `area` is the scroll area's stored
// offset: written into the area before it shows and read back after (the
// scroll bars may have moved it; ImGui clamps to its range).
SplitResult split_scroll_body(Region& table_region, const SplitScroll& p, Vec2& area,
                              QuadrantDelegate& quadrants);

class TableFrame final : public QuadrantDelegate {
 public:
  // `columns` are the show's columns (the config's set or its own list); they
  // and the edges outlive the frame.
  TableFrame(TableDelegate& delegate, TableConfig& config, std::span<const TableColumn> columns,
             TableState& state, Id table_id, TableTemp& temp);

  std::optional<double> true_offset;
  std::span<const float> col_x;
  std::vector<float> header_y;
  // The widest used width of any cell region of a column drawn this show;
  // a column not drawn has none (counts as 0).
  std::unordered_map<std::size_t, float> measured_widths;
  std::optional<float> body_y_offset;
  HandleMap resize_handles;
  bool show_all_columns = false;
  bool prepared = false;
  // Handles react (not in a disabled or invisible table, not while Alt is held).
  bool handles_interactive = true;

  void header_quadrant_sticky(Region& region, Vec2 offset) override;
  void header_quadrant_scrolled(Region& region, Vec2 offset) override;
  void body_quadrant_sticky(Region& region, Vec2 offset) override;
  void body_quadrant_scrolled(Region& region, Vec2 offset) override;
  void finish_column_resize(Region& table_region) override;

  void draw_header_rows(Region& region, float xo);
  void draw_body_rows(Region& region, bool call_prepare, float xo, double yo);
  double row_top(std::uint64_t r) { return delegate_.row_top(context_, table_id_, r); }

 private:
  // Last frame's handle rectangles take the pointer before any cell can.
  void claim_resize_handles();
  void measure(std::size_t column, float used);

  TableDelegate& delegate_;
  TableConfig& config_;
  std::span<const TableColumn> cols_;
  TableState& state_;
  Id table_id_;
  TableTemp& temp_;
  ImGuiContext* context_;
};

}  // namespace vl_table
