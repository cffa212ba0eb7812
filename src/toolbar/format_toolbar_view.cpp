// The format toolbar row: what each control shows comes from the toolbar
// logic; this lays the controls out, paints them and acts on their clicks.

#include <imgui.h>

#include "app_model/tabs.hpp"
#include "kit/imgui_util.hpp"
#include "kit/layers.hpp"
#include "kit/region.hpp"
#include "kit/shared_widgets.hpp"
#include "kit/text_paint.hpp"
#include "kit/tooltip.hpp"
#include "kit/widgets.hpp"
#include "toolbar/rules_toolbar_view.hpp"
#include "toolbar/toolbar_glyphs.hpp"
#include "toolbar/toolbar_row.hpp"
#include "toolbar/toolbar_views.hpp"
#include "toolbar_logic/format_toolbar.hpp"
#include "toolbar_logic/heatmap.hpp"

namespace velmora::ui {

namespace {

constexpr float kRowGap = 2.0f;
// From left to right the height box holds its text, a column with the two step arrows, a gap and
// the menu area. These widths go into the size height_box reserves and again into the rectangles
// it cuts out of it, so both uses must stay in step.
constexpr float kArrowColumn = 14.0f;
constexpr float kMenuArea = 16.0f;
constexpr float kMenuGap = 3.0f;

Rgba role_color(const Palette& p, TextRole role) {
  switch (role) {
    case TextRole::Plain:
      return p[pal::kText];
    case TextRole::Faint:
      return p[pal::kQuietIcon];
    case TextRole::Accent:
      return toolbar_accent(p);
    case TextRole::Warning:
      return toolbar_warning(p);
    case TextRole::Transparent:
      return Rgba{0, 0, 0, 0};
  }
  // Reached when role holds a value that none of the cases names; it then falls back to the plain
  // text colour.
  return p[pal::kText];
}

// The returned function keeps a reference to dc and must not outlive it; the callers here build it
// for a single call. It measures in bold monospace at size 11, the same font width_box uses to
// measure its value for the spinner.
TextWidth mono_width(kit::DrawContext& dc) {
  return [&dc](std::string_view text) { return dc.measure(TextFamily::MonoBold, 11.0f, text); };
}

void caption(kit::DrawContext& dc, ToolbarRow& row) {
  kit::TextFormat f;
  f.family = kit::Family::Proportional;
  f.size = 9.0f;
  f.color = dc.palette[pal::kQuietIcon];
  // The text is laid out before row.place because the placing needs its height. The buttons in the
  // row follow the same order: place, draw, advance.
  auto g = dc.kit.layout(kit::LayoutJob::simple("FORMAT", f));
  row.place(g->height);
  kit::label(dc.kit, *g);
  row.advance();
  row.space(4.0f);
}

void columns_button(kit::DrawContext& dc, ToolbarRow& row, app::AppState& app,
                    const engine::TabDocument& tab) {
  const kit::WidgetId button = toolbar_id("vl_columns_button");
  const kit::WidgetId popup = toolbar_id("vl_columns_menu_popup");
  // The label colour must be known before the button is drawn, so hover is taken from the previous
  // frame. The open menu counts too, which keeps the button lit while the pointer is away in the
  // menu.
  const bool active = toolbar_menu_open(popup) || hovered_last_frame(dc.kit, button);
  const Rgba color = active ? toolbar_accent(dc.palette) : dc.palette[pal::kText];
  row.place(kToolbarButtonHeight);
  const ToolbarMenu m = toolbar_menu_button(
      dc, button, popup, kit::icon_label_job(kGlyphColumns, "Columns", {}, color, color, true),
      kToolbarMenuWidth, [&] { columns_menu(dc, app); }, MenuClose::OnAnyClick);
  row.advance();
  if (m.open) toolbar_accent_bar(m.button.rect, dc.palette[pal::kAccent]);
  kit::show_tooltip_text(dc.kit, m.button, "Hide/Show Columns");
  (void)tab;
}

// Asks the toolbar logic what to show and draws it as a menu button or, when disabled, as a plain
// frame. Both branches leave the response in r, which the accent bar, the spinner and the tooltip
// then share.
void width_box(kit::DrawContext& dc, ToolbarRow& row, app::AppState& app,
               engine::TabDocument& tab) {
  const kit::WidgetId button = toolbar_id("vl_width_button");
  const kit::WidgetId popup = toolbar_id("vl_width_menu_popup");
  const bool active = toolbar_menu_open(popup) || hovered_last_frame(dc.kit, button);
  // The ui:: qualifier matters: a plain call would find this file-local function of the same name
  // first and hide the one in the enclosing namespace.
  const WidthBox box = ui::width_box(tab, active, dc.now, mono_width(dc));
  // An empty hint is not written, so a target set earlier in the same frame is kept. The clearing
  // is done once, at the start of columns_toolbar.
  if (!std::holds_alternative<grid::highlight::None>(box.hint))
    tab.grid.highlight_target = box.hint;
  const Rgba label = role_color(dc.palette, box.label);
  const Rgba value = role_color(dc.palette, box.value_role);
  const kit::LayoutJob job =
      kit::icon_label_job(kGlyphWidth, "Width: ", box.value, label, value, true);
  row.place(kToolbarButtonHeight);
  kit::Response r;
  bool open = false;
  if (box.disabled) {
    r = toolbar_menu_frame(dc.kit, button, job, Rgba{0, 0, 0, 0}, false);
    // This branch does not draw the menu, so a menu that was open when the box became disabled is
    // closed here.
    kit::close_popup(popup);
  } else {
    const ToolbarMenu m = toolbar_menu_button(
        dc, button, popup, job, kToolbarMenuWidth, [&] { column_width_menu(dc, app); },
        MenuClose::OnAnyClick);
    r = m.button;
    open = m.open;
  }
  row.advance();
  if (open) toolbar_accent_bar(r.rect, dc.palette[pal::kAccent]);
  if (box.fitting) {
    // The spinner's x position depends on the label and value widths separately, so the label is
    // laid out again with an empty value and the value is measured on its own.
    const float label_w =
        dc.kit.layout(kit::icon_label_job(kGlyphWidth, "Width: ", {}, label, value, false))->width;
    const float value_w = dc.measure(TextFamily::MonoBold, 11.0f, box.value);
    const float cx = width_spinner_x(r.rect.min.x, r.rect.max.x,
                                     dc.kit.style().values.button_padding.x, label_w, value_w);
    const float cy = r.rect.center().y;
    kit::SpinnerOptions o;
    o.size = 13.0f;
    o.color = toolbar_accent(dc.palette);
    // The square reaches 6.5, half of the spinner size, to each side of the centre: cx = 100 gives
    // 93.5 to 106.5.
    kit::spinner_in(dc.kit, Rect{{cx - 6.5f, cy - 6.5f}, {cx + 6.5f, cy + 6.5f}}, o);
  }
  kit::show_tooltip_text(dc.kit, r, box.hover);
}

// Handles one half of the arrow column. The id joins id_text with the tab id, which tells the two
// arrows apart, and the caller changes the line count when this returns true.
bool row_lines_step_button(kit::DrawContext& dc, std::uint64_t tab_id, const Rect& rect,
                           char32_t glyph, std::string_view id_text) {
  const kit::Response r =
      kit::interact(dc.kit, toolbar_id(id_text, tab_id), rect, kit::Sense::Click);
  // The hover fill goes in before the glyph, as later shapes in a draw list cover earlier ones.
  if (r.hovered)
    ImGui::GetWindowDrawList()->AddRectFilled(kit::to_im(rect.min), kit::to_im(rect.max),
                                              kit::to_im_color(dc.palette[pal::kHoverFill]), 3.0f);
  paint_toolbar_glyph(dc, rect, glyph, 9.0f,
                      r.hovered ? dc.palette[pal::kText] : dc.palette[pal::kQuietIcon]);
  return r.clicked;
}

// Reserves the box in one piece and splits it by hand into text, arrows and menu area, each with
// its own click areas. With pad = 6, t = 60 and v = 30 the width is 6 + 60 + 30 + 14 + 3 + 16 + 6
// = 135; the arrows then span 96 to 110 and the menu area 113 to 129.
void height_box(kit::DrawContext& dc, ToolbarRow& row, app::AppState& app, engine::TabDocument& tab,
                ToolbarAnchors& anchors) {
  const float pad = dc.kit.style().values.button_padding.x;
  const Rgba accent = toolbar_accent(dc.palette);
  const float t =
      dc.kit.layout(kit::icon_label_job(kGlyphHeight, "Height: ", {}, accent, accent, false))
          ->width;
  // The reserve does not depend on the tab's current value, so the arrows and the menu area stay
  // put while the value is stepped.
  const float v = height_value_reserve(mono_width(dc));
  const Rect box =
      row.reserve({pad + t + v + kArrowColumn + kMenuGap + kMenuArea + pad, kToolbarButtonHeight});
  const float x0 = box.min.x + pad;
  const float x1 = x0 + t + v;
  const Rect text_area{{x0, box.min.y}, {x1, box.max.y}};
  const Rect menu_area{{x1 + kArrowColumn + kMenuGap, box.min.y},
                       {x1 + kArrowColumn + kMenuGap + kMenuArea, box.max.y}};
  const kit::Response text_r = kit::interact(dc.kit, toolbar_id("vl_row_lines_box", tab.tab_id),
                                             text_area, kit::Sense::Click);
  const kit::Response menu_r = kit::interact(dc.kit, toolbar_id("vl_row_lines_menu", tab.tab_id),
                                             menu_area, kit::Sense::Click);
  // Both areas are registered before anything is painted, so this frame's hover can be used here
  // instead of last frame's.
  const bool active = app.row_height_panel_open || text_r.hovered || menu_r.hovered;
  kit::show_tooltip_text(dc.kit, text_r, "Row Height");

  const Rgba label = active ? accent : dc.palette[pal::kText];
  // The text is laid out before the arrows handle their clicks, so a stepped value shows from the
  // next frame on.
  auto g = dc.kit.layout(kit::icon_label_job(
      kGlyphHeight, "Height: ", height_value_text(tab.view.row_lines, tab.view.uniform_height),
      label, accent, false));
  kit::paint_galley(dc.kit, ImGui::GetWindowDrawList(), {x0, box.center().y - g->height / 2}, *g);

  // The middle of the box divides the arrow column: the upper half steps up, the lower half steps
  // down.
  const float cy = box.center().y;
  if (row_lines_step_button(dc, tab.tab_id, Rect{{x1, box.min.y}, {x1 + kArrowColumn, cy}},
                            kGlyphUp, "up"))
    tab.view.row_lines = row_lines_up(tab.view.row_lines);
  if (row_lines_step_button(dc, tab.tab_id, Rect{{x1, cy}, {x1 + kArrowColumn, box.max.y}},
                            kGlyphDown, "down"))
    tab.view.row_lines = row_lines_down(tab.view.row_lines);

  if (active)
    ImGui::GetWindowDrawList()->AddRectFilled(kit::to_im(menu_area.min), kit::to_im(menu_area.max),
                                              kit::to_im_color(toolbar_tint(dc.palette)), 4.0f);
  paint_toolbar_glyph(dc, menu_area, kGlyphDown, 10.0f,
                      active ? accent : dc.palette[pal::kQuietIcon]);
  kit::show_tooltip_text(dc.kit, menu_r, "More row-height options");
  if (text_r.hovered || menu_r.hovered) kit::set_pointing_hand_cursor();
  // A click on the text or the menu area is passed on through the anchor. This function reads
  // row_height_panel_open but does not change it.
  anchors.row_height = RowHeightAnchor{menu_area, text_r.clicked || menu_r.clicked};
}

void wrap_button(kit::DrawContext& dc, ToolbarRow& row, engine::TabDocument& tab) {
  const kit::WidgetId id = toolbar_id("vl_wrap_button", tab.tab_id);
  // The logic works out both the lit state and the value a click would set. That value is applied
  // after the button is drawn, so the new state is seen in the next frame.
  const WrapButton wb = ui::wrap_button(tab.view, tab.fitted_widths);
  const bool highlighted = wb.any_wraps || hovered_last_frame(dc.kit, id);
  const Rgba color = highlighted ? toolbar_accent(dc.palette) : dc.palette[pal::kText];
  row.place(kToolbarButtonHeight);
  const kit::Response r =
      toolbar_menu_frame(dc.kit, id, toolbar_glyph_job(kGlyphWrap, color),
                         highlighted ? toolbar_tint(dc.palette) : Rgba{0, 0, 0, 0});
  row.advance();
  kit::show_tooltip_text(dc.kit, r, "Wrap/Clip Text");
  if (r.clicked) apply_wrap(tab.view, wb.new_value);
}

void heat_control(kit::DrawContext& dc, ToolbarRow& row, app::AppState& app,
                  engine::TabDocument& tab, ToolbarAnchors& anchors) {
  // The scope is looked up by tab and heat_edits. A scope of size zero disables the control, which
  // heatmap_menu then paints quiet and makes unclickable.
  const HeatScopeFacts& scope = app.heat_scope_cache.get(&tab, app.heat_panel.heat_edits);
  heatmap_menu(dc, row, app, scope.size == 0, scope.active, anchors);
}

// Stands in for the live controls when no tab is open. The items come in the same order as in
// format_group, so the row keeps its sequence when a tab opens, and none of them writes an anchor.
void placeholders(kit::DrawContext& dc, ToolbarRow& row) {
  const Rgba faint = dc.palette[pal::kQuietIcon];
  auto menu = [&](char32_t glyph, std::string_view label) {
    row.place(kToolbarButtonHeight);
    toolbar_disabled_menu_button(dc, glyph, label, faint);
    row.advance();
  };
  auto button = [&](char32_t glyph, std::string_view label) {
    row.place(kToolbarButtonHeight);
    toolbar_disabled_button(dc, glyph, label, faint);
    row.advance();
  };
  menu(kGlyphColumns, "Columns");
  menu(kGlyphWidth, "Width");
  menu(kGlyphHeight, "Height");
  button(kGlyphNumberFormat, "Number Format");
  button(kGlyphHeatmap, "Heatmap");
  button(kGlyphWrap, "Wrap");
}

void unbuilt(kit::DrawContext& dc, ToolbarRow& row) {
  // The first pair spells out its type so that the element type of the list can be deduced; the
  // braces of the second rely on it.
  for (auto [glyph, label] :
       {std::pair<char32_t, std::string_view>{kGlyphFreezeColumns, "Freeze Columns"},
        {kGlyphFreezeRows, "Freeze Rows"}}) {
    row.place(kToolbarButtonHeight);
    toolbar_unbuilt_button(dc, glyph, label, dc.palette[pal::kQuietIcon]);
    row.advance();
  }
}

}  // namespace

namespace {

// Lays out the row from left to right, so the order of the calls is the order on screen. Without a
// tab it leaves the anchors as the caller passed them.
void format_group(kit::DrawContext& dc, app::AppState& app, engine::TabDocument* tab,
                  const Rect& area, ToolbarAnchors& anchors) {
  ToolbarRow row(area, kRowGap);
  caption(dc, row);
  if (tab) {
    columns_button(dc, row, app, *tab);
    width_box(dc, row, app, *tab);
    height_box(dc, row, app, *tab, anchors);
    row.place(kToolbarButtonHeight);
    const PanelToggle nf =
        toolbar_panel_toggle(dc, toolbar_id("vl_number_format_toggle"), kGlyphNumberFormat,
                             "Number format", app.number_format_panel_open);
    row.advance();
    // The flag is flipped after the toggle has been drawn with the old value, so its look changes
    // in the next frame.
    if (nf.clicked) app.number_format_panel_open = !app.number_format_panel_open;
    anchors.number_format = nf.rect;
    heat_control(dc, row, app, *tab, anchors);
    wrap_button(dc, row, *tab);
  } else {
    placeholders(dc, row);
  }
  unbuilt(dc, row);
  // This placing serves both branches below, and the single advance after them closes it.
  row.place(kToolbarButtonHeight);
  if (tab) {
    const PanelToggle cv = toolbar_panel_toggle(dc, toolbar_id("vl_convert_toggle"), kGlyphConvert,
                                                "Format Columns", app.convert_panel_open);
    if (cv.clicked) app.convert_panel_open = !app.convert_panel_open;
    anchors.convert = cv.rect;
  } else {
    toolbar_disabled_button(dc, kGlyphConvert, "Convert", dc.palette[pal::kQuietIcon]);
  }
  row.advance();
}

}  // namespace

void columns_toolbar(kit::DrawContext& dc, app::AppState& app, const Rect& area,
                     ToolbarAnchors& anchors) {
  engine::TabDocument* tab = app.tabs.empty() ? nullptr : app::active_tab(app);
  // Cleared before any control runs, so a column highlight lasts only while some control sets it
  // again in each frame. Clearing it later would wipe out the hints from width_box and
  // heatmap_menu.
  if (tab) tab->grid.highlight_target = grid::highlight::None{};
  // The rules group grows leftwards from the right end of the row. Its
  // region is the whole row: in a window too narrow for both groups it is
  // still drawn whole and runs into the format group, so nothing is hidden
  // and the panels its buttons opened keep their anchors. Where the two
  // overlap, the rules group is painted on top and takes the pointer: it is
  // laid out first (the toolkit gives the hover to the first item under the
  // pointer) into the upper of two draw channels.
  ImDrawList* dl = ImGui::GetWindowDrawList();
  // Each split needs its merge, and nothing in between may split this same draw list again,
  // because ImDrawList's own channels do not nest.
  dl->ChannelsSplit(2);
  dl->ChannelsSetCurrent(1);
  kit::begin_region(dc.kit, toolbar_id("vl_rules_group"), area);
  rules_toolbar_host(dc, app, anchors);
  kit::end_region(dc.kit);
  dl->ChannelsSetCurrent(0);
  format_group(dc, app, tab, area, anchors);
  dl->ChannelsMerge();
}

}  // namespace velmora::ui
