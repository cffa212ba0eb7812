// The Width menu (scope line and the three width choices) and the
// row-height panel ("Auto", "Fit to data", "Uniform height").

#include <imgui.h>

#include "app_model/tabs.hpp"
#include "grid_model/auto_widths.hpp"
#include "kit/region.hpp"
#include "kit/shared_widgets.hpp"
#include "toolbar/toolbar_row.hpp"
#include "toolbar/toolbar_views.hpp"
#include "toolbar_logic/format_toolbar.hpp"
#include "toolbar_logic/width_menu.hpp"

namespace velmora::ui {

namespace {

kit::Response choice_button(kit::DrawContext& dc, std::string_view label, bool selected,
                            std::optional<kit::WidgetId> id = {}) {
  kit::RowButtonSpec spec;
  spec.left.push_back(kit::StyledText{std::string(label)});
  spec.selected = selected;
  spec.widget_id = id;
  return kit::wide_button(dc.kit, spec);
}

}  // namespace

int column_width_choices(kit::DrawContext& dc) {
  ImGui::PushStyleVar(ImGuiStyleVar_ItemSpacing, ImVec2(ImGui::GetStyle().ItemSpacing.x, 2));
  // The numbers index kWidthChoiceModes, so the buttons and that table have to keep the same
  // order.
  int choice = kNoWidthChoice;
  if (choice_button(dc, "Auto", false).clicked) choice = 0;
  if (choice_button(dc, "Fit to data", false).clicked) choice = 1;
  if (choice_button(dc, "Minimum", false).clicked) choice = 2;
  ImGui::PopStyleVar();
  return choice;
}

void column_width_menu(kit::DrawContext& dc, app::AppState& app) {
  // May be null. whole_column_selection_state accepts that and returns an empty list, but the code
  // after the next check dereferences the tab and relies on width_menu_has_choices being false for
  // null.
  engine::TabDocument* tab = app.tabs.empty() ? nullptr : app::active_tab(app);
  const std::vector<std::uint64_t> columns = whole_column_selection_state(tab);
  if (!width_menu_has_choices(tab)) {
    toolbar_label(dc, width_menu_scope_line(tab, 0), 12.5f, dc.palette[pal::kText]);
    return;
  }
  toolbar_label(dc, width_menu_scope_line(tab, columns.size()), 10.0f, dc.palette[pal::kQuietIcon],
                kit::Family::Proportional, 0.7f);
  ImGui::Separator();
  const int choice = column_width_choices(dc);
  // Without a click the menu stays open and the tab is untouched; only an applied choice reaches
  // CloseCurrentPopup.
  if (choice == kNoWidthChoice) return;
  const float scale = app.prefs.cell_font_scale;
  WidthChoiceInputs in;
  in.scale = scale;
  // Measured with the same scale that goes into the inputs, so the character width matches the
  // cell font.
  in.ch = grid::digit_advance_width(dc.measure, scale);
  in.now = dc.now;
  // Passed as a function, so the profiles are computed only if apply_width_choice calls it.
  in.rebuild_stats = [](const buffer::TableBuffer& table,
                        std::span<const grid::WidthSample> samples) {
    return grid::column_width_profiles(table, samples);
  };
  apply_width_choice(*tab, columns, kWidthChoiceModes[choice], in);
  ImGui::CloseCurrentPopup();
}

void row_height_panel_host(kit::DrawContext& dc, float width, engine::TabDocument& tab) {
  ImGui::PushItemWidth(width);
  ImGui::PushStyleVar(ImGuiStyleVar_ItemSpacing, ImVec2(ImGui::GetStyle().ItemSpacing.x, 2));
  // row_lines holds two special values beside real line counts: 0 is "Auto" and 255 is "Fit to
  // data". The button ids include the tab id, which keeps the buttons of different tabs apart.
  // Unlike the width menu, this panel does not close itself after a click.
  view::ViewSpec& v = tab.view;
  if (choice_button(dc, "Auto", row_height_auto_selected(v.row_lines),
                    toolbar_id("vl_height_auto", tab.tab_id))
          .clicked)
    v.row_lines = 0;
  if (choice_button(dc, "Fit to data", row_height_fit_selected(v.row_lines),
                    toolbar_id("vl_height_fit", tab.tab_id))
          .clicked)
    v.row_lines = 255;
  ImGui::Separator();
  // The row works on a local copy, and the view is written only when the row reports a change.
  bool uniform = v.uniform_height;
  if (kit::list_row(dc.kit, dc.palette, uniform, "Uniform height").changed)
    v.uniform_height = uniform;
  ImGui::PopStyleVar();
  ImGui::PopItemWidth();
}

}  // namespace velmora::ui
