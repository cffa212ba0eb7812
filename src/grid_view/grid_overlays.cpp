/*
 * Paints what lies over a table after its rows are drawn: pinned group headers, the fill past the
 * last column, the search match strip, and outlines around auto-typed headers and the highlight
 * target. All of it goes into one window that takes no input, clipped to the visible part of the
 * table. The pinned headers come first because their height moves the top of the body that the
 * highlight and the selection slide use. Positions come from the cell delegate, which must already
 * hold this frame's columns and rows. The hovered group and the slide are carried in the grid
 * state, and a change there asks for another frame.
 */
#include "grid_view/grid_overlays.hpp"

#include <algorithm>
#include <string>

#include <imgui.h>
#include <imgui_internal.h>

#include "grid_model/frame_overlays.hpp"
#include "grid_model/pinned_groups.hpp"
#include "grid_model/scroll_animation.hpp"
#include "grid_view/grid_paint.hpp"
#include "grid_view/group_overlay.hpp"
#include "kit/layers.hpp"
#include "style/color.hpp"

namespace velmora::grid {

namespace {

// A window over `rect` that paints above the table and lets the pointer pass.
ImDrawList* begin_paint_layer(vl_table::Id id, const Rect& rect) {
  // The id in the name gives each table its own overlay window; the leading ## keeps the name from
  // being shown as a label.
  char name[48];
  std::snprintf(name, sizeof name, "##vl_grid_overlay_%016llx",
                static_cast<unsigned long long>(id));
  ImGui::SetNextWindowPos(ImVec2(rect.min.x, rect.min.y));
  // The window is at least one point in each direction, but the clip rectangle pushed below keeps
  // the exact size, so nothing is painted outside a thinner rect.
  ImGui::SetNextWindowSize(ImVec2(std::max(rect.width(), 1.0f), std::max(rect.height(), 1.0f)));
  ImGui::PushStyleVar(ImGuiStyleVar_WindowPadding, ImVec2(0, 0));
  ImGui::PushStyleVar(ImGuiStyleVar_WindowBorderSize, 0.0f);
  ImGui::Begin(name, nullptr,
               ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_NoInputs |
                   ImGuiWindowFlags_NoBackground | ImGuiWindowFlags_NoSavedSettings |
                   ImGuiWindowFlags_NoFocusOnAppearing | ImGuiWindowFlags_NoNav |
                   ImGuiWindowFlags_NoMove);
  // The padding and border are read by Begin, so they can be popped here without affecting later
  // windows.
  ImGui::PopStyleVar(2);
  kit::raise_below_popups();
  ImDrawList* dl = ImGui::GetWindowDrawList();
  dl->PushClipRect(ImVec2(rect.min.x, rect.min.y), ImVec2(rect.max.x, rect.max.y), false);
  return dl;
}

// Must run while the overlay window is still the current one: the clip is popped from that
// window's draw list before End returns to the previous window.
void end_paint_layer() {
  ImGui::GetWindowDrawList()->PopClipRect();
  ImGui::End();
}

void outline(ImDrawList* dl, const Rect& rect, const Rect& bounds, ui::Rgba color, float width) {
  for (const Segment& s : outline_within(rect, bounds))
    stroke_line(dl, s.x0, s.y0, s.x1, s.y1, color, width);
}

void paint_match_strip(OverlayFrame& f, ImDrawList* dl) {
  const GridState& g = f.tab.grid;
  if (!g.search.open || g.search.mode != SearchMode::Find || f.row_count == 0) return;
  const float top = f.table.min.y + f.header_height;
  const float h = f.table.max.y - top;
  const ImGuiStyle& style = ImGui::GetStyle();
  const float x1 = f.table.max.x - (style.ScrollbarSize + style.WindowPadding.x * 0.0f);
  // The strip is 4 points wide, just left of the scrollbar's width: with the table ending at 300
  // and a scrollbar of 14 it spans 282 to 286. A narrow table cuts it at its left edge.
  const float x0 = std::max(f.table.min.x, x1 - 4.0f);
  if (x1 - x0 <= 0) return;
  const StripBins bins = match_strip_bins(f.tab.search, f.row_count, h);
  const ui::Rgba base = f.dc.palette[ui::pal::kYellow];
  for (const StripBin& b : bins.filled) {
    // Bins share the body height evenly: with 400 points and 100 bins, bin 25 covers 100 to 104
    // below the header. With 1000 bins each would be 0.4 high, so the end is pushed to a full
    // point to stay visible.
    const float y0 = top + h * static_cast<float>(b.index) / static_cast<float>(bins.count);
    const float y1 = std::max(
        top + h * static_cast<float>(b.index + 1) / static_cast<float>(bins.count), y0 + 1.0f);
    // The square root lifts sparse bins: a density of 0.04 is painted as 0.2, so a few matches
    // among many rows still show.
    fill_rect(dl, Rect{x0, y0, x1, y1}, ui::heat_overlay_color(base, std::sqrt(b.density), 0.85f));
  }
}

}  // namespace

void paint_grid_overlays(OverlayFrame& f) {
  GridCellDelegate& d = f.cells;
  GridState& g = f.tab.grid;
  const ui::Palette& pal = f.dc.palette;
  const Rect clip{
      std::max(f.table.min.x, f.region_clip.min.x), std::max(f.table.min.y, f.region_clip.min.y),
      std::min(f.table.max.x, f.region_clip.max.x), std::min(f.table.max.y, f.region_clip.max.y)};
  // Leaving here is fine because no layer has been begun; the hovered group and the slide then
  // keep their last state.
  if (!clip.is_positive()) return;
  const float header_bottom = f.table.min.y + f.header_height;

  // Pinned group headers first: their height is where the body starts below them.
  float pinned_height = 0.0f;
  std::optional<std::uint64_t> pinned_hover;
  // Cleared before the grouping test, so a table that is no longer grouped keeps no entries from
  // an earlier frame.
  f.tab.visible_groups.clear();
  ImDrawList* dl = begin_paint_layer(f.region_id, clip);
  if (f.grouped && f.tab.table_viewport) {
    GroupOverlayInput in{f.dc, f.tab, d};
    in.table = f.table;
    in.body_top = header_bottom;
    in.h = f.default_row_height;
    in.scale = f.scale;
    in.offsets = f.offsets;
    in.headers = f.headers;
    in.visible = f.visible;
    in.reshape = f.reshape;
    in.aggregates_pending = f.aggregates_pending;
    in.region_id = f.region_id;
    const GroupOverlayResult r = paint_sticky_group_headers(in, dl);
    pinned_height = r.stack_height;
    pinned_hover = r.hovered;
  }

  // Header strip past the last column.
  const float e = d.header_right;
  if (e > 0 && e < f.table.max.x)
    fill_rect(dl, Rect{e, f.table.min.y, f.table.max.x, header_bottom}, pal[ui::pal::kWindowFill]);

  paint_match_strip(f, dl);

  // Hovered group for the next frame.
  const std::optional<std::uint64_t> hovered = next_hovered_group(d.hovered_group, pinned_hover);
  // The repaint is asked for only on a change; a pointer resting on one group doesn't keep new
  // frames coming.
  if (hovered != g.hovered_group) {
    g.hovered_group = hovered;
    f.dc.kit.request_repaint();
  }

  // Auto-typed columns: their header cells.
  if (!f.tab.auto_typed_column_indices.empty()) {
    for (const ColumnRun& run :
         column_runs(f.visible, f.tab.auto_typed_column_indices, d.col_left, d.header_right)) {
      const Rect r{std::max(run.left, f.table.min.x), f.table.min.y,
                   std::min(run.right, f.table.max.x), header_bottom};
      // A run scrolled out of view turns inside out when cut to the table: one from -120 to -20 in
      // a table starting at 0 becomes 0 to -20, and is skipped.
      if (!r.is_positive()) continue;
      outline(dl, r, f.table, pal[ui::pal::kOrange], 1.5f);
    }
  }

  // Highlight target.
  // The visible body, as the rows drawn this frame saw it.
  const Rect body = d.widest_row ? box_of(*d.widest_row) : f.table;
  const auto row_top = [&](std::uint64_t r) { return f.tops.top(r); };
  if (!std::holds_alternative<highlight::None>(g.highlight_target)) {
    HighlightFrame hf;
    hf.visible = f.visible;
    hf.col_left = d.col_left;
    hf.header_right = d.header_right;
    hf.gutter_header_right = d.gutter_header_right;
    // The body starts below the pinned stack: a header ending at 130 with 44 points of pinned
    // groups gives 174.
    hf.body_top = header_bottom + pinned_height;
    hf.body = body;
    hf.rows = &d.rows;
    hf.row_top = row_top;
    hf.display_rows = f.display_count;
    hf.offsets = f.offsets;
    hf.headers = f.headers;
    const ui::Rgba cyan = ui::with_alpha(ui::Rgba{34, 211, 238, 255}, 200);
    for (const Rect& r : highlight_rects(g.highlight_target, hf))
      outline(dl, r, body, cyan, 1.0f);
  }

  // The sliding selection rectangle.
  SlideFrame sf;
  sf.row_count = f.row_count;
  sf.col_count = f.visible.size();
  sf.offsets = f.offsets;
  sf.headers = f.headers;
  sf.display_rows = f.display_count;
  // This lambda refers to locals of this function, so the slide frame must not be kept beyond the
  // call.
  sf.row_y = [&](std::uint64_t r) { return d.rows.nearest(r, row_top); };
  sf.col_left = [&](std::uint64_t c) -> std::optional<float> { return d.col_left.at(c); };
  sf.header_right = d.header_right;
  sf.body_top = header_bottom + pinned_height;
  sf.pixel_selection = d.pixel_selection;
  sf.dt = f.dt;
  if (update_selection_slide(g, sf)) f.dc.kit.request_repaint();
  // Pairs with begin_paint_layer above. A return added between the two would have to close the
  // layer first, or the window and clip stacks are left unbalanced.
  end_paint_layer();
}

}  // namespace velmora::grid
