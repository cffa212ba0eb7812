// The heat-map split button of the toolbar row: the main part toggles the
// heat-map on the numeric columns in scope, the chevron opens the options.

#include <imgui.h>

#include "app_model/tabs.hpp"
#include "kit/imgui_util.hpp"
#include "kit/shared_widgets.hpp"
#include "kit/tooltip.hpp"
#include "toolbar/toolbar_row.hpp"
#include "toolbar/toolbar_views.hpp"
#include "toolbar_logic/heatmap.hpp"

namespace velmora::ui {

namespace {

constexpr char32_t kGlyphHeatmap = 0xE4FF;
constexpr char32_t kGlyphChevron = 0xE06D;
constexpr float kChevronWidth = 14.0f;
constexpr std::string_view kNoNumericColumn = "Select a numeric column";

}  // namespace

// Draws the main button and the chevron as two click areas with their own ids. The caller decides
// whether the control is disabled or active; this function handles both clicks and records where
// the chevron lies.
void heatmap_menu(kit::DrawContext& dc, ToolbarRow& row, app::AppState& app, bool disabled,
                  bool active, ToolbarAnchors& anchors) {
  engine::TabDocument* tab = app::active_tab(app);
  if (!tab) return;
  HeatPanelState& state = app.heat_panel;
  const kit::WidgetId main_id = toolbar_id("vl_heat_main", tab->tab_id);
  const bool hovered_before = hovered_last_frame(dc.kit, main_id);
  // Set again in each frame that follows a hover, since columns_toolbar clears the target first.
  if (hovered_before) tab->grid.highlight_target = app.heat_hint_cache.get(*tab);

  const Rgba accent = toolbar_accent(dc.palette);
  Rgba text = dc.palette[pal::kText];
  Rgba fill{0, 0, 0, 0};
  if (disabled) {
    text = dc.palette[pal::kQuietIcon];
  } else if (hovered_before || active) {
    text = accent;
    // Hover changes just the text colour; the tinted fill is reserved for an active heat-map.
    if (active) fill = toolbar_tint(dc.palette);
  }
  const kit::LayoutJob job = kit::icon_label_job(kGlyphHeatmap, "Heatmap", {}, text, text, false);
  row.place(kToolbarButtonHeight);
  // The chevron lies over the main part's right padding and is registered
  // first, so the pointer there belongs to it.
  const float pad = dc.kit.style().values.button_padding.x;
  const kit::Vec2 at = kit::from_im(ImGui::GetCursorScreenPos());
  // The button's size is worked out ahead of drawing it, because the chevron has to be registered
  // before the button exists.
  const kit::Vec2 size = toolbar_menu_frame_size(dc.kit, job);
  const Rect chevron{{at.x + size.x - pad, at.y},
                     {at.x + size.x - pad + kChevronWidth, at.y + size.y}};
  const kit::Response c = kit::interact(dc.kit, toolbar_id("vl_heat_chevron", tab->tab_id), chevron,
                                        kit::Sense::Click, !disabled);
  const kit::Response r = toolbar_menu_frame(dc.kit, main_id, job, fill, !disabled);
  row.advance();
  // Moves past the part of the chevron that sticks out. With a button from 100 to 190 and pad = 6,
  // the chevron spans 184 to 198, so 14 - 6 = 8 is added.
  row.space(kChevronWidth - pad);
  kit::show_tooltip_text(dc.kit, r, disabled ? kNoNumericColumn : "Apply Heatmap to Selection");
  if (r.clicked) heatmap_toggle(tab, state);

  // A disabled control stays unlit even while the options are open.
  const bool lit = !disabled && (c.hovered || state.options_open);
  if (lit)
    ImGui::GetWindowDrawList()->AddRectFilled(kit::to_im(chevron.min), kit::to_im(chevron.max),
                                              kit::to_im_color(toolbar_tint(dc.palette)), 4.0f);
  paint_toolbar_glyph(dc, chevron, kGlyphChevron, 11.0f,
                      lit ? accent : dc.palette[pal::kQuietIcon]);
  kit::show_tooltip_text(dc.kit, c, disabled ? kNoNumericColumn : "Heatmap options");
  if (c.hovered) kit::set_pointing_hand_cursor();
  if (c.clicked) state.options_open = !state.options_open;
  // Written in the disabled state as well, so an open panel keeps its anchor.
  anchors.heat = chevron;
}

}  // namespace velmora::ui
