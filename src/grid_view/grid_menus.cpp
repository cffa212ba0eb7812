/*
 * Opens and draws a tab's header and cell popups, and keeps the column whose header grip is being
 * dragged. A menu request only opens a popup and, for a header, stores its column; later calls
 * draw the popup without a request by reading that column back. The drag uses the same storage:
 * update_header_drag writes it after the show and dragged_header_column reads it. Entries are
 * keyed by tab, so tabs don't share a menu column or a drag. Choices act on the tab at once or
 * post a command to its grid, except Copy, which is reported through the return value.
 */
#include "grid_view/grid_menus.hpp"

#include <imgui.h>
#include <imgui_internal.h>

#include "grid_model/context_menus.hpp"
#include "grid_model/width_mode.hpp"
#include "kit/layers.hpp"
#include "kit/shared_widgets.hpp"
#include "toolbar/toolbar_views.hpp"
#include "toolbar_logic/width_menu.hpp"

namespace velmora::grid {

namespace {

constexpr std::uint64_t kTagHeaderMenu = 0x766c5f6864725f6d;  // "vl_hdr_m"
constexpr std::uint64_t kTagCellMenu = 0x766c5f63656c6d6e;    // "vl_celmn"
constexpr std::uint64_t kTagDragPayload = 0x766c5f64726167;   // "vl_drag"
constexpr float kSubmenuWidth = 150.0f;

ImGuiStorage& storage() {
  // The root window's storage outlives the child windows the table opens.
  return GImGui->Windows.Size > 0 ? GImGui->Windows[0]->StateStorage : GImGui->WindowsById;
}

// The third part keeps a storage key apart from the popup id that show_grid_menus builds from the
// same tag and tab.
ImGuiID key(std::uint64_t tag, std::uint64_t tab_id) {
  return grid_widget_id(tag, tab_id, 0x6b6579);  // "key"
}

void header_width_menu(kit::DrawContext& dc, engine::TabDocument& tab, std::uint64_t column,
                       float scale, float ch, const GridDisplayPrefs& prefs) {
  const int choice = ui::column_width_choices(dc);
  // This test has to come before the choice is used as an index into kWidthChoiceModes below.
  if (choice == ui::kNoWidthChoice) return;
  ui::WidthChoiceInputs in;
  in.ch = ch;
  in.scale = scale;
  in.waiting_fit = ui::WaitingFit::GridRequests;
  in.auto_refits_all = false;
  in.auto_wrap_aspect = prefs.auto_wrap_aspect;
  in.fit_wrap_aspect = prefs.fit_wrap_aspect;
  // The width choice takes a list of columns; here it holds just the one whose header was clicked.
  const std::uint64_t cols[] = {column};
  ui::apply_width_choice(tab, cols, ui::kWidthChoiceModes[choice], in);
  ImGui::CloseCurrentPopup();
}

void convert_menu(kit::DrawContext& dc, engine::TabDocument& tab, std::uint64_t column) {
  if (ui::convert_choices_view(dc, kSubmenuWidth, tab, column, false,
                               ui::ConvertTarget::GridRequest))
    ImGui::CloseCurrentPopup();
}

// The two submenus are 150 points inside their frame, as the toolbar's
// choice lists are.
float submenu_width() {
  return kSubmenuWidth + 2 * ImGui::GetStyle().WindowPadding.x;
}

void header_context_menu(kit::DrawContext& dc, engine::TabDocument& tab, std::uint64_t column,
                         float scale, float ch, const GridDisplayPrefs& prefs) {
  const auto col = static_cast<std::size_t>(column);
  if (kit::menu_item(dc.kit, "Sort ascending", std::nullopt)) {
    sort_by_single_key(tab.view, tab.grid, col, view::SortDir::Asc);
    ImGui::CloseCurrentPopup();
  }
  if (kit::menu_item(dc.kit, "Sort descending", std::nullopt)) {
    sort_by_single_key(tab.view, tab.grid, col, view::SortDir::Desc);
    ImGui::CloseCurrentPopup();
  }
  ImGui::Separator();
  // The submenu ids are hashed under the column, so the Width submenu of column 2 and that of
  // column 5 are different popups. Both GetID calls must stay between PushID and PopID.
  ImGui::PushID(static_cast<int>(column));
  if (kit::begin_submenu(dc.kit, "Width", ImGui::GetID("vl_hdr_width_submenu"), submenu_width())) {
    header_width_menu(dc, tab, column, scale, ch, prefs);
    kit::end_submenu();
  }
  if (kit::begin_submenu(dc.kit, "Convert", ImGui::GetID("vl_hdr_convert_submenu"),
                         submenu_width())) {
    convert_menu(dc, tab, column);
    kit::end_submenu();
  }
  ImGui::PopID();
  if (kit::menu_item(dc.kit, "Hide column", std::nullopt)) {
    hide_column(tab.view, col);
    ImGui::CloseCurrentPopup();
  }
}

// True when "Copy" was chosen with a selection.
bool grid_cell_menu(kit::DrawContext& dc, engine::TabDocument& tab) {
  bool copy = false;
  if (kit::menu_item(dc.kit, "Copy", "Ctrl+C")) {
    // Without a selection the item still closes the menu but reports false, so the caller gets no
    // copy request for an empty selection.
    copy = tab.grid.selection.has_value();
    ImGui::CloseCurrentPopup();
  }
  if (kit::menu_item(dc.kit, "Select All", "Ctrl+A")) {
    post_nav_command(tab.grid, NavCode::SelectAll);
    ImGui::CloseCurrentPopup();
  }
  if (kit::menu_item(dc.kit, "Deselect", "Ctrl+D")) {
    post_nav_command(tab.grid, NavCode::ClearSelection);
    ImGui::CloseCurrentPopup();
  }
  return copy;
}

}  // namespace

bool show_grid_menus(kit::DrawContext& dc, engine::TabDocument& tab,
                     const std::optional<MenuRequest>& request, std::span<const std::size_t>,
                     float scale, float ch, const GridDisplayPrefs& prefs) {
  const ImGuiID header_id = grid_widget_id(kTagHeaderMenu, tab.tab_id);
  const ImGuiID cell_id = grid_widget_id(kTagCellMenu, tab.tab_id);
  ImGuiStorage& mem = storage();
  // A request arrives with the click, while the popup stays open over later frames. The header's
  // column is therefore stored before opening, and opening uses the same id that BeginPopupEx gets
  // below.
  if (request) {
    if (request->kind == MenuRequest::Kind::Header) {
      mem.SetInt(key(kTagHeaderMenu, tab.tab_id), static_cast<int>(request->column));
      ImGui::OpenPopupEx(header_id);
    } else {
      ImGui::OpenPopupEx(cell_id);
    }
  }
  bool copy = false;
  const ImGuiWindowFlags flags = ImGuiWindowFlags_AlwaysAutoResize | ImGuiWindowFlags_NoTitleBar |
                                 ImGuiWindowFlags_NoSavedSettings;
  // Equal minimum and maximum fix the width at 200, while the height follows the items.
  ImGui::SetNextWindowSizeConstraints(ImVec2(200, 0), ImVec2(200, 1e6f));
  if (ImGui::BeginPopupEx(header_id, flags)) {
    const int col = mem.GetInt(key(kTagHeaderMenu, tab.tab_id), -1);
    // The column is checked again in each frame the menu is open, since the table may have changed
    // under it. With column 5 stored and only 4 columns left, the popup closes instead of handing
    // a bad index to the menu items. The default of -1 covers a missing entry.
    if (col >= 0 && static_cast<std::size_t>(col) < tab.buffer.column_count()) {
      header_context_menu(dc, tab, static_cast<std::uint64_t>(col), scale, ch, prefs);
    } else {
      ImGui::CloseCurrentPopup();
    }
    ImGui::EndPopup();
  }
  // The constraints apply to the next window only and the header popup has used them up, even when
  // it was closed, so they are set again.
  ImGui::SetNextWindowSizeConstraints(ImVec2(200, 0), ImVec2(200, 1e6f));
  if (ImGui::BeginPopupEx(cell_id, flags)) {
    copy = grid_cell_menu(dc, tab);
    ImGui::EndPopup();
  }
  return copy;
}

std::optional<std::uint64_t> dragged_header_column(std::uint64_t tab_id) {
  // Columns are stored plus one so that zero, also the default for a missing entry, can mean no
  // drag: column 0 is kept as 1 and comes back as 0.
  const int v = storage().GetInt(key(kTagDragPayload, tab_id), 0);
  if (v <= 0) return std::nullopt;
  return static_cast<std::uint64_t>(v - 1);
}

void update_header_drag(std::uint64_t tab_id, std::optional<std::uint64_t> started, bool dropped,
                        bool button_down) {
  ImGuiStorage& mem = storage();
  const ImGuiID k = key(kTagDragPayload, tab_id);
  // A start wins over a drop or a released button in the same call. With none of the three, the
  // stored column stays as it is and the drag goes on.
  if (started) {
    mem.SetInt(k, static_cast<int>(*started) + 1);
  } else if (dropped || !button_down) {
    mem.SetInt(k, 0);
  }
}

}  // namespace velmora::grid
