/*
 * Draws the group-by choices of the active tab as a scrolling list, with a row below it that
 * clears the grouping. The toolbar logic builds the rows on each call, and clicks go back to it as
 * changes to the tab, followed by a repaint request. If the logic reports a blocker, its text
 * takes the place of the whole menu.
 */
#include <imgui.h>
#include <imgui_internal.h>

#include <algorithm>

#include "app_model/tabs.hpp"
#include "kit/imgui_util.hpp"
#include "kit/interact.hpp"
#include "kit/scroll_area.hpp"
#include "kit/shared_widgets.hpp"
#include "kit/tooltip.hpp"
#include "style/color.hpp"
#include "toolbar/rule_menus_view.hpp"
#include "toolbar/window_parts.hpp"
#include "toolbar_logic/columns_menu.hpp"
#include "toolbar_logic/group_by_menu.hpp"
#include "toolbar_logic/type_conversion.hpp"
#include "widgets/type_badges.hpp"

namespace velmora::ui {

namespace {

constexpr float kRowMinHeight = 22.0f;
constexpr float kRowGap = 2.0f;
constexpr float kNameSize = 12.5f;
constexpr float kLevelBox = 14.0f;

// Hashes the column on top of a base made from the tab id, so a row keeps its id when its position
// in the list changes.
kit::WidgetId row_id(std::uint64_t tab_id, std::uint64_t column) {
  const kit::WidgetId base = id_of("vl_group_by_row", tab_id);
  return ImHashData(&column, sizeof column, base);
}

// A row is a full-width button as tall as its name line needs, at least 22.
float row_height(kit::Kit& kit) {
  const ThemeStyle& t = kit.style().values;
  kit::TextFormat f{kit::Family::Monospace, kNameSize, t.text};
  const float line = kit.layout(kit::LayoutJob::simple("Ag", f))->height;
  return std::max(kRowMinHeight, line + 2 * t.button_padding.y);
}

void group_by_row(kit::DrawContext& dc, engine::TabDocument& tab, const GroupByRow& row) {
  kit::Kit& kit = dc.kit;
  const Palette& p = dc.palette;
  const ThemeStyle& t = kit.style().values;
  ImGui::PushOverrideID(row_id(tab.tab_id, row.column));

  kit::StyledText badge = dtype_badge_text(row.kind, p, false);
  const float badge_w = kit.layout(kit::LayoutJob::simple(badge.text, badge.format(t.text)))->width;
  const float name_w =
      group_by_name_width(ImGui::GetContentRegionAvail().x, t.button_padding.x, badge_w);
  kit::StyledText name;
  name.text = kit::ellipsize_to_width(kit, row.name, kit::Family::Monospace, kNameSize, name_w);
  name.family = kit::Family::Monospace;
  name.size = kNameSize;
  name.color = p[pal::kText];
  // Must be settled here, because name is moved into the button spec below.
  const bool shortened = name.text != row.name;

  kit::RowButtonSpec spec;
  kit::StyledText reserved = kit::icon_text(' ', kLevelBox);
  reserved.min_width = 20.0f;  // room for the level box painted over the row
  spec.left.push_back(std::move(reserved));
  spec.left.push_back(std::move(name));
  spec.right.push_back(std::move(badge));
  spec.selected = false;
  spec.enabled = !row.capped;
  const kit::Response r = kit::wide_button(kit, spec);

  // The level box is painted over the finished button and skipped for rows scrolled out of sight.
  // It is centred on the row: cy = 50 gives 43 to 57.
  if (ImGui::IsItemVisible()) {
    const float x0 = r.rect.min.x + t.button_padding.x;
    const float cy = r.rect.center().y;
    kit::count_badge(kit, ImGui::GetWindowDrawList(),
                     Rect{{x0, cy - kLevelBox / 2}, {x0 + kLevelBox, cy + kLevelBox / 2}},
                     row.level.has_value(), row.level.value_or(0), p[pal::kPurple],
                     p[pal::kWindowFill], p[pal::kSecondaryText]);
  }
  // A capped row explains why it is disabled, even if its name was also cut short.
  if (row.capped)
    kit::show_tooltip_text(kit, r, group_by_capped_hover());
  else if (shortened)
    kit::show_tooltip_text(kit, r, row.name);
  if (!row.capped && r.hovered) hint_column(tab, row.column);
  if (r.clicked && group_by_click(tab, row.column)) kit.request_repaint();
  ImGui::PopID();
}

}  // namespace

void group_by_menu(kit::DrawContext& dc, app::AppState& app) {
  kit::Kit& kit = dc.kit;
  engine::TabDocument* tab = app::active_tab(app);
  // Everything below dereferences tab, so this check must also stop a null one.
  if (auto blocker = column_menu_blocker(tab)) {
    body_label(kit, *blocker, dc.palette[pal::kText]);
    return;
  }
  // The list is a copy for this frame, so a click that changes the grouping does not disturb the
  // loop over it.
  const std::vector<GroupByRow> rows = group_by_rows(*tab);
  // The height is worked out before drawing, so the same kRowGap is pushed as item spacing to make
  // the drawn rows fit it.
  const ListHeight height = column_list_height(rows.size(), row_height(kit), kRowGap);

  ImGui::PushStyleVar(ImGuiStyleVar_ItemSpacing, ImVec2(ImGui::GetStyle().ItemSpacing.x, kRowGap));
  const kit::ScrollBarShown bar =
      height.scroll_bar ? kit::ScrollBarShown::Always : kit::ScrollBarShown::Never;
  if (kit::begin_scroll_area(kit, "vl_group_by_menu", {0, std::max(height.shown, 1.0f)}, bar)) {
    for (const GroupByRow& row : rows)
      group_by_row(dc, *tab, row);
  }
  // Called whether or not begin_scroll_area returned true.
  const Rect visible = kit::end_scroll_area(kit);
  ImGui::PopStyleVar();
  kit::register_hover_area(kit, ImHashStr("scroll", 0, id_of("vl_group_by_menu")), visible);

  // Tested after the rows have handled their clicks.
  if (tab->view.group_by.empty()) return;
  ImGui::Separator();
  kit::RowButtonSpec clear;
  kit::StyledText label;
  label.text = "Clear grouping";
  clear.left.push_back(std::move(label));
  clear.selected = false;
  if (kit::wide_button(kit, clear).clicked) {
    clear_grouping(*tab);
    kit.request_repaint();
  }
}

}  // namespace velmora::ui
