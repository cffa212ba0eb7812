// The type-conversion panel (every column with its kind badge; a badge
// opens the column's "Number" / "Text" menu) and the choice list shared
// with the grid's header menu.

#include <algorithm>

#include <imgui.h>
#include <imgui_internal.h>

#include "app_model/tabs.hpp"
#include "kit/imgui_util.hpp"
#include "kit/layers.hpp"
#include "kit/region.hpp"
#include "kit/scroll_area.hpp"
#include "kit/shared_widgets.hpp"
#include "kit/text_paint.hpp"
#include "kit/tooltip.hpp"
#include "toolbar/toolbar_row.hpp"
#include "toolbar/toolbar_views.hpp"
#include "toolbar_logic/columns_menu.hpp"
#include "toolbar_logic/type_conversion.hpp"
#include "widgets/type_badges.hpp"

namespace velmora::ui {

namespace {

constexpr float kChoiceWidth = 150.0f;
constexpr float kRowHeight = 22.0f;

// One menu entry, drawn as a full-width row button. An empty `hover` means no tooltip.
kit::Response choice(kit::DrawContext& dc, std::string_view label, bool selected, bool enabled,
                     std::string_view hover) {
  kit::RowButtonSpec spec;
  spec.left.push_back(kit::StyledText{std::string(label)});
  spec.selected = selected;
  spec.enabled = enabled;
  const kit::Response r = kit::wide_button(dc.kit, spec);
  if (!hover.empty()) kit::show_tooltip_text(dc.kit, r, hover);
  return r;
}

// A main-button press over `rect` in this window, whether or not a popup
// blocks its widgets.
bool pressed_on(const Rect& rect) {
  // The internal context is read because the ordinary hover test fails while a popup is open.
  // Comparing root windows accepts a press anywhere in the panel's own window tree but rejects one
  // on the open menu, even where it covers another row's badge. Clipping the rectangle leaves out
  // badges scrolled out of view.
  const ImGuiContext& g = *GImGui;
  return ImGui::IsMouseClicked(ImGuiMouseButton_Left) &&
         ImGui::IsMouseHoveringRect(kit::to_im(rect.min), kit::to_im(rect.max), true) &&
         g.HoveredWindow && g.HoveredWindow->RootWindow == g.CurrentWindow->RootWindow;
}

// One row: the name cut to fit, the badge at the right end; the badge's
// menu hangs under it while it is the open one.
void convert_row(kit::DrawContext& dc, engine::TabDocument& tab, std::uint64_t column,
                 float width) {
  const std::string_view name = tab_column_name(tab, column);
  const kit::Vec2 start = kit::from_im(ImGui::GetCursorScreenPos());
  const float height = kRowHeight;
  const kit::StyledText badge_text =
      dtype_badge_text(convert_badge_kind(tab, column), dc.palette, false);
  kit::TextFormat bf = badge_text.format(dc.palette[pal::kText]);
  // The badge is measured before anything is drawn, since its width decides both where it starts
  // and how much room the name has.
  const float badge_w = dc.kit.layout(kit::LayoutJob::simple(badge_text.text, bf))->width;
  kit::TextFormat nf;
  nf.size = 12.5f;
  nf.color = dc.palette[pal::kText];
  // Keeps 8 points between name and badge: a 200 point row with a 30 point badge leaves 162 for
  // the name. The lower bound covers a badge wider than the row.
  const std::string shown = kit::ellipsize_to_width(dc.kit, name, kit::Family::Proportional, 12.5f,
                                                    std::max(width - badge_w - 8, 0.0f));
  auto g = dc.kit.layout(kit::LayoutJob::simple(shown, nf));
  kit::paint_galley(dc.kit, ImGui::GetWindowDrawList(),
                    {start.x, start.y + (height - g->height) / 2}, *g);
  ImGui::SetCursorScreenPos(ImVec2(start.x + width - badge_w, start.y + (height - g->height) / 2));
  const kit::Response badge = dtype_badge(dc.kit, convert_badge_kind(tab, column), dc.palette,
                                          toolbar_id("vl_convert_row_badge", tab.tab_id, column));
  // Back to the row's start, so that the Dummy claims the full row and the next one begins at a
  // fixed distance whatever the badge's height.
  ImGui::SetCursorScreenPos(ImVec2(start.x, start.y));
  ImGui::Dummy(ImVec2(width, height));
  kit::show_tooltip_text(dc.kit, badge, convert_badge_hover(name));
  if (badge.hovered) hint_column(tab, column);

  // All rows of a tab share this one popup id; `convert_popup_column` says which row the menu
  // belongs to, so at most one is open.
  const kit::WidgetId popup = toolbar_id("vl_convert_popup", tab.tab_id);
  // The choice is made on the press and the menu opened on the release: the
  // open menu blocks the other widgets' hover during a press outside it,
  // and the toolkit closes it at the end of that frame.
  if (pressed_on(badge.rect)) toggle_convert_popup(tab.grid, column);
  if (tab.grid.convert_popup_column != column) return;
  // This row is chosen but its menu is not showing. A release over the badge opens it, and while
  // the button is held the row keeps waiting. Otherwise the release came elsewhere or the menu was
  // dismissed, so the choice is forgotten.
  if (!kit::is_popup_open(popup)) {
    if (ImGui::IsMouseReleased(ImGuiMouseButton_Left) && badge.contains_pointer) {
      kit::open_popup(popup);
    } else if (!ImGui::IsMouseDown(ImGuiMouseButton_Left)) {
      tab.grid.convert_popup_column.reset();
      return;
    }
  }
  bool closed = false;
  // Tested again because the menu may have been opened just above, in which case it is drawn in
  // this same frame; during a held press it is still closed.
  if (kit::is_popup_open(popup)) {
    ImGui::SetNextWindowPos(ImVec2(badge.rect.min.x, badge.rect.max.y));
    // The window is wider than its content by the padding on both sides: 150 points of choices
    // with a padding of 8 need 166. Equal minimum and maximum fix the width, while the height
    // follows the content.
    const float w = kChoiceWidth + 2 * ImGui::GetStyle().WindowPadding.x;
    ImGui::SetNextWindowSizeConstraints(ImVec2(w, 0), ImVec2(w, 1e6f));
    if (ImGui::BeginPopupEx(popup, ImGuiWindowFlags_AlwaysAutoResize | ImGuiWindowFlags_NoTitleBar |
                                       ImGuiWindowFlags_NoSavedSettings)) {
      closed = convert_choices_view(dc, kChoiceWidth, tab, column, true, ConvertTarget::Tab);
      // The popup has to be closed between its begin and end calls; the row's own state is cleared
      // afterwards.
      if (closed) ImGui::CloseCurrentPopup();
      ImGui::EndPopup();
    }
  }
  if (closed) tab.grid.convert_popup_column.reset();
}

}  // namespace

// Shows both kinds with the column's present one selected; clicking that one does nothing. Returns
// true only when the other was taken, which tells the caller to close its menu.
bool convert_choices_view(kit::DrawContext& dc, float width, engine::TabDocument& tab,
                          std::uint64_t column, bool title, ConvertTarget target) {
  // Static, so it outlives the call and is shared by all callers, whichever tab or column they ask
  // about.
  static ColumnClassCache cache;  // main thread only
  const ConvertChoices c = convert_choices(tab, column, cache);
  ImGui::PushItemWidth(width);
  if (title) {
    toolbar_label(dc, c.title, 10.0f, dc.palette[pal::kQuietIcon], kit::Family::Proportional, 0.7f);
    ImGui::Separator();
  }
  bool taken = false;
  if (c.numeric) {
    choice(dc, "Number", true, true, c.number_hover);
    // `target` picks the route: Tab hands the whole tab to the take function, any other value
    // passes only its grid state to the request function.
    if (choice(dc, "Text", false, true, {}).clicked)
      taken = target == ConvertTarget::Tab ? take_text_choice(tab, column, c)
                                           : request_text_choice(tab.grid, column, c);
  } else {
    // The hover text appears only while the entry is disabled. `number_enabled` is checked again
    // after the click, so a disabled entry can never start a conversion.
    if (choice(dc, "Number", false, c.number_enabled, c.number_enabled ? "" : c.number_hover)
            .clicked &&
        c.number_enabled)
      taken = target == ConvertTarget::Tab ? take_number_choice(tab, column, c)
                                           : request_number_choice(tab.grid, column, c);
    choice(dc, "Text", true, true, c.text_hover);
  }
  ImGui::PopItemWidth();
  return taken;
}

void convert_panel(kit::DrawContext& dc, float width, app::AppState& app) {
  // The list is checked first, so active_tab is not called without tabs; with no tab the panel
  // draws nothing.
  engine::TabDocument* tab = app.tabs.empty() ? nullptr : app::active_tab(app);
  if (!tab) return;
  const std::size_t n = tab->buffer.column_count();
  toolbar_label(dc, convert_panel_title(n), 10.0f, dc.palette[pal::kQuietIcon],
                kit::Family::Proportional, 0.7f);
  ImGui::Separator();
  const ListHeight h = column_list_height(n, kRowHeight);
  const kit::ScrollBarShown bar =
      h.scroll_bar ? kit::ScrollBarShown::Always : kit::ScrollBarShown::Never;
  // The lower bound keeps the area's height positive even for a table without columns.
  kit::begin_scroll_area(dc.kit, "##vl_convert_panel", {width, std::max(h.shown, 1.0f)}, bar);
  // With this 2 point gap, rows of 22 points start 24 points apart.
  ImGui::PushStyleVar(ImGuiStyleVar_ItemSpacing, ImVec2(ImGui::GetStyle().ItemSpacing.x, 2));
  // Measured inside the scroll area, so the rows get the width that is available there rather than
  // the panel's `width`.
  const float row_w = std::max(ImGui::GetContentRegionAvail().x, 1.0f);
  for (std::uint64_t c = 0; c < n; ++c) {
    // Scopes toolkit ids by column, so widgets in different rows stay distinct even when their
    // labels are equal.
    ImGui::PushID(static_cast<int>(c));
    convert_row(dc, *tab, c, row_w);
    ImGui::PopID();
  }
  ImGui::PopStyleVar();
  const Rect visible = kit::end_scroll_area(dc.kit);
  kit::register_hover_area(dc.kit, toolbar_id("vl_convert_panel", 0x7363726f6c6c), visible);
}

}  // namespace velmora::ui
