/*
 * Draws the strip of rule pills anew in each frame and turns the clicks and drops of that frame
 * into changes of the tab. rules_row paints the caption, gives the width left over to rules_bar
 * and adds the close button. rules_bar asks for the items and their widths, picks the run that
 * fits, and lets draw_pill paint a pill and report what happened to it. The reports are gathered
 * first and applied after the loop, so the items and widths being walked still match the tab while
 * they are drawn.
 */
#include "panels/rules_bar_view.hpp"

#include <algorithm>

#include <cstring>

#include <imgui.h>
#include <imgui_internal.h>

#include "kit/imgui_util.hpp"
#include "kit/tooltip.hpp"

namespace velmora::ui {

namespace {

constexpr float kRowGap = 6.0f;
constexpr float kPillHeight = 20.0f;
constexpr float kCloseArea = 28.0f;

struct PillDraw {
  RulesPillEvent event;
};

// Places a w × h box at `x`, centred in the row's height without rounding: h 20 in a row from y
// 100 to 128 gives y 104 to 124.
Rect vcenter(float x, float w, float h, const Rect& row) {
  float y = row.min.y + (row.height() - h) * 0.5f;
  return {{x, y}, {x + w, y + h}};
}

// The marker stands 2 left of the pill's edge, with a triangle at either end pointing inwards. For
// a pill from y 10 to 30 the line runs from 9 to 31 and the tips lie at 13 and 27.
void paint_drop_marker(ImDrawList* dl, const Rect& pill, Rgba c) {
  float x = pill.min.x - 2.0f;
  float top = pill.min.y, bottom = pill.max.y;
  stroke_line(dl, {x, top - 1}, {x, bottom + 1}, c, 3.0f);
  ImU32 col = kit::to_im_color(c);
  dl->AddTriangleFilled({x - 3.5f, top - 1}, {x + 3.5f, top - 1}, {x, top + 3}, col);
  dl->AddTriangleFilled({x - 3.5f, bottom + 1}, {x + 3.5f, bottom + 1}, {x, bottom - 3}, col);
}

// One pill at `rect`; returns what it reported.
RulesPillEvent draw_pill(kit::DrawContext& dc, const RulesPill& pill, const Rect& rect) {
  const Palette& p = dc.palette;
  ImDrawList* dl = ImGui::GetWindowDrawList();
  RulesPillEvent ev;
  ev.kind = pill.kind;
  ev.index = pill.index;
  // The four widths are laid end to end from the left edge. `rect` should be as wide as their sum,
  // because the remove area is placed by the running x and not by rect.max.x.
  RulesPillAreas areas = rules_pill_areas(dc.measure, pill.badge.has_value(), pill.icon, pill.label,
                                          pill.second.has_value());
  // Names such as "drag" and "toggle" repeat in each pill, so the widget id and the index scope
  // them. The end pointer is passed because a string_view need not end in a zero byte. Both scopes
  // stay open until the drop target has made its id.
  ImGui::PushID(pill.widget_id.data(), pill.widget_id.data() + pill.widget_id.size());
  ImGui::PushID(static_cast<int>(pill.index));

  float x = rect.min.x;
  Rect strip{{x, rect.min.y}, {x + areas.drag, rect.max.y}};
  x += areas.drag;
  Rect toggle{{x, rect.min.y}, {x + areas.toggle, rect.max.y}};
  x += areas.toggle;
  Rect second{{x, rect.min.y}, {x + areas.second, rect.max.y}};
  x += areas.second;
  Rect remove{{x, rect.min.y}, {x + areas.remove, rect.max.y}};

  Response rs = click_area(dc, panel_id("drag"), strip, kPillDragHover, true, kit::Sense::Drag);
  std::string_view type = rules_payload_type(pill.kind);
  // ImGui wants a zero-terminated type name, which a string_view does not promise. The same text
  // is used for accepting below, so a pill takes only payloads of its own kind's type.
  std::string type_text(type);
  // BeginDragDropSource refers to the item submitted last, so this block has to come straight
  // after the strip's click area and before the toggle's.
  if (ImGui::BeginDragDropSource(ImGuiDragDropFlags_SourceAllowNullID)) {
    std::uint64_t index = pill.index;
    // ImGui copies the bytes of the payload, so the address of a local is enough here.
    ImGui::SetDragDropPayload(type_text.c_str(), &index, sizeof index);
    ImGui::TextUnformatted(pill.label.data(), pill.label.data() + pill.label.size());
    ImGui::EndDragDropSource();
  }
  Response rt = click_area(dc, panel_id("toggle"), toggle, pill.toggle_hover);
  // Without a second glyph this stays a default Response, which the hover loop and ev.second still
  // read.
  Response r2;
  if (pill.second) r2 = click_area(dc, panel_id("second"), second, pill.second_hover);
  Response rr = click_area(dc, panel_id("remove"), remove, kPillRemoveHover);

  // The areas are registered before anything is painted, because the colours depend on this
  // frame's responses.
  bool strip_active = rs.hovered || rs.held || rs.dragged;
  RulesPillColors c = rules_pill_colors(p, pill.base_color, pill.enabled, strip_active);
  // Painted from back to front: body, strip, strip line, then the outline, which has to come last
  // or the strip would cover its left edge.
  fill_rect(dl, rect, c.body_fill, 5.0f);
  dl->AddRectFilled(kit::to_im(strip.min), kit::to_im(strip.max), kit::to_im_color(c.strip_fill),
                    5.0f, ImDrawFlags_RoundCornersLeft);
  stroke_line(dl, {strip.max.x - 0.5f, strip.min.y}, {strip.max.x - 0.5f, strip.max.y},
              c.strip_line);
  stroke_rect(dl, rect, c.body_outline, 5.0f);
  paint_glyph(dc, dl, strip, rules_glyph::kGrip, 12.0f, c.grip);
  for (const Response* r : {&rt, &r2, &rr}) {
    if (r->hovered) fill_rect(dl, r->rect, c.area_hover, 4.0f);
  }

  // With the toggle area starting at 100, tx is 105, the badge covers 107 to 121 and the next part
  // starts at 123. Without badge or icon the label starts at 105.
  float tx = toggle.min.x + 5.0f;
  if (pill.badge) {
    Rect badge = vcenter(tx + 2.0f, 14.0f, 14.0f, rect);
    fill_rect(dl, badge, c.badge_fill, 4.0f);
    paint_text(dc, dl, badge, std::to_string(*pill.badge), Family::Monospace, 9.0f, c.badge_text,
               0.5f);
    tx += 18.0f;
  }
  if (pill.icon) {
    std::string g = glyph_text(*pill.icon);
    float w = paint_text(dc, dl, {{tx, rect.min.y}, {toggle.max.x, rect.max.y}}, g, Family::Lucide,
                         10.0f, c.icon);
    tx += w + 4.0f;
  }
  paint_text(dc, dl, {{tx, rect.min.y}, {toggle.max.x, rect.max.y}}, pill.label, Family::Monospace,
             11.0f, c.label);
  if (pill.second) paint_glyph(dc, dl, second, *pill.second, 11.0f, c.second);
  paint_glyph(dc, dl, remove, rules_glyph::kRemove, 10.0f, c.remove);

  ev.toggle = rt.clicked;
  ev.second = r2.clicked;
  ev.remove = rr.clicked;
  // A middle click anywhere on the pill removes it too.
  ImGuiIO& io = ImGui::GetIO();
  // Both the press and the release must lie inside this pill, so a middle press that began
  // elsewhere and ended here removes nothing.
  if (ImGui::IsMouseReleased(ImGuiMouseButton_Middle) && ImGui::IsWindowHovered() &&
      rect.contains(kit::from_im(io.MousePos)) &&
      rect.contains(kit::from_im(io.MouseClickedPos[ImGuiMouseButton_Middle]))) {
    ev.remove = true;
  }
  ImGuiID target_id = panel_id("drop");
  // The custom form takes the whole pill as the target instead of the last item, which is just one
  // of its areas.
  if (ImGui::BeginDragDropTargetCustom(ImRect(kit::to_im(rect.min), kit::to_im(rect.max)),
                                       target_id)) {
    // AcceptBeforeDelivery hands out the payload while it still hovers, which lets the marker show
    // before the drop. The other flag turns off ImGui's own highlight frame.
    if (const ImGuiPayload* pl = ImGui::AcceptDragDropPayload(
            type_text.c_str(),
            ImGuiDragDropFlags_AcceptBeforeDelivery | ImGuiDragDropFlags_AcceptNoDrawDefaultRect)) {
      paint_drop_marker(dl, rect, p[pal::kAccent]);
      // Only the release of the button counts as delivery. The size is checked before the copy,
      // and memcpy avoids relying on the alignment of the payload's buffer.
      if (pl->IsDelivery() && pl->DataSize == sizeof(std::uint64_t)) {
        std::uint64_t src = 0;
        std::memcpy(&src, pl->Data, sizeof src);
        ev.dropped = src;
      }
    }
    ImGui::EndDragDropTarget();
  }
  ImGui::PopID();
  ImGui::PopID();
  return ev;
}

void draw_separator(ImDrawList* dl, const Rect& row, float x, const Palette& p) {
  Rect r = vcenter(x, 1.0f, 15.0f, row);
  stroke_line(dl, {x + 0.5f, r.min.y}, {x + 0.5f, r.max.y}, p[pal::kBorder]);
}

bool draw_add_filter_chip(kit::DrawContext& dc, const Rect& rect) {
  ImDrawList* dl = ImGui::GetWindowDrawList();
  // An outline only: the chip has no fill, hovered or not.
  Response r = click_area(dc, panel_id("vl_add_filter"), rect);
  stroke_rect(dl, rect, dc.palette[pal::kBorder], 6.0f);
  paint_text(dc, dl, rect, kAddFilterLabel, Family::Proportional, 11.0f,
             dc.palette[pal::kSecondaryText], 0.5f);
  return r.clicked;
}

}  // namespace

void rules_bar(kit::DrawContext& dc, const Rect& bar, engine::TabDocument& tab,
               app::UiAction& action) {
  ImDrawList* dl = ImGui::GetWindowDrawList();
  std::vector<RulesItem> items = rules_bar_items(tab.view);
  // With no rules left the scroll offset goes back to 0, so rules added later are shown from the
  // first one.
  if (items.empty()) {
    tab.grid.rules_offset = 0;
    paint_text(dc, dl, bar, kRulesHint, Family::Proportional, 11.0f, dc.palette[pal::kQuietIcon]);
    return;
  }
  // In a narrow row the caption and the close button can take more than there is, which makes the
  // bar's width negative.
  if (bar.width() <= 0) return;
  std::vector<float> widths = rules_item_widths(dc.measure, tab, items);
  RulesRun run = fit_rules_items(widths, bar.width(), kRowGap, tab.grid.rules_offset);

  // The clip rectangle is intersected with the current one and must be popped before the function
  // ends; there is no return in between.
  ImGui::PushClipRect(kit::to_im(bar.min), kit::to_im(bar.max), true);
  float x = bar.min.x;
  bool left_click = false, right_click = false;
  if (run.arrows) {
    Rect left{{bar.min.x, bar.min.y}, {bar.min.x + kRulesArrowWidth, bar.max.y}};
    left_click = agg_group_chevron(dc, "rules_left", left, rules_glyph::kLeft,
                                   dc.palette[pal::kQuietIcon], run.left_enabled)
                     .clicked;
    x = left.max.x + kRowGap;
  }
  std::vector<RulesPillEvent> events;
  // The run is half open, first up to but without end, and indexes both `items` and `widths`.
  for (std::size_t i = run.first; i < run.end; ++i) {
    const RulesItem& item = items[i];
    float w = widths[i];
    switch (item.kind) {
      case RulesItemKind::Separator:
        draw_separator(dl, bar, x, dc.palette);
        break;
      case RulesItemKind::AddFilter: {
        Rect chip = vcenter(x, w, kPillHeight - 2.0f, bar);
        if (draw_add_filter_chip(dc, chip)) action = app::ui_action::OpenFilterEditor{};
        break;
      }
      default: {
        RulesPill pill = rules_pill(tab, item);
        events.push_back(draw_pill(dc, pill, vcenter(x, w, kPillHeight, bar)));
        break;
      }
    }
    // Widths do not contain the gap: items 40 and 60 wide starting at x 10 stand at 10 and 56, and
    // the next one at 122.
    x += w + kRowGap;
  }
  if (run.arrows) {
    // This arrow is fixed to the bar's right edge, so it does not move with the widths of the
    // pills shown.
    Rect right{{bar.max.x - kRulesArrowWidth, bar.min.y}, bar.max};
    right_click = agg_group_chevron(dc, "rules_right", right, rules_glyph::kRight,
                                    dc.palette[pal::kQuietIcon], run.right_enabled)
                      .clicked;
  }
  ImGui::PopClipRect();
  // The offset changes after drawing, so the arrows still work on the run that was on screen when
  // they were clicked.
  if (left_click) rules_scroll_left(run, tab.grid.rules_offset);
  if (right_click) rules_scroll_right(run, items.size(), tab.grid.rules_offset);
  app::UiAction pill_action = apply_rules_pill_events(tab, events);
  // None must not overwrite an action the "+ Filter" chip has set above; a real pill action does
  // replace it.
  if (!std::holds_alternative<app::ui_action::None>(pill_action)) action = pill_action;
  // The pills on screen were drawn from the rules as they were before the events, so another frame
  // is needed to show the change.
  if (tab.grid.view_changed) dc.kit.request_repaint();
}

void rules_row(kit::DrawContext& dc, const Rect& row, engine::TabDocument& tab,
               engine::TabDocument* other, app::UiAction& action) {
  ImDrawList* dl = ImGui::GetWindowDrawList();
  float cw = paint_text(dc, dl, row, kRulesCaption, Family::Proportional, 10.0f,
                        dc.palette[pal::kQuietIcon]);
  // For a row from 0 to 600 and a caption 40 wide, the bar runs from 46 to 566 and the close
  // button from 575 to 597.
  Rect bar{{row.min.x + cw + kRowGap, row.min.y}, {row.max.x - kCloseArea - kRowGap, row.max.y}};
  rules_bar(dc, bar, tab, action);
  Rect close = vcenter(row.max.x - kCloseArea + 3.0f, 22.0f, 20.0f, row);
  // Outlined, with no hover fill.
  Response r = click_area(dc, panel_id("vl_rules_close", tab.tab_id), close, kRulesCloseHover);
  stroke_rect(dl, close, dc.palette[pal::kBorder], 4.0f);
  paint_glyph(dc, dl, close, rules_glyph::kRemove, 11.0f, dc.palette[pal::kQuietIcon]);
  if (r.clicked) {
    tab.show_rules = false;
    if (other) other->show_rules = false;
  }
}

}  // namespace velmora::ui
