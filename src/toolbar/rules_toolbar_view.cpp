/*
 * Lays out and runs the rules toolbar from the right end of its region towards the left. Each item
 * is sized first, then placed through one shared RightToLeft, then drawn, so the call order in
 * rules_toolbar_host is the reverse of the order on screen: Filter ends up rightmost and Find
 * leftmost. The enabled buttons read their look from the app state and edit that state directly on
 * a click. With no tab open, a table of disabled placeholders is drawn by the same placing scheme.
 */
#include "toolbar/rules_toolbar_view.hpp"

#include <imgui.h>

#include "app_model/tabs.hpp"
#include "kit/imgui_util.hpp"
#include "kit/interact.hpp"
#include "panel_logic/filter_editor.hpp"
#include "style/color.hpp"
#include "toolbar/rule_menus_view.hpp"
#include "toolbar/toolbar_parts.hpp"
#include "toolbar/window_parts.hpp"
#include "toolbar_logic/rules_toolbar.hpp"

namespace velmora::ui {

namespace {

constexpr float kItemGap = 2.0f;
constexpr Vec2 kSeparatorSize{9.0f, 20.0f};
constexpr float kRuleMenuWidth = 200.0f;
constexpr Rgba kTransparent{0, 0, 0, 0};

// The first three glyphs also tell placeholders() which entries of kRulesToolbarItems are menus,
// so they have to match the glyphs in that table.
constexpr char32_t kGlyphFilter = 0xE0DC;
constexpr char32_t kGlyphGroupBy = 0xE58A;
constexpr char32_t kGlyphOrderBy = 0xE047;
constexpr char32_t kGlyphRules = 0xE14B;
constexpr char32_t kGlyphGoto = 0xE459;
constexpr char32_t kGlyphFind = 0xE151;

// Items are placed from the region's right end leftwards, each centred on
// the region's vertical centre; `place` moves the layout cursor there.
class RightToLeft {
 public:
  explicit RightToLeft(const Rect& region) : right_(region.max.x), cy_(region.center().y) {}
  // Call once per item, just before drawing it, with the size it will really take. With the right
  // edge at 500 and the centre at y = 15, a 9 by 20 separator starts at (491, 5), and the next
  // item's right edge is 489 after the 2 point gap.
  void place(Vec2 size) {
    right_ -= size.x;
    ImGui::SetCursorScreenPos(ImVec2(right_, cy_ - size.y * 0.5f));
    right_ -= kItemGap;
  }

 private:
  float right_;
  float cy_;
};

// A button's colour is needed to lay out its text, before this frame's hover is known, so the last
// frame's response is used. An ID with no earlier response counts as not hovered.
bool hovered_last_frame(kit::Kit& kit, kit::WidgetId id) {
  const kit::Response* r = kit.responses().previous(id);
  return r && r->hovered;
}

Rgba rule_text(const Palette& p, std::size_t rule_colour) {
  return ensure_contrast(p[pal::kWindowFill], p[rule_colour]);
}

void separator(RightToLeft& row, const Palette& p) {
  row.place(kSeparatorSize);
  // The dummy claims the separator's room; the line is then drawn by hand through the middle of
  // it, 4.5 points in and 20 points tall.
  ImGui::Dummy(kit::to_im(kSeparatorSize));
  const ImVec2 min = ImGui::GetItemRectMin();
  const float x = min.x + kSeparatorSize.x * 0.5f;
  const float cy = min.y + kSeparatorSize.y * 0.5f;
  ImGui::GetWindowDrawList()->AddLine(ImVec2(x, cy - 10.0f), ImVec2(x, cy + 10.0f),
                                      kit::to_im_color(p[pal::kBorder]), 1.0f);
}

void placeholders(kit::DrawContext& dc, RightToLeft& row) {
  const Rgba faint = dc.palette[pal::kQuietIcon];
  for (const RulesToolbarItem& item : kRulesToolbarItems) {
    // A glyph of 0 marks a separator in the table. Entries are placed right to left, so the first
    // one lands rightmost.
    if (item.glyph == 0) {
      separator(row, dc.palette);
      continue;
    }
    const bool menu =
        item.glyph == kGlyphFilter || item.glyph == kGlyphGroupBy || item.glyph == kGlyphOrderBy;
    // This job is built to measure the button; the disabled button drawn below gets the same
    // glyph, label and colour, so it should fit the room placed for it.
    const kit::LayoutJob job = menu ? toolbar_menu_job(item.glyph, item.placeholder, faint)
                                    : toolbar_glyph_job(item.glyph, faint);
    row.place(toolbar_menu_frame_size(dc.kit, job));
    if (menu)
      toolbar_disabled_menu_button(dc, item.glyph, item.placeholder, faint);
    else
      toolbar_disabled_button(dc, item.glyph, item.placeholder, faint);
  }
}

// Unlike Group by and Order by, this button toggles a panel whose open state lives in
// app.filter_panel, so there is no popup ID.
void filter_button(kit::DrawContext& dc, app::AppState& app, RightToLeft& row,
                   ToolbarAnchors& anchors) {
  const kit::WidgetId id = id_of("vl_rules_filter_button");
  const engine::TabDocument* tab = app::active_tab(app);
  const bool open = app.filter_panel.open;
  // Without an active tab the rule count is taken as 0.
  const RuleButtonLook look = rule_button_look(tab ? rule_count(tab->view, RuleButton::Filter) : 0,
                                               open, hovered_last_frame(dc.kit, id));
  const Rgba color = look.rule_colour ? rule_text(dc.palette, pal::kGreen) : dc.palette[pal::kText];
  const kit::LayoutJob job = toolbar_menu_job(kGlyphFilter, "Filter", color);
  row.place(toolbar_menu_frame_size(dc.kit, job));
  const kit::Response r = toolbar_menu_frame(dc.kit, id, job, kTransparent);
  // Recorded on every frame, before the early return for no click, so the anchor follows the
  // button when the toolbar moves.
  anchors.filter = r.rect;
  if (look.accent_bar) toolbar_accent_bar(r.rect, dc.palette[pal::kAccent]);
  if (!r.clicked) return;
  // `open` was read before the button was drawn, so it is the state the user clicked on. The
  // editor opens with no particular filter named.
  if (filter_button_click(open) == FilterButtonClick::Close)
    app.filter_panel.open = false;
  else
    open_filter_editor(app.filter_panel, tab, std::nullopt);
  dc.kit.request_repaint();
}

// Group by and Order by: the rule colour follows the tab's rules, the open
// menu and last frame's hover; the accent bar shows while the menu is open.
template <class Body>
void rule_menu_button(kit::DrawContext& dc, const app::AppState& app, RightToLeft& row,
                      RuleButton which, Body&& body) {
  const bool group = which == RuleButton::GroupBy;
  const kit::WidgetId id = id_of(group ? "vl_rules_group_by_button" : "vl_rules_order_by_button");
  // The popup ID is worked out before the button exists, because the look below depends on whether
  // that popup is open.
  const kit::WidgetId popup = id_of(group ? "vl_group_by_popup" : "vl_order_by_popup");
  const engine::TabDocument* tab = app::active_tab(app);
  const RuleButtonLook look =
      rule_button_look(tab ? rule_count(tab->view, which) : 0, toolbar_menu_open(popup),
                       hovered_last_frame(dc.kit, id));
  const std::size_t rule_colour = group ? pal::kPurple : pal::kAccent;
  const Rgba color = look.rule_colour ? rule_text(dc.palette, rule_colour) : dc.palette[pal::kText];
  const kit::LayoutJob job = toolbar_menu_job(group ? kGlyphGroupBy : kGlyphOrderBy,
                                              group ? "Group by" : "Order by", color);
  row.place(toolbar_menu_frame_size(dc.kit, job));
  const ToolbarMenu menu = toolbar_menu_button(dc, id, popup, job, kRuleMenuWidth, body);
  // The bar uses the open state the button has just returned, while the text colour had to be
  // settled before the button was drawn.
  if (menu.open) toolbar_accent_bar(menu.button.rect, dc.palette[pal::kAccent]);
}

// Works out which panes a toolbar command concerns from the split state and the tab count. The
// toggle and the search buttons share it, so their highlight and their click act on the same
// panes.
PaneTargets panes_of(const app::AppState& app) {
  return pane_targets(app.split.is_split, app.split.focused, app.split.panes[0], app.split.panes[1],
                      app.tabs.size());
}

void show_rules_toggle(kit::DrawContext& dc, app::AppState& app, RightToLeft& row) {
  const PaneTargets panes = panes_of(app);
  // Icon buttons have a fixed size, so no text has to be measured before placing them.
  row.place(kToolbarIconButtonSize);
  const PanelToggle t =
      toolbar_panel_toggle(dc, id_of("vl_rules_show_rules"), kGlyphRules, "Show Column Rules",
                           show_rules_highlighted(app.tabs, panes, false));
  // The highlight was drawn from the state before the click, hence the repaint after the toggle.
  if (!t.clicked) return;
  toggle_show_rules(app.tabs, panes);
  dc.kit.request_repaint();
}

// One function serves both Go to row and Find; the mode picks the ID, the glyph, the hover text
// and the action.
void search_button(kit::DrawContext& dc, app::AppState& app, RightToLeft& row,
                   grid::SearchMode mode) {
  const PaneTargets panes = panes_of(app);
  const bool go_to = mode == grid::SearchMode::Goto;
  row.place(kToolbarIconButtonSize);
  const PanelToggle t = toolbar_panel_toggle(
      dc, id_of(go_to ? "vl_rules_goto_button" : "vl_rules_find_button"),
      go_to ? kGlyphGoto : kGlyphFind, search_button_hover(mode, platform_shortcut_style(false)),
      search_button_active(app.tabs, panes, mode));
  if (!t.clicked) return;
  search_button_click(app.tabs, panes, mode);
  dc.kit.request_repaint();
}

}  // namespace

void rules_toolbar_host(kit::DrawContext& dc, app::AppState& app, ToolbarAnchors& anchors) {
  // The region is read once, before anything is placed, because placing items moves the layout
  // cursor.
  RightToLeft row(kit::available_rect());
  ImGui::PushID("vl_rules_toolbar");
  if (app.tabs.empty()) {
    placeholders(dc, row);
  } else {
    filter_button(dc, app, row, anchors);
    // Each body draws its own menu's contents and edits the app through the captured reference.
    rule_menu_button(dc, app, row, RuleButton::GroupBy, [&] { group_by_menu(dc, app); });
    rule_menu_button(dc, app, row, RuleButton::OrderBy, [&] { order_by_menu(dc, app); });
    separator(row, dc.palette);
    show_rules_toggle(dc, app, row);
    search_button(dc, app, row, grid::SearchMode::Goto);
    search_button(dc, app, row, grid::SearchMode::Find);
  }
  ImGui::PopID();
}

}  // namespace velmora::ui
