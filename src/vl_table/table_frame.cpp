// ImVec2 arithmetic from imgui_internal.h (inline operators only; no ABI effect).
#define IMGUI_DEFINE_MATH_OPERATORS
#include "vl_table/table_frame.hpp"

#include "vl_table/draw_buffers.hpp"

#include "kit/imgui_util.hpp"

#include <algorithm>
#include <cmath>

namespace vl_table {

using velmora::kit::to_im;

namespace {

// ImGui's own rule for a scroll offset it is given: whole points, clamped.
float imgui_scroll(float requested, float max) {
  // A request of 12.7 with a max of 100 gives 12. The limit comes after the floor, so a fractional
  // max is returned as it is.
  return std::min(std::floor(std::max(requested, 0.0f)), max);
}

}  // namespace

// Opens one child window for the whole table and draws four clipped quadrants into it, each
// shifted only along the axes it scrolls on. On entry area is the wanted offset; on return it is
// the offset shown, except that keep_written_y can leave area.y as the caller wrote it.
SplitResult split_scroll_body(Region& table_region, const SplitScroll& p, Vec2& area,
                              QuadrantDelegate& quadrants) {
  const ImVec2 F = to_im(p.fixed), C = to_im(p.content), size = to_im(p.size);
  const ImVec2 origin = table_region.cursor();
  const ImVec2 far = origin + size;
  SplitResult out;
  out.rect = ImRect(origin, far);

  ImGui::SetCursorScreenPos(origin);
  ImGui::PushStyleVar(ImGuiStyleVar_WindowPadding, ImVec2(0, 0));
  // The pinned parts count as content because the window's view covers them too; without F the
  // last rows and columns could not be scrolled into view.
  ImGui::SetNextWindowContentSize(F + C);
  // ImGui reads a negative component as leaving that axis alone, so negatives become 0 here.
  ImGui::SetNextWindowScroll(to_im(Vec2{std::max(area.x, 0.0f), std::max(area.y, 0.0f)}));
  // The wheel has already been applied by scroll_input_step; letting the window scroll with the
  // mouse as well would move it twice.
  ImGuiWindowFlags flags = ImGuiWindowFlags_HorizontalScrollbar |
                           ImGuiWindowFlags_NoScrollWithMouse | ImGuiWindowFlags_NoNavInputs;
  if (p.always_bars)
    flags |= ImGuiWindowFlags_AlwaysVerticalScrollbar | ImGuiWindowFlags_AlwaysHorizontalScrollbar;
  ImGui::BeginChildEx(kScrollAreaName, fold_id(derive_id(p.table_id, Salt::ScrollArea)), size,
                      false, flags);
  // Popped right after the window begins, so that windows opened by the cells do not inherit the
  // zero padding.
  ImGui::PopStyleVar();
  ImGuiWindow* w = ImGui::GetCurrentWindow();
  adopt_idle_draw_buffers(*w);
  out.bars_x = w->ScrollbarX;
  out.bars_y = w->ScrollbarY;

  // What ImGui shows differs from what it was given only when its scroll
  // bars moved it: adopt that; otherwise keep the precise offset, clamped to
  // the scroll range as the area clamps it.
  Vec2 s;
  // Given 12.7, ImGui holds 12, which matches imgui_scroll, so 12.7 is kept and slow movement does
  // not lose its fractions. If it holds 40 instead, the scroll bar moved it and 40 is adopted.
  bool moved_x = w->Scroll.x != imgui_scroll(area.x, w->ScrollMax.x);
  bool moved_y = w->Scroll.y != imgui_scroll(area.y, w->ScrollMax.y);
  s.x = moved_x ? w->Scroll.x : std::clamp(area.x, 0.0f, w->ScrollMax.x);
  s.y = moved_y ? w->Scroll.y : std::clamp(area.y, 0.0f, w->ScrollMax.y);
  out.user_moved = moved_x || moved_y;
  area.x = s.x;
  // In capped mode area.y must stay equal to last_area_offset unless the bar moved it. Writing
  // back a clamped value could look like a scroll-bar move to the next scroll_input_step and shift
  // the true offset.
  if (moved_y || !p.keep_written_y) area.y = s.y;

  ImDrawList* dl = w->DrawList;
  const ImRect table_clip =
      intersect(intersect(table_region.clip_rect(), out.rect), w->InnerClipRect);
  const std::uint8_t flags8 = table_region.flags();
  // Uses the precise offset rather than the window's whole-point scroll, so the content can sit at
  // fractions of a point.
  const ImVec2 content_origin = origin - to_im(s);
  // The number k goes into the region's id, and the ids of rows and cells derive from that, so
  // renumbering the quadrants changes them all. The clip is also cut to table_clip, which keeps
  // cells off the scroll bars.
  auto quadrant = [&](int k, ImRect max, ImRect clip) {
    return Region(derive_id(p.table_id, Salt::Quadrant, static_cast<std::uint64_t>(k)), max,
                  intersect(clip, table_clip), dl, flags8);
  };

  {
    // The scrolled body goes first: it claims the resize handles, stores body_y_offset for the
    // sticky body and calls the delegate's prepare before any cell is drawn.
    Region r =
        quadrant(0, ImRect(content_origin + F, content_origin + F + C), ImRect(origin + F, far));
    ClipScope clip(r.clip_rect());
    quadrants.body_quadrant_scrolled(r, s);
  }
  {
    Region r = quadrant(1, ImRect(origin, origin + F), ImRect(origin, origin + F));
    ClipScope clip(r.clip_rect());
    quadrants.header_quadrant_sticky(r, Vec2{});
  }
  {
    ImVec2 min(origin.x + F.x - s.x, origin.y);
    Region r = quadrant(2, ImRect(min, min + ImVec2(C.x, F.y)),
                        ImRect(ImVec2(origin.x + F.x, origin.y), ImVec2(far.x, origin.y + F.y)));
    ClipScope clip(r.clip_rect());
    quadrants.header_quadrant_scrolled(r, Vec2{s.x, 0.0f});
  }
  {
    ImVec2 min(origin.x, origin.y + F.y - s.y);
    Region r = quadrant(3, ImRect(min, min + ImVec2(F.x, C.y)),
                        ImRect(ImVec2(origin.x, origin.y + F.y), ImVec2(origin.x + F.x, far.y)));
    ClipScope clip(r.clip_rect());
    quadrants.body_quadrant_sticky(r, Vec2{0.0f, s.y});
  }
  {
    // Runs after the four quadrants, once they have recorded their resize handles, and is clipped
    // to the whole table because a column's edge crosses both header and body.
    Region r(table_region.id(), out.rect, table_clip, dl, flags8);
    ClipScope clip(table_clip);
    quadrants.finish_column_resize(r);
  }
  // ImGui needs this call even when the child is clipped or collapsed, so the result of
  // BeginChildEx is not consulted.
  ImGui::EndChild();
  table_region.mark_used(out.rect);
  return out;
}

TableFrame::TableFrame(TableDelegate& delegate, TableConfig& config,
                       std::span<const TableColumn> columns, TableState& state, Id table_id,
                       TableTemp& temp)
    : delegate_(delegate),
      config_(config),
      cols_(columns),
      state_(state),
      table_id_(table_id),
      temp_(temp),
      context_(ImGui::GetCurrentContext()) {}

// Keeps the widest use of a column over all its cells in this show. try_emplace leaves an existing
// entry alone, and a NaN in used fails the comparison and changes nothing.
void TableFrame::measure(std::size_t column, float used) {
  float& m = measured_widths.try_emplace(column, 0.0f).first->second;
  if (std::isnan(m) || used > m) m = used;
}

void TableFrame::body_quadrant_scrolled(Region& region, Vec2 offset) {
  claim_resize_handles();
  body_y_offset = offset.y;
  draw_body_rows(region, true, offset.x, true_offset ? *true_offset : offset.y);
}

void TableFrame::body_quadrant_sticky(Region& region, Vec2 offset) {
  // Must be the same offset the scrolled body used, or the pinned cells would drift from the rest
  // of their rows. In capped mode offset.y is only the proportional area offset, so true_offset
  // comes first.
  double yo = true_offset ? *true_offset : body_y_offset ? *body_y_offset : offset.y;
  draw_body_rows(region, false, 0.0f, yo);
}

void TableFrame::header_quadrant_sticky(Region& region, Vec2) {
  draw_header_rows(region, 0.0f);
}

void TableFrame::header_quadrant_scrolled(Region& region, Vec2 offset) {
  draw_header_rows(region, offset.x);
}

void TableFrame::draw_header_rows(Region& region, float xo) {
  const std::span<const TableColumn> cols = cols_;
  const ImRect& clip = region.clip_rect();
  auto within_clip = [&](float x) { return x >= clip.Min.x && x <= clip.Max.x; };
  // Header cells outside the clip draw nothing and record no handle, so only
  // the columns the region shows are laid out (a first show measures them
  // all): a frame costs the visible headers, not the column count.
  const Range shown = visible_columns(col_x, clip.Min.x, clip.Max.x, xo, show_all_columns);
  for (std::size_t i = 0; i < config_.headers.size(); ++i) {
    const float y0 = header_y[i], y1 = header_y[i + 1];
    const std::vector<Range>& own = config_.headers[i].groups;
    const std::size_t count = own.empty() ? shown.size() : own.size();
    for (std::size_t g = 0; g < count; ++g) {
      // One group per column when the row has none: group k is column k.
      const std::size_t k = own.empty() ? shown.start + g : g;
      const std::size_t start = own.empty() ? k : own[k].start;
      const std::size_t end = own.empty() ? k + 1 : own[k].end;
      // Both ranges are half-open. With columns 3 to 7 shown, a group from 1 to 3 is skipped and
      // one from 6 to 9 is drawn.
      if (!own.empty() && !show_all_columns &&
          (shown.empty() || end <= shown.start || start >= shown.end))
        continue;
      const float x0 = col_x[start] - xo;
      // The edge also belongs to the column on the left, whose own cell may be out of view or part
      // of a wider group that records no handle for it.
      if (start > 0 && cols[start - 1].resizable && within_clip(x0))
        record_handle(resize_handles, start - 1, xo, 0.0f, y0);
      const float x1 = x0 + (col_x[end] - col_x[start]);
      const bool sizing = cols[end - 1].auto_size_this_frame;
      float max_right = x1;
      // An auto-sized cell gets only its minimum width to lay out in, so used_width reports what
      // the content needs and not the old width. The clip still reaches x1. The group's last
      // column decides.
      if (sizing) {
        max_right = x0;
        for (std::size_t c = start; c < end; ++c)
          max_right += cols[c].width_min;
      }
      // The id takes k and not g, because g counts from the first visible column and would give a
      // header another id as the table scrolls.
      Region cell = region.child(derive_id(region.id(), Salt::HeaderCell, i, k),
                                 ImRect(x0, y0, max_right, y1), ImRect(x0, y0, x1, y1),
                                 sizing ? Region::kSizingPass : 0);
      delegate_.header_cell(cell, HeaderCellInfo{table_id_, k, {start, end}, i});
      // The width of a cell over several columns cannot be assigned to one of them, so it is not
      // measured.
      if (end - start == 1) {
        measure(start, cell.used_width());
        if (cols[start].resizable && within_clip(x1))
          record_handle(resize_handles, start, xo, 0.0f, y0);
      }
    }
  }
}

// Draws the visible cells of one body quadrant, with xo and yo as the offsets taken off column and
// row positions. Only the scrolled quadrant passes call_prepare, so the delegate is told the
// visible range once per show.
void TableFrame::draw_body_rows(Region& region, bool call_prepare, float xo, double yo) {
  const std::span<const TableColumn> cols = cols_;
  const std::uint64_t m = config_.num_rows;
  const std::size_t n = cols.size();
  const ImRect& clip = region.clip_rect();
  const double hb = header_y.back();
  const Range vis_cols = visible_columns(col_x, clip.Min.x, clip.Max.x, xo, show_all_columns);
  const Range vis_rows = visible_rows(m, clip.Min.y, clip.Max.y, yo, hb,
                                      [this](std::uint64_t r) { return row_top(r); });
  if (call_prepare) {
    delegate_.prepare(PrepareInfo{table_id_, config_.num_sticky_cols, vis_cols, vis_rows});
    prepared = true;
  }
  const float row_x0 = col_x[0] - xo, row_x1 = col_x[n] - xo;
  for (std::uint64_t r = vis_rows.start; r < vis_rows.end; ++r) {
    const double top = row_top(r), bottom = row_top(r + 1);
    // The subtraction is done in double before narrowing. With top 20000005 and yo 20000000 the
    // row lies 5 below the header; as a float, top would already have become 20000004.
    const auto y0 = static_cast<float>(hb + (top - yo));
    const auto y1 = static_cast<float>(hb + (bottom - yo));
    // Spans all the columns, pinned ones included, in either quadrant; the clip cuts it to the
    // quadrant's part.
    const ImRect row_rect(row_x0, y0, row_x1, y1);
    // The row keeps the body's clip: the delegate reads the visible body
    // from it. Its cells are clipped to the row itself.
    Region row = region.child(derive_id(region.id(), Salt::Row, r), row_rect, clip);
    row.mark_used(row_rect);
    delegate_.row_hook(row, r);
    for (std::uint64_t c = vis_cols.start; c < vis_cols.end; ++c) {
      const float x0 = col_x[c] - xo, x1 = col_x[c + 1] - xo;
      const bool sizing = cols[c].auto_size_this_frame;
      const float max_right = sizing ? x0 + cols[c].width_min : x1;
      Region cell =
          row.child(derive_id(region.id(), Salt::Cell, r, c), ImRect(x0, y0, max_right, y1),
                    ImRect(x0, y0, x1, y1), sizing ? Region::kSizingPass : 0);
      delegate_.body_cell(cell, CellInfo{table_id_, c, r});
      // Only visible rows reach this point, so an auto-sized column fits the rows on screen and
      // its header, not the whole body.
      measure(c, cell.used_width());
    }
  }
  // Kept outside the row loop so that the handles are recorded even when no row is visible.
  for (std::uint64_t c = vis_cols.start; c < vis_cols.end; ++c) {
    if (cols[c].resizable) record_handle(resize_handles, c, xo, 0.0f, static_cast<float>(hb));
  }
}

}  // namespace vl_table
