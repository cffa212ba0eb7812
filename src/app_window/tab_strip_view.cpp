/*
 * Draws the tabs one after another and then a plus button, and turns clicks into requests. Each
 * tab is measured, hit-tested, painted and given its context menu in one pass of the loop, while x
 * carries the running left edge to the next tab and finally to the plus button. Tab clicks are
 * only gathered in one outcome during the loop and applied at the end, so the list is not changed
 * by them while it is being walked.
 */
#include "app_window/tab_strip_view.hpp"

#include <imgui.h>
#include <imgui_internal.h>

#include "app_model/tab_strip.hpp"
#include "app_window/paint.hpp"
#include "kit/icons.hpp"
#include "kit/imgui_util.hpp"
#include "kit/interact.hpp"
#include "kit/shared_widgets.hpp"
#include "kit/tooltip.hpp"
#include "runner/frame.hpp"

namespace velmora::app::window {

namespace {

using ui::pal::kAccent;

// Ids follow the position, not the tab: after tab 1 closes, the former tab 2 answers to the id of
// position 1.
kit::WidgetId id_of(const char* fixed, std::size_t index) {
  const ImGuiID seed = ImHashStr(fixed);
  const auto i = static_cast<std::uint64_t>(index);
  return ImHashData(&i, sizeof i, seed);
}

// The three context-menu rows; the chosen action, if any.
app::TabContextAction context_menu(kit::Kit& kit, kit::WidgetId menu_id) {
  app::TabContextAction chosen = app::TabContextAction::None;
  ImGui::SetNextWindowSize(ImVec2(app::kTabContextMenuWidth, 0));
  // False means the popup is not open, and ImGui forbids EndPopup in that case, hence the return
  // straight away.
  if (!ImGui::BeginPopupEx(menu_id, ImGuiWindowFlags_NoTitleBar | ImGuiWindowFlags_NoSavedSettings |
                                        ImGuiWindowFlags_NoMove |
                                        ImGuiWindowFlags_AlwaysAutoResize))
    return chosen;
  for (int a = 0; a < 3; ++a) {
    kit::RowButtonSpec spec;
    kit::StyledText label;
    label.text = std::string(app::kTabContextLabels[a]);
    spec.left.push_back(std::move(label));
    ImGui::PushID(a);
    if (kit::wide_button(kit, spec).clicked) {
      // The row number is cast to the action, so the labels must keep the order of the enum values
      // 0 to 2, and None must lie outside that range.
      chosen = static_cast<app::TabContextAction>(a);
      ImGui::CloseCurrentPopup();
    }
    ImGui::PopID();
  }
  ImGui::EndPopup();
  return chosen;
}

}  // namespace

void draw_tab_strip(kit::DrawContext& dc, AppState& app, const kit::Rect& strip,
                    ShellRequests& requests) {
  kit::Kit& kit = dc.kit;
  const ui::Palette& p = dc.palette;
  ImDrawList* dl = ImGui::GetWindowDrawList();
  const bool command_held = dc.frame.input().mods.ctrl;
  const float cy = strip.center().y;
  app::TabStripOutcome outcome;

  float x = strip.min.x;
  for (std::size_t i = 0; i < app.tabs.size(); ++i) {
    const engine::TabDocument& tab = app.tabs[i];
    const app::TabRole role = app::tab_role(app.split, i);
    const bool focused = role == app::TabRole::Focused;
    auto title = text_galley(kit, tab.title, kit::Family::Proportional, app::kTabTitleSize,
                             p[focused ? ui::pal::kText : 5]);
    const float marker = app::tab_marker_width(tab.watch_banner);
    const float width = app::tab_width(title->width, tab.watch_banner);
    const kit::Rect r{{x, strip.min.y}, {x + width, strip.max.y}};
    x += width;

    ImGui::PushID(static_cast<int>(i));
    const kit::WidgetId body_id = id_of("tab_body", i);
    const kit::WidgetId close_id = id_of("tab_close", i);
    // The close box first: it sits on the body and must win the pointer.
    const kit::Rect close{{r.max.x - 15 - 7, cy - 7}, {r.max.x - 15 + 7, cy + 7}};
    // The box is 14 square with its centre 15 in from the tab's right edge: a tab that ends at 200
    // has it from 178 to 192.
    const kit::Response close_r = kit::interact(kit, close_id, close, kit::Sense::Click);
    const kit::Response body = kit::interact(kit, body_id, r, kit::Sense::Click);

    fill_rect(dl, r, p[role == app::TabRole::Hidden ? ui::pal::kWindowFill : ui::pal::kExtremeBg]);
    line(dl, {r.max.x - 0.5f, r.min.y}, {r.max.x - 0.5f, r.max.y}, p[ui::pal::kBorder]);
    if (role == app::TabRole::Focused) {
      line(dl, {r.min.x, r.min.y + 1}, {r.max.x, r.min.y + 1}, p[kAccent], 2.0f);
    } else if (role == app::TabRole::OtherPane) {
      ui::Rgba c = p[kAccent];
      // 41 of 255 is about 16 % opacity, so the tab shown in the other pane gets a fainter bar
      // than the focused one.
      c.a = 41;  // straight alpha over the accent
      dl->AddLine(ImVec2(r.min.x, r.min.y + 1), ImVec2(r.max.x, r.min.y + 1),
                  IM_COL32(c.r, c.g, c.b, c.a), 2.0f);
    }
    if (tab.watch_banner != grid::WatchBanner::None) {
      const auto dot =
          p[tab.watch_banner == grid::WatchBanner::Changed ? ui::pal::kOrange : ui::pal::kRed];
      dl->AddCircleFilled(ImVec2(r.min.x + 16, cy), 3.0f, kit::to_im_color(dot));
    }
    if (!tab.title.empty()) paint_centered_y(kit, dl, *title, r.min.x + 12 + marker, cy);
    auto icon = text_galley(kit, "\xEE\x86\xB2", kit::Family::Lucide, 11.0f,
                            p[close_r.hovered ? ui::pal::kText : ui::pal::kQuietIcon]);
    paint_centered(kit, dl, *icon, close);

    if (auto tip = app::tab_tooltip(tab); tip && !close_r.hovered)
      kit::show_tooltip_text(kit, body, *tip);

    app::TabClicks clicks;
    const kit::WidgetId menu_id = id_of("tab_menu", i);
    // The close box is part of the tab for the other buttons: a middle click
    // on it closes the tab and a right click opens the tab's menu.
    if (body.secondary_clicked || close_r.secondary_clicked) ImGui::OpenPopupEx(menu_id);
    // Called for each tab in every frame, because an ImGui popup has to be submitted again each
    // frame to stay open.
    clicks.context = context_menu(kit, menu_id);
    clicks.close_button = close_r.clicked;
    clicks.middle = body.middle_clicked || close_r.middle_clicked;
    // The body lies under the close box, so a click that closes is kept from also counting as a
    // click on the tab.
    clicks.main = body.clicked && !close_r.clicked;
    app::record_tab_clicks(outcome, i, clicks, command_held);
    ImGui::PopID();
  }

  // "+": opens the file dialog.
  const kit::Rect plus{{x, strip.min.y}, {x + app::kTabPlusWidth, strip.max.y}};
  // x now stands after the last tab; with no tabs the button sits at the strip's left edge.
  const kit::Response pr = kit::interact(kit, id_of("tab_plus", 0), plus, kit::Sense::Click);
  if (pr.hovered) fill_rect(dl, plus, p[ui::pal::kHoverFill]);
  auto plus_text = text_galley(kit, "+", kit::Family::Proportional, 17.0f,
                               p[pr.hovered ? ui::pal::kText : ui::pal::kQuietIcon]);
  paint_centered(kit, dl, *plus_text, plus);
  kit::show_tooltip_text(kit, pr, app::kTabPlusHover);
  if (pr.clicked) requests.open_file_dialog = true;

  app::apply_tab_strip_outcome(app, outcome);
}

}  // namespace velmora::app::window
