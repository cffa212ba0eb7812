/*
 * Draws the button that shows the search's column scope and, while it is open, a popup for
 * changing that scope. search_scope_popup computes the columns once per call, paints the button,
 * decides whether the popup opens or closes, and hands the columns to scope_list. scope_list only
 * reports an edit; it is applied after the list is complete, against the same columns the rows
 * were drawn from. Two flags in ImGui's window storage carry the popup's state from one frame to
 * the next.
 */
#include "panels/scope_picker_view.hpp"

#include <cfloat>

#include <imgui.h>
#include <imgui_internal.h>

#include "kit/icons.hpp"
#include "kit/imgui_util.hpp"
#include "kit/layers.hpp"
#include "kit/shared_widgets.hpp"
#include "panel_logic/rules_bar.hpp"
#include "panel_logic/scope_picker.hpp"
#include "widgets/type_badges.hpp"

namespace velmora::ui {

namespace {

constexpr float kLabelSize = 12.0f;
constexpr float kChevronSize = 10.0f;
constexpr float kPad = 6.0f;

// The popup's content; returns the edit made this frame.
ScopeEdit scope_list(kit::DrawContext& dc, engine::TabDocument& tab, const ScopeColumns& cols) {
  ScopeEdit edit;
  float half = (kScopePopupWidth - 9.0f) * 0.5f;
  if (ImGui::Button("Select all", ImVec2(half, 0))) edit.kind = ScopeEdit::Kind::SelectAll;
  ImGui::SameLine();
  ImGui::SeparatorEx(ImGuiSeparatorFlags_Vertical);
  ImGui::SameLine();
  if (ImGui::Button("Select none", ImVec2(half, 0))) edit.kind = ScopeEdit::Kind::SelectNone;
  ImGui::Separator();

  std::size_t v = cols.visible.size();
  float h = scope_list_height(v);
  ImGuiWindowFlags flags = scope_list_scrolls(v) ? 0 : ImGuiWindowFlags_NoScrollbar;
  ImGui::PushStyleVar(ImGuiStyleVar_ItemSpacing, ImVec2(6, kScopeRowGap));
  // The order of the condition matters: with no visible column BeginChild is not called, and the
  // EndChild below is skipped by the same test. Once BeginChild has been called, EndChild is due
  // whatever it returned.
  if (v > 0 && ImGui::BeginChild(panel_id("vl_search_scope_list", tab.tab_id),
                                 ImVec2(kScopePopupWidth, h), false, flags)) {
    const auto& names = tab.buffer.names;
    for (std::uint64_t c : cols.visible) {
      bool checked =
          std::find(cols.in_scope.begin(), cols.in_scope.end(), c) != cols.in_scope.end();
      // A column index past the end of the names gives an empty name instead of a read out of
      // bounds.
      std::string_view name = c < names.size() ? std::string_view(names[c]) : std::string_view();
      ImGui::PushID(static_cast<int>(c));
      numparse::ColumnKind kind =
          scope_column_is_text(tab, c) ? numparse::ColumnKind::Text : numparse::ColumnKind::Number;
      Response r = kit::list_row(dc.kit, dc.palette, checked, name,
                                 dtype_badge_text(kind, dc.palette, false));
      // Laid over the row under an id of its own, after list_row because it needs the rectangle
      // that call returns.
      Response hover =
          kit::register_hover_area(dc.kit, panel_id("vl_search_scope_row", tab.tab_id, c), r.rect);
      if (hover.hovered) scope_row_hovered(tab, c);
      // One edit leaves the function per frame, and a later assignment replaces an earlier one. It
      // carries `checked` as it stands after list_row.
      if (r.changed) edit = {ScopeEdit::Kind::Toggle, c, checked};
      ImGui::PopID();
    }
  }
  if (v > 0) ImGui::EndChild();
  ImGui::PopStyleVar();
  return edit;
}

}  // namespace

// These sums mirror how search_scope_popup paints the button, so the two must change together. A
// label 70 wide and a chevron 10 wide give 70 + 4 + 10 + 12 = 96.
float search_scope_button_width(kit::DrawContext& dc, const engine::TabDocument& tab) {
  ScopeColumns cols = scope_columns(tab);
  std::string label = search_scope_label(tab, cols);
  return text_width(dc, label, Family::Proportional, kLabelSize) + 4.0f +
         text_width(dc, glyph_text(kit::kIconChevronDown), Family::Lucide, kChevronSize) + 2 * kPad;
}

bool search_scope_popup(kit::DrawContext& dc, const Rect& rect, engine::TabDocument& tab) {
  ImDrawList* dl = ImGui::GetWindowDrawList();
  ScopeColumns cols = scope_columns(tab);
  std::string label = search_scope_label(tab, cols);
  WidgetId id = panel_id("vl_search_scope", tab.tab_id);
  WidgetId popup = panel_id("vl_search_scope_popup", tab.tab_id);
  Response r = click_area(dc, id, rect);
  bool open = ImGui::IsPopupOpen(popup, ImGuiPopupFlags_None);
  if (r.hovered || open) fill_rect(dl, rect, with_alpha(dc.palette[pal::kQuietIcon], 55), 4.0f);
  float w = paint_text(dc, dl, {{rect.min.x + kPad, rect.min.y}, rect.max}, label,
                       Family::Proportional, kLabelSize, dc.palette[pal::kSecondaryText]);
  paint_text(dc, dl, {{rect.min.x + kPad + w + 4.0f, rect.min.y}, rect.max},
             glyph_text(kit::kIconChevronDown), Family::Lucide, kChevronSize,
             dc.palette[pal::kSecondaryText]);
  // ImGui closes the popup on the press outside it, before the click on the
  // button completes: remember whether it was open at the press, so a second
  // click closes it instead of opening it again.
  ImGuiStorage* store = ImGui::GetStateStorage();
  // Two keys derived from the button's id: last_key holds whether the popup was open when this
  // function last ran, press_key holds that value as it was at the latest press on the button.
  const ImGuiID last_key = id ^ 0x5A5A0001u, press_key = id ^ 0x5A5A0002u;
  // Say the popup is open, so last_key is true. The press copies that to press_key, and the click
  // on release then opens nothing. By the next press last_key has become false, so that click
  // opens the popup.
  if (ImGui::IsMouseClicked(ImGuiMouseButton_Left) && r.hovered) {
    store->SetBool(press_key, store->GetBool(last_key, false));
  }
  if (r.clicked && !store->GetBool(press_key, false)) ImGui::OpenPopupEx(popup);
  open = ImGui::IsPopupOpen(popup, ImGuiPopupFlags_None);
  // Written after the opening step and before the early return, so a closed popup is recorded too.
  // Otherwise a stale true would swallow the next click.
  store->SetBool(last_key, open);
  if (!open) return false;

  // At the foot of the window the list opens upwards.
  const ImGuiViewport* vp = ImGui::GetMainViewport();
  // In a work area from 0 to 800 a button from 770 to 790 has 10 below and 770 above, so the list
  // goes up. Equal space opens it downwards.
  float below = vp->WorkPos.y + vp->WorkSize.y - rect.max.y;
  float above = rect.min.y - vp->WorkPos.y;
  bool up = below < above;
  // A vertical pivot of 1 puts the popup's bottom edge at the given point, so it can stand 5 above
  // the button without its height being known.
  ImGui::SetNextWindowPos(ImVec2(rect.min.x, up ? rect.min.y - 5.0f : rect.max.y + 5.0f),
                          ImGuiCond_Always, ImVec2(0, up ? 1.0f : 0.0f));
  bool changed = false;
  if (ImGui::BeginPopupEx(popup, ImGuiWindowFlags_AlwaysAutoResize | ImGuiWindowFlags_NoTitleBar |
                                     ImGuiWindowFlags_NoSavedSettings | ImGuiWindowFlags_NoMove)) {
    // An empty item of the full width keeps the auto-sized window from becoming narrower than the
    // list.
    ImGui::Dummy(ImVec2(kScopePopupWidth, 0));
    ImGui::PushItemWidth(kScopePopupWidth);
    ScopeEdit edit = scope_list(dc, tab, cols);
    ImGui::PopItemWidth();
    if (edit.kind != ScopeEdit::Kind::None) changed = apply_scope_edit(tab, cols, edit);
    ImGui::EndPopup();
  }
  kit::close_popup_on_escape(popup);
  return changed;
}

}  // namespace velmora::ui
