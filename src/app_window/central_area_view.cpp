/*
 * Lays out and draws the central area for one frame. Without tabs it draws the prompt and stops;
 * otherwise one grid pane fills the area, or two panes stand on either side of the divider. In
 * split view a press is turned into focus before its pane is drawn, and the focus strip and
 * divider come last, in windows of their own, so that they lie above the grids' child windows. A
 * divider drag changes the ratio after the panes were laid out, so it shows from the next frame.
 * The user's wishes leave through the requests, the returned banner and the app state.
 */
#include "app_window/central_area_view.hpp"

#include <algorithm>

#include <imgui.h>
#include <imgui_internal.h>

#include "app_model/split_view.hpp"
#include "app_window/paint.hpp"
#include "grid_view/tab_grid.hpp"
#include "kit/icons.hpp"
#include "kit/imgui_util.hpp"
#include "kit/interact.hpp"
#include "kit/layers.hpp"
#include "kit/shared_widgets.hpp"
#include "kit/text_paint.hpp"
#include "panel_logic/load_prompts.hpp"
#include "runner/frame.hpp"

namespace velmora::app::window {

namespace {

// Half the grab width of the divider. The painted line is 4 points wide, so the 8-point handle
// reaches 2 points past it on either side.
constexpr float kDividerHalfWidth = 4.0f;

grid::GridDisplayPrefs display_prefs(const session::Prefs& prefs) {
  grid::GridDisplayPrefs d;
  d.cell_font_scale = prefs.cell_font_scale;
  d.density = prefs.density;
  d.auto_wrap = prefs.auto_wrap;
  d.compact_numbers = prefs.compact_numbers;
  d.hide_ragged_row_notice = prefs.hide_ragged_row_notice;
  return d;
}

bool primary_pressed(const runner::FrameInput& in) {
  for (const auto& b : in.pointer.buttons)
    if (b.down && b.button == runner::PointerButton::Primary) return true;
  return false;
}

// Whether the topmost window under the pointer belongs to the pane: the
// central area's own window, the grid's child windows inside it, or a layer
// the grid keeps inside the pane (its pinned group rows). Popups and menus
// count as overlays; the divider's layer belongs to no pane.
bool pane_window_hovered(const kit::Rect& pane) {
  const ImGuiContext& g = *GImGui;
  const ImGuiWindow* hovered = g.HoveredWindow;
  const ImGuiWindow* self = ImGui::GetCurrentWindow();
  if (!hovered || !self) return false;
  // A child window shares the root of its parent, so comparing roots accepts the grid's nested
  // windows as well as the central window itself.
  if (hovered->RootWindow == self->RootWindow) return true;
  // Tested before the rectangle, since a small menu lying wholly inside the pane would pass the
  // containment test below.
  if (hovered->Flags & (ImGuiWindowFlags_Popup | ImGuiWindowFlags_Modal)) return false;
  const kit::Rect r{{hovered->Pos.x, hovered->Pos.y},
                    {hovered->Pos.x + hovered->Size.x, hovered->Pos.y + hovered->Size.y}};
  // The intersection equals r only when r lies wholly inside the pane. For a pane from x 0 to 500,
  // a window from 100 to 300 passes, while the divider's handle from 496 to 504 is cut to 496 to
  // 500 and fails.
  return pane.intersect(r) == r;
}

// A press in the pane moves the focus to it, unless an overlay is open or
// something else (a popup, another window, the divider) lies above the
// pointer there.
bool pressed_inside(kit::DrawContext& dc, const kit::Rect& pane, bool overlay_open) {
  if (overlay_open || !primary_pressed(dc.frame.input())) return false;
  const auto& pos = dc.frame.input().pointer.pos;
  if (!pos) return false;
  const kit::Rect clipped = pane.intersect(kit::current_clip_rect());
  return clipped.contains({pos->x, pos->y}) && pane_window_hovered(clipped);
}

// A window of its own over `rect`, above the panes and their layers but
// below popups; `inputs` false lets the pointer through. Close with ImGui::End.
ImDrawList* begin_split_layer(const char* name, const kit::Rect& rect, bool inputs) {
  ImGui::SetNextWindowPos(kit::to_im(rect.min));
  // At least 1 point each way, because the toolkit reads a zero size as a request to fit that axis
  // to the content.
  ImGui::SetNextWindowSize(ImVec2(std::max(rect.width(), 1.0f), std::max(rect.height(), 1.0f)));
  ImGui::PushStyleVar(ImGuiStyleVar_WindowPadding, ImVec2(0, 0));
  ImGui::PushStyleVar(ImGuiStyleVar_WindowBorderSize, 0.0f);
  ImGui::PushStyleVar(ImGuiStyleVar_WindowMinSize, ImVec2(1, 1));  // the handle is 8 wide
  ImGuiWindowFlags flags = ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_NoBackground |
                           ImGuiWindowFlags_NoSavedSettings | ImGuiWindowFlags_NoFocusOnAppearing |
                           ImGuiWindowFlags_NoNav | ImGuiWindowFlags_NoMove;
  if (!inputs) flags |= ImGuiWindowFlags_NoInputs;
  ImGui::Begin(name, nullptr, flags);
  // Begin has taken the three styles by now; popping them here keeps them from whatever is drawn
  // inside the layer. The count must match the pushes above.
  ImGui::PopStyleVar(3);
  kit::raise_below_popups();
  return ImGui::GetWindowDrawList();
}

struct PaneResult {
  grid::PaneOutcome outcome;
  bool drawn = false;
};

// Draws one tab's grid clipped to its rectangle and carries its wishes into the preferences and
// the shell requests. An index past the last tab or an empty rectangle draws nothing and leaves
// `drawn` false, which tells the split view to ignore the outcome.
PaneResult draw_pane(kit::DrawContext& dc, AppState& app, vl_table::TableMemory& tables,
                     std::size_t index, const kit::Rect& rect, const grid::GridDisplayPrefs& prefs,
                     ShellRequests& requests) {
  PaneResult r;
  if (index >= app.tabs.size() || !rect.is_positive()) return r;
  ImGui::PushClipRect(kit::to_im(rect.min), kit::to_im(rect.max), true);
  // The ID scope uses the tab's own id, not its index, so the toolkit's widget state follows a tab
  // whose position changes.
  ImGui::PushID(static_cast<int>(app.tabs[index].tab_id));
  r.outcome = grid::show_tab_grid(dc, tables, app.tabs[index], rect, prefs);
  ImGui::PopID();
  ImGui::PopClipRect();
  r.drawn = true;
  // Written only when the grid reports a value. The display preferences were copied before
  // drawing, so the grids see the change from the next frame.
  if (r.outcome.hide_ragged_row_notice)
    app.prefs.hide_ragged_row_notice = *r.outcome.hide_ragged_row_notice;
  if (r.outcome.copy_requested) {
    requests.copy_selection = true;
    // The index goes along because the pane that asks for the copy need not be the focused one.
    requests.copy_tab = index;
  }
  return r;
}

}  // namespace

// Stacks icon, tagline, button and shortcut hint downwards, with y as the running top edge. Each
// piece is centred on cx: with cx at 400, the 120-point button starts at 340.
void draw_empty_state(kit::DrawContext& dc, const kit::Rect& area, ShellRequests& requests) {
  kit::Kit& kit = dc.kit;
  const ui::Palette& p = dc.palette;
  ImDrawList* dl = ImGui::GetWindowDrawList();
  const float cx = area.center().x;
  float y = area.min.y + ui::empty_state_top_space(area.height());
  auto centred = [&](const kit::Galley& g) {
    kit::paint_galley(kit, dl, {cx - g.width * 0.5f, y}, g);
    y += g.height;
  };
  centred(*text_galley(kit, "\xEE\x89\x87", kit::Family::Lucide, 34.0f, p[ui::pal::kQuietIcon]));
  y += 10;
  centred(*text_galley(kit, ui::kEmptyStateTagline, kit::Family::Proportional, 14.0f,
                       p[ui::pal::kSecondaryText]));
  y += 12;
  const kit::Vec2 button{120, 26};
  ImGui::SetCursorScreenPos(ImVec2(cx - button.x * 0.5f, y));
  if (kit::accent_button(kit, p, ui::kEmptyStateOpenLabel, true, button, true, false).clicked)
    requests.open_file_dialog = true;
  // The button does not go through `centred`, so its height is added by hand: 26 plus a gap of 6
  // moves y down by 32.
  y += button.y + 6;
  centred(*text_galley(kit, ui::empty_state_shortcut_label(ui::ShortcutStyle::Names),
                       kit::Family::Proportional, 11.0f, p[ui::pal::kQuietIcon]));
}

CentralOutcome draw_central_area(kit::DrawContext& dc, AppState& app, vl_table::TableMemory& tables,
                                 const kit::Rect& area, bool overlay_open,
                                 ShellRequests& requests) {
  CentralOutcome out;
  if (app.tabs.empty()) {
    draw_empty_state(dc, area, requests);
    return out;
  }
  const grid::GridDisplayPrefs prefs = display_prefs(app.prefs);
  SplitView& split = app.split;
  if (!split.is_split) {
    // Clamped to the last tab: with three tabs, a pane index of 5 shows tab 2. The subtraction
    // cannot wrap, since the empty case returned above.
    const std::size_t index =
        std::min<std::size_t>(static_cast<std::size_t>(split.panes[0]), app.tabs.size() - 1);
    PaneResult r = draw_pane(dc, app, tables, index, area, prefs, requests);
    out.rows_drawn = r.outcome.rows_drawn;
    out.banner = {index, r.outcome.banner};
    return out;
  }

  const ui::Palette& p = dc.palette;
  const float x = divider_x(area.min.x, area.max.x, split.ratio);
  const std::array<kit::Rect, 2> panes{kit::Rect{area.min, {x, area.max.y}},
                                       kit::Rect{{x, area.min.y}, area.max}};
  const auto shown = split.panes;  // a press moves the focus, never the panes
  for (std::uint8_t n = 0; n < 2; ++n) {
    const kit::Rect& rect = panes[n];
    // Tested before the pane is drawn and before the strip is placed, so the strip marks the newly
    // focused pane in this same frame.
    if (pressed_inside(dc, rect, overlay_open)) {
      split.is_split = true;
      split.focused = n;
    }
    PaneResult r =
        draw_pane(dc, app, tables, static_cast<std::size_t>(shown[n]), rect, prefs, requests);
    out.rows_drawn += r.outcome.rows_drawn;
    // A pane without a banner press must not erase the other pane's request. Should both report
    // one, the second pane's stands.
    if (r.drawn && r.outcome.banner != grid::BannerAction::None)
      out.banner = {static_cast<std::size_t>(shown[n]), r.outcome.banner};
  }

  // The focus strip and the divider are painted over the panes' child
  // windows; the divider takes the pointer on its own layer above them.
  const kit::Rect& focused = panes[split.focused == 0 ? 0 : 1];
  // This layer covers both panes, so it must let the pointer through or the grids would get no
  // clicks.
  ImDrawList* strip = begin_split_layer("##vl_split_strip", area, false);
  fill_rect(strip, {focused.min, {focused.max.x, focused.min.y + 2}}, p[ui::pal::kAccent]);
  ImGui::End();

  const kit::Rect handle{{x - kDividerHalfWidth, area.min.y}, {x + kDividerHalfWidth, area.max.y}};
  ImDrawList* dl = begin_split_layer("##vl_split_divider", handle, true);
  const kit::Response h =
      kit::interact(dc.kit, ImHashStr("vl_split_divider"), handle, kit::Sense::Drag);
  // The frame of the release counts too, so its last drag delta is not lost.
  if (h.dragged || h.drag_stopped)
    split.ratio = dragged_ratio(split.ratio, x, h.drag_delta.x, area.min.x, area.width());
  // A fast drag can carry the pointer off the narrow handle, so dragging alone also keeps the
  // resize cursor.
  if (h.hovered || h.dragged) dc.frame.set_cursor(runner::Cursor::ResizeEW);
  fill_rect(dl, {{x - 2, area.min.y}, {x + 2, area.max.y}},
            (h.hovered || h.dragged) ? ui::with_alpha(p[ui::pal::kAccent], 41)
                                     : p[ui::pal::kSecondaryText]);
  ImGui::End();
  return out;
}

}  // namespace velmora::app::window
