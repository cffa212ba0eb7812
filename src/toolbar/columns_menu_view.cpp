// The Columns menu: one check row per column (name and kind badge) in a
// scroll area capped at 340 points, then "Show all".

#include <algorithm>
#include <cmath>

#include <imgui.h>

#include "app_model/tabs.hpp"
#include "kit/imgui_util.hpp"
#include "kit/scroll_area.hpp"
#include "kit/shared_widgets.hpp"
#include "kit/text_paint.hpp"
#include "toolbar/toolbar_row.hpp"
#include "toolbar/toolbar_views.hpp"
#include "toolbar_logic/columns_menu.hpp"
#include "toolbar_logic/type_conversion.hpp"
#include "widgets/type_badges.hpp"

namespace velmora::ui {

namespace {
constexpr float kRowGap = 2.0f;
}  // namespace

void columns_menu(kit::DrawContext& dc, app::AppState& app) {
  engine::TabDocument* tab = app.tabs.empty() ? nullptr : app::active_tab(app);
  if (const auto blocker = column_menu_blocker(tab)) {
    toolbar_label(dc, *blocker, 12.5f, dc.palette[pal::kText]);
    return;
  }
  const std::vector<ColumnsMenuRow> rows = columns_menu_rows(*tab);
  // Rows grow with the density's padding: the list is sized from a row as
  // list_row lays it out, so its last row is never cut.
  const float row_h =
      rows.empty() ? 0.0f
                   : kit::list_row_height(dc.kit, rows.front().name,
                                          dtype_badge_text(rows.front().kind, dc.palette, false));
  // The toolkit starts each row on a whole point: rows follow each other
  // every floor(row height + gap) points.
  const float step_gap = std::floor(row_h + kRowGap) - row_h;
  const ListHeight h = column_list_height(rows.size(), row_h, step_gap);
  const kit::ScrollBarShown bar =
      h.scroll_bar ? kit::ScrollBarShown::Always : kit::ScrollBarShown::Never;
  // The toolkit floors a child's size: round up so a half point is not cut.
  kit::begin_scroll_area(dc.kit, "##vl_columns_menu",
                         {kToolbarMenuWidth, std::max(std::ceil(h.shown), 1.0f)}, bar);
  ImGui::PushStyleVar(ImGuiStyleVar_ItemSpacing, ImVec2(ImGui::GetStyle().ItemSpacing.x, kRowGap));
  for (const ColumnsMenuRow& row : rows) {
    ImGui::PushID(static_cast<int>(row.column));
    bool shown = row.shown;
    const kit::Response r = kit::list_row(dc.kit, dc.palette, shown, row.name,
                                          dtype_badge_text(row.kind, dc.palette, false));
    const kit::Response hover = kit::interact(
        dc.kit, toolbar_id("vl_columns_row", tab->tab_id, row.column), r.rect, kit::Sense::Hover);
    if (hover.hovered || r.hovered) hint_column(*tab, row.column);
    if (r.changed && row.changeable) set_column_shown(*tab, row.column, shown);
    ImGui::PopID();
  }
  ImGui::PopStyleVar();
  const Rect visible = kit::end_scroll_area(dc.kit);
  kit::register_hover_area(dc.kit, toolbar_id("vl_columns_menu", 0x7363726f6c6c), visible);
  ImGui::Separator();
  kit::RowButtonSpec all;
  all.left.push_back(kit::StyledText{"Show all"});
  all.selected = false;
  if (kit::wide_button(dc.kit, all).clicked) show_all_columns(*tab);
}

}  // namespace velmora::ui
