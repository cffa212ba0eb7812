/*
 * Draws the Order by menu: a scrolling list of columns with their sort position and direction,
 * above a button that clears the sort. order_by_menu builds the rows from the tab on each frame
 * and hands them to order_by_row, which reserves the room, splits it into parts and senses the
 * name and the two direction buttons separately. Edits go straight to the tab, but the rows on
 * screen were built before them, so each edit requests a repaint to show its result.
 */
#include <imgui.h>

#include <algorithm>

#include "app_model/tabs.hpp"
#include "kit/imgui_util.hpp"
#include "kit/interact.hpp"
#include "kit/scroll_area.hpp"
#include "kit/shared_widgets.hpp"
#include "kit/text_paint.hpp"
#include "kit/tooltip.hpp"
#include "style/color.hpp"
#include "toolbar/rule_menus_view.hpp"
#include "toolbar/window_parts.hpp"
#include "toolbar_logic/columns_menu.hpp"
#include "toolbar_logic/order_by_menu.hpp"
#include "widgets/type_badges.hpp"

namespace velmora::ui {

namespace {

// The list height is worked out for rows of this size, so a change here has to be matched in
// order_by_list_height.
constexpr float kRowHeight = 28.0f;
constexpr float kNameSize = 12.5f;
constexpr char32_t kGlyphAsc = 0xE070;
constexpr char32_t kGlyphDesc = 0xE06D;

Rect rect_of(const Span& s) {
  return Rect{{s.x0, s.y0}, {s.x1, s.y1}};
}

// The accent is used here for text and icons on the window fill, so it goes through
// ensure_contrast against that fill first.
Rgba accent_text(const Palette& p) {
  return ensure_contrast(p[pal::kWindowFill], p[pal::kAccent]);
}

// Draws one direction button and reports its response; the caller makes the edit. `active` marks
// the direction the row has now, with a tinted fill and an accent-coloured icon.
kit::Response order_by_direction_button(kit::DrawContext& dc, const Rect& rect, kit::WidgetId id,
                                        char32_t glyph, bool active) {
  kit::Kit& kit = dc.kit;
  const Palette& p = dc.palette;
  const kit::Response r = kit::interact(kit, id, rect, kit::Sense::Click);
  ImDrawList* dl = ImGui::GetWindowDrawList();
  if (active)
    dl->AddRectFilled(kit::to_im(rect.min), kit::to_im(rect.max),
                      kit::to_im_color(with_alpha(p[pal::kAccent], 41)), 4.0f);
  dl->AddRect(kit::to_im(rect.min), kit::to_im(rect.max), kit::to_im_color(p[pal::kBorder]), 4.0f,
              ImDrawFlags_None, 1.0f);
  kit::StyledText icon = kit::icon_text(glyph, 11.0f);
  auto g = kit.layout(kit::LayoutJob::simple(
      icon.text, icon.format(active ? accent_text(p) : p[pal::kSecondaryText])));
  // Half the icon's size is taken off the centre to find its top left corner: with the centre at x
  // = 100 and an icon 12 points wide, painting starts at x = 94.
  const Vec2 c = rect.center();
  kit::paint_galley(kit, dl, {c.x - g->width * 0.5f, c.y - g->height * 0.5f}, *g);
  return r;
}

void order_by_row(kit::DrawContext& dc, engine::TabDocument& tab, const OrderByRow& row) {
  kit::Kit& kit = dc.kit;
  const Palette& p = dc.palette;
  const ThemeStyle& t = kit.style().values;
  // The row only takes its room: its parts sense the pointer themselves.
  ImGui::Dummy(ImVec2(std::max(ImGui::GetContentRegionAvail().x, 1.0f), kRowHeight));
  // A row scrolled out of view stops here. Its room is already taken, so the scroll length stays
  // right while the layout and pointer work is skipped.
  if (!ImGui::IsItemVisible()) return;
  const Rect whole{kit::from_im(ImGui::GetItemRectMin()), kit::from_im(ImGui::GetItemRectMax())};
  const OrderByRowGeometry g =
      order_by_row_geometry(whole.min.x, whole.min.y, whole.max.x, t.button_padding.x);
  const Rect name_rect = rect_of(g.name);
  const float cy = whole.center().y;
  ImDrawList* dl = ImGui::GetWindowDrawList();

  // The ID comes from the column, not from the row's place in the list, so hover and click state
  // stay with the column if the order changes.
  const kit::Response name_r =
      kit::interact(kit, id_of("vl_orderby_name", row.column), name_rect, kit::Sense::Click);
  if (name_r.hovered) {
    dl->AddRectFilled(kit::to_im(name_rect.min), kit::to_im(name_rect.max),
                      kit::to_im_color(with_alpha(p[pal::kAccent], 41)), 4.0f);
    hint_column(tab, row.column);
  }

  // The badge is laid out before the name because its width decides how much room the name has
  // left.
  const kit::StyledText badge = dtype_badge_text(row.kind, p, false);
  auto badge_g = kit.layout(kit::LayoutJob::simple(badge.text, badge.format(t.text)));
  const std::string shown =
      kit::ellipsize_to_width(kit, row.name, kit::Family::Monospace, kNameSize,
                              order_by_name_width(name_rect.width(), badge_g->width));
  kit::TextFormat name_f{kit::Family::Monospace, kNameSize,
                         name_r.hovered ? accent_text(p) : p[pal::kText]};
  auto name_g = kit.layout(kit::LayoutJob::simple(shown, name_f));
  kit::paint_galley(kit, dl, {name_rect.min.x + 4.0f, cy - name_g->height * 0.5f}, *name_g);
  kit::paint_galley(kit, dl, {name_rect.max.x - 4.0f - badge_g->width, cy - badge_g->height * 0.5f},
                    *badge_g);
  kit::count_badge(kit, dl, rect_of(g.position_box), row.position.has_value(),
                   row.position.value_or(0), p[pal::kAccent], p[pal::kWindowFill],
                   p[pal::kSecondaryText]);
  // Only a shortened name gets a tooltip, since a name shown whole would just be repeated.
  if (shown != row.name) kit::show_tooltip_text(kit, name_r, row.name);

  bool edited = false;
  // A primary click goes to order_by_name_click whether or not the column is sorted. A secondary
  // click removes the column, and only counts when the row has a sort position.
  if (name_r.clicked) {
    order_by_name_click(tab, row.column);
    edited = true;
  } else if (name_r.secondary_clicked && row.position) {
    order_by_remove(tab, row.column);
    edited = true;
  }
  const bool asc = row.dir == view::SortDir::Asc;
  const bool desc = row.dir == view::SortDir::Desc;
  // The buttons have their own areas and IDs, so setting a direction does not pass through the
  // name's click handling.
  if (order_by_direction_button(dc, rect_of(g.asc), id_of("vl_orderby_asc", row.column), kGlyphAsc,
                                asc)
          .clicked) {
    order_by_set_direction(tab, row.column, view::SortDir::Asc);
    edited = true;
  }
  if (order_by_direction_button(dc, rect_of(g.desc), id_of("vl_orderby_desc", row.column),
                                kGlyphDesc, desc)
          .clicked) {
    order_by_set_direction(tab, row.column, view::SortDir::Desc);
    edited = true;
  }
  if (edited) kit.request_repaint();
}

}  // namespace

void order_by_menu(kit::DrawContext& dc, app::AppState& app) {
  kit::Kit& kit = dc.kit;
  engine::TabDocument* tab = app::active_tab(app);
  // When there is a blocker, its message replaces the whole menu. The code after this return
  // dereferences `tab` without a check, so column_menu_blocker has to give a message for a null
  // tab.
  if (auto blocker = column_menu_blocker(tab)) {
    body_label(kit, *blocker, dc.palette[pal::kText]);
    return;
  }
  const std::vector<OrderByRow> rows = order_by_rows(*tab);
  const OrderByListHeight height =
      order_by_list_height(rows.size(), ImGui::GetMainViewport()->WorkSize.y);
  // Rows abut, so n rows take exactly the n × 28 points the list is sized for.
  ImGui::PushStyleVar(ImGuiStyleVar_ItemSpacing, ImVec2(ImGui::GetStyle().ItemSpacing.x, 0));
  // The bar is forced on or off from the computed height, so it agrees with the size given to the
  // list.
  const kit::ScrollBarShown bar =
      height.scroll_bar ? kit::ScrollBarShown::Always : kit::ScrollBarShown::Never;
  // The height is kept to at least 1 point, even if the computed height is 0.
  if (kit::begin_scroll_area(kit, "vl_orderby_list", {0, std::max(height.shown, 1.0f)}, bar)) {
    for (const OrderByRow& row : rows)
      order_by_row(dc, *tab, row);
  }
  // Called whether or not begin_scroll_area returned true, so it must stay outside the `if`.
  const Rect visible = kit::end_scroll_area(kit);
  // Restores the normal row spacing before the separator and the clear button are drawn.
  ImGui::PopStyleVar();
  kit::register_hover_area(kit, id_of("vl_orderby_list"), visible);

  ImGui::Separator();
  kit::RowButtonSpec clear;
  kit::StyledText label;
  label.text = "Clear all sorting";
  clear.left.push_back(std::move(label));
  clear.selected = false;
  clear.enabled = !tab->view.sorts.empty();
  // `enabled` is checked again here, so a click reported on the greyed-out button changes nothing.
  if (kit::wide_button(kit, clear).clicked && clear.enabled) {
    clear_all_sorting(*tab);
    kit.request_repaint();
  }
}

}  // namespace velmora::ui
