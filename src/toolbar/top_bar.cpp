/*
 * Draws the menu bar, the "?" button and the modal windows for one frame, and turns the choices
 * made there into changes of the application record. top_bar gets the record as const and collects
 * the choices in a TopBarOutcome. The menus run first, then the button, then the windows, so a
 * flag set by either opens its window in the same frame. apply_top_bar_outcome then writes the
 * record and returns what is left for the window layer. An outcome that is not applied is lost,
 * because the next frame starts again from the record's flags.
 */
#include "toolbar/top_bar.hpp"

#include <imgui.h>

#include <algorithm>
#include <cfloat>
#include <optional>

#include "app_model/shortcuts.hpp"
#include "app_model/tabs.hpp"
#include "kit/imgui_util.hpp"
#include "kit/interact.hpp"
#include "kit/layers.hpp"
#include "kit/text_paint.hpp"
#include "kit/tooltip.hpp"
#include "licenses/notices_asset.hpp"
#include "style/color.hpp"
#include "toolbar/app_windows.hpp"
#include "toolbar/menus.hpp"
#include "toolbar/window_parts.hpp"
#include "update/status.hpp"

namespace velmora::ui {

namespace {

constexpr float kMenuWidth = 200.0f;
constexpr float kHelpButtonSize = 26.0f;
// A top-level menu: 200 points wide with rows 2 apart, or, with a natural
// width, as wide as that (its rows fill it; 0 lets them size it) with the
// density's spacing.
template <class Body>
void top_menu(const char* label, std::optional<float> natural_width, Body&& body) {
  // The size calls below act on the next window begun, so they have to come before BeginMenu.
  const bool fixed_width = !natural_width;
  if (fixed_width)
    ImGui::SetNextWindowSizeConstraints(ImVec2(kMenuWidth, 0), ImVec2(kMenuWidth, FLT_MAX));
  else
    ImGui::SetNextWindowContentSize(ImVec2(*natural_width, 0.0f));
  // False while the menu is closed. EndMenu may only follow a true result, and the style variable
  // is pushed after this return so that a closed menu leaves the style stack balanced.
  if (!ImGui::BeginMenu(label)) return;
  if (fixed_width)
    ImGui::PushStyleVar(ImGuiStyleVar_ItemSpacing, ImVec2(ImGui::GetStyle().ItemSpacing.x, 2));
  body();
  if (fixed_width) ImGui::PopStyleVar();
  ImGui::EndMenu();
}

void menu_row(kit::DrawContext& dc, const app::AppState& app, const kit::Rect& area,
              TopBarOutcome& out) {
  ImGui::SetCursorScreenPos(kit::to_im(area.min));
  ImGui::PushStyleColor(ImGuiCol_MenuBarBg, ImVec4(0, 0, 0, 0));
  // The zero padding is for the child window alone. Both branches pop it right after BeginChild,
  // so the menus opened inside do not inherit it.
  ImGui::PushStyleVar(ImGuiStyleVar_WindowPadding, ImVec2(0, 0));
  const ImGuiWindowFlags flags = ImGuiWindowFlags_MenuBar | ImGuiWindowFlags_NoBackground |
                                 ImGuiWindowFlags_NoScrollbar | ImGuiWindowFlags_NoScrollWithMouse;
  if (ImGui::BeginChild("##vl_menu_row", kit::to_im(area.size()), false, flags)) {
    ImGui::PopStyleVar();
    if (ImGui::BeginMenuBar()) {
      top_menu("File", std::nullopt, [&] { file_menu(dc, app, out); });
      top_menu("Edit", std::nullopt, [&] { edit_menu(dc, app, out); });
      top_menu("View", std::nullopt, [&] { view_menu(dc, app, out); });
      // Measured only while open (a popup's first frame is hidden, so the
      // opening frame needs no width): a closed menu asks for no font.
      const bool settings_open = ImGui::IsPopupOpen(ImGui::GetID("Settings"), ImGuiPopupFlags_None);
      top_menu("Settings", settings_open ? settings_menu_width(dc.kit, dc.palette) : 0.0f, [&] {
        // The menu edits a copy, since the record is const here. A change already recorded in this
        // frame is the starting point, so it is not overwritten by the older record. Only a copy
        // that differs from the record is stored, so an open menu without a click leaves out.prefs
        // as it was.
        session::Prefs prefs = out.prefs ? *out.prefs : app.prefs;
        settings_menu(dc, prefs);
        if (!(prefs == app.prefs)) out.prefs = std::move(prefs);
      });
      top_menu("Help", std::nullopt, [&] { help_menu(dc, out); });
      ImGui::EndMenuBar();
    }
  } else {
    ImGui::PopStyleVar();
  }
  // EndChild is due whatever BeginChild returned, unlike EndMenuBar, which only follows a true
  // BeginMenuBar.
  ImGui::EndChild();
  ImGui::PopStyleColor();
}

void shortcuts_help_button(kit::DrawContext& dc, const kit::Rect& band, TopBarOutcome& out) {
  kit::Kit& kit = dc.kit;
  const float cy = band.center().y;
  // A square at the band's right end, centred vertically. In a band ending at x 800 with its
  // centre at y 20 it spans x 774 to 800 and y 7 to 33.
  const kit::Rect rect{{band.max.x - kHelpButtonSize, cy - kHelpButtonSize / 2},
                       {band.max.x, cy + kHelpButtonSize / 2}};
  // The interaction comes before the painting because the circle's opacity depends on the hover
  // state.
  const kit::Response r = kit::interact(kit, id_of("vl_shortcuts_help"), rect, kit::Sense::Click);
  kit::show_tooltip_text(kit, r, kShortcutsHelpHover);
  ImDrawList* dl = ImGui::GetWindowDrawList();
  // With false the clip is not intersected with the window's current one: the band alone cuts the
  // circle when it is lower than the button.
  dl->PushClipRect(kit::to_im(band.min), kit::to_im(band.max), false);
  const Rgba accent = dc.palette[pal::kAccent];
  dl->AddCircleFilled(kit::to_im(rect.center()), kHelpButtonSize / 2,
                      kit::to_im_color(with_alpha(accent, shortcuts_help_alpha(r.hovered))));
  kit::TextFormat f;
  f.family = kit::Family::Proportional;
  f.size = 15.0f;
  f.color = ensure_contrast(accent, dc.palette[pal::kWindowFill]);
  auto galley = kit.layout(kit::LayoutJob::simple("?", f));
  kit::paint_galley(kit, dl,
                    {rect.center().x - galley->width / 2, rect.center().y - galley->height / 2},
                    *galley);
  dl->PopClipRect();
  if (r.hovered) kit::set_pointing_hand_cursor();
  if (r.clicked) out.windows.shortcuts_open = true;
}

// One modal: open while `open`; cleared when the modal or its content asks.
template <class Body>
void app_window(kit::Kit& kit, const char* id, bool& open, Body&& body) {
  // A hidden modal returns before end_modal, which is called only for a visible one.
  const kit::ModalFrame m = kit::begin_modal(kit, ImGui::GetID(id), open);
  if (!m.visible) return;
  // An auto-sized dialog takes a few frames to find its size; the event
  // loop would otherwise sleep on a dialog not yet shown.
  if (ImGui::IsWindowAppearing() || m.rect.width() <= 0) kit.request_repaint();
  // The body runs into a variable first; written directly into the condition below, it would be
  // skipped whenever the modal itself asked to close.
  const bool close_asked = body();
  kit::end_modal(kit);
  if (m.request != kit::CloseRequest::None || close_asked) open = false;
}

void windows(kit::DrawContext& dc, TopBarOutcome& out, kit::Vec2 screen) {
  kit::Kit& kit = dc.kit;
  WindowFlags& w = out.windows;
  // The About window gets all the flags and runs before the licences window, so a licences flag it
  // sets is seen by the next call in the same frame.
  app_window(kit, "velm_about_modal", w.about_open, [&] { return about_window(kit, w); });
  app_window(kit, "velm_licences_modal", w.licences.open, [&] {
    return licences_window(kit, dc.palette, w.licences, builtin_licence_notices(), screen.y);
  });
  app_window(kit, "velm_shortcuts_modal", w.shortcuts_open,
             [&] { return shortcuts_window(kit, dc.palette, screen.x, screen.y); });
}

}  // namespace

TopBarOutcome top_bar(kit::DrawContext& dc, const app::AppState& app, const kit::Rect& band) {
  TopBarOutcome out;
  out.windows = WindowFlags{app.about_open, app.shortcuts_open, app.licences};
  // The menu bar is one frame high, centred in the band.
  const float bar_h = ImGui::GetFrameHeight();
  // A band of 40 points with a 24-point bar leaves 8 above it; in a band lower than the bar the
  // bar starts at the band's top.
  const float top = band.min.y + std::max(0.0f, (band.height() - bar_h) / 2);
  // Stops 8 points short of the button: with the band ending at x 800 the menus end at 766 and the
  // button starts at 774.
  const kit::Rect menus{{band.min.x, top}, {band.max.x - kHelpButtonSize - 8, top + bar_h}};
  menu_row(dc, app, menus, out);
  shortcuts_help_button(dc, band, out);
  const ImVec2 screen = ImGui::GetMainViewport()->WorkSize;
  // Taken from the untouched record, so the comparison below catches a flag changed by a menu, the
  // button or a window. The repaint gives the changed state another frame.
  const WindowFlags before{app.about_open, app.shortcuts_open, app.licences};
  windows(dc, out, {screen.x, screen.y});
  const WindowFlags& after = out.windows;
  if (after.about_open != before.about_open || after.shortcuts_open != before.shortcuts_open ||
      !(after.licences == before.licences) || out.prefs)
    dc.kit.request_repaint();
  return out;
}

TopBarRequests apply_top_bar_outcome(app::AppState& app, TopBarOutcome outcome, Instant now) {
  TopBarRequests req;
  req.open_file_dialog = outcome.open_file_dialog;
  req.copy_selection = outcome.copy_selection;
  req.quit = outcome.quit;
  app.about_open = outcome.windows.about_open;
  app.shortcuts_open = outcome.windows.shortcuts_open;
  app.licences = std::move(outcome.windows.licences);
  if (outcome.prefs) {
    const session::Prefs& p = *outcome.prefs;
    // The comparisons need the old preferences, so they come before the new ones are moved into
    // the record. A change of density alone sets apply_theme and leaves interface_scale empty.
    req.apply_theme = p.theme != app.prefs.theme || p.density != app.prefs.density;
    if (p.interface_scale != app.prefs.interface_scale) req.interface_scale = p.interface_scale;
    app.prefs = std::move(*outcome.prefs);
  }
  if (outcome.edit_command) {
    if (engine::TabDocument* tab = app::active_tab(app))
      post_edit_command(*tab, *outcome.edit_command);
  }
  if (outcome.open_search && !app.tabs.empty()) app::open_search_bar(app, *outcome.open_search);
  // Comes after the edit command and before the recent file is opened, so both the command and the
  // close act on the tab that was active, not on the one just added.
  if (outcome.close_active_tab) {
    if (auto index = app::active_tab_index(app.split, app.tabs.size())) app::close_tab(app, *index);
  }
  if (outcome.check_for_updates)
    manual_update_check(app.update, now, update::installed_by_package_manager());
  // Last: it adds a tab that becomes the active one.
  if (outcome.open_recent) app::open_path_in_tab(app, *outcome.open_recent);
  return req;
}

}  // namespace velmora::ui
