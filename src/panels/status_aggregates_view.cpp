/*
 * Draws the status bar's aggregates for the current selection: a group button, a divider and as
 * many slots as fit, with arrows when they have to scroll. status_aggregates resolves the group,
 * draws the button and its switcher popup, then measures and paints the slots. The switcher runs
 * before the slots so that a choice shapes them in the same frame; the function picker runs after
 * them because it is anchored to their header rectangles. Without a selection the controls are
 * dimmed and neither popup is drawn.
 */
#include "panels/status_aggregates_view.hpp"

#include <cmath>

#include <imgui.h>

#include "kit/icons.hpp"
#include "kit/imgui_util.hpp"
#include "kit/shared_widgets.hpp"
#include "kit/text_paint.hpp"
#include "kit/tooltip.hpp"
#include "kit/widgets.hpp"
#include "panel_logic/agg_slots.hpp"
#include "panel_logic/agg_switcher.hpp"
#include "panel_logic/agg_tables.hpp"
#include "panel_logic/rules_bar.hpp"
#include "runner/frame.hpp"

namespace velmora::ui {

namespace {

constexpr std::string_view kMissing = "\u2014";

Rect vcentered(float x, float w, float h, const Rect& row) {
  float y = row.min.y + std::floor((row.height() - h) * 0.5f);
  return {{x, y}, {x + w, y + h}};
}

Rect content_rect() {
  const ImGuiViewport* vp = ImGui::GetMainViewport();
  return Rect::from_size(kit::from_im(vp->WorkPos), kit::from_im(vp->WorkSize));
}

// Decides position and direction from the anchor and the window's work area, then begins the
// popup. The caller must end it with end_anchored_popup.
void place_popup(kit::DrawContext& dc, WidgetId id, const Rect& anchor, float width) {
  PopupPlacement pl = anchored_popup(anchor, content_rect(), width);
  begin_anchored_popup(dc, id, {pl.x, pl.y}, pl.upwards, width);
}

void separator(ImDrawList* dl, const Rect& row, float x, const Palette& p) {
  paint_status_separator(dl, vcentered(x, kStatusSeparatorSize.x, kStatusSeparatorSize.y, row), p);
}

// The group switcher popup; closes itself on a choice, Escape or a press outside.
void group_switcher(kit::DrawContext& dc, const Rect& anchor, engine::TabDocument& tab,
                    const std::optional<agg::AggGroupChoice>& current,
                    const std::vector<std::vector<agg::AggFn>>& recent, app::UiAction& slot) {
  std::vector<AggSwitcherRow> rows = agg_switcher_rows(current, recent);
  place_popup(dc, panel_id("vl_agg_switcher", tab.tab_id), anchor, kAggSwitcherWidth);
  std::optional<std::size_t> hovered, clicked;
  // Makes sure the line is drawn once, before the first recent row; without recent rows it does
  // not appear.
  bool separated = false;
  for (std::size_t i = 0; i < rows.size(); ++i) {
    if (rows[i].recent && !separated) {
      ImGui::Separator();
      separated = true;
    }
    // The position goes into the id, so two rows with the same id text still stay apart.
    ImGui::PushID(static_cast<int>(i));
    Response r = agg_switcher_row(dc, rows[i].id, rows[i].label, rows[i].selected);
    ImGui::PopID();
    // Only the index is kept during the loop. The detail text below needs the hovered row, and a
    // choice is applied after the popup has ended.
    if (r.hovered) hovered = i;
    if (r.clicked) clicked = i;
  }
  ImGui::Separator();
  ImGui::Dummy(ImVec2(0, 2));
  kit::TextFormat f;
  f.size = 10.0f;
  f.color = dc.palette[pal::kSecondaryText];
  kit::text_label(dc.kit, agg_switcher_detail(rows, hovered), f);
  Rect popup = end_anchored_popup(dc);
  // A choice wins over the dismissal test, so a click on a row is never taken as a press outside.
  if (clicked) {
    // The set being left joins the recent ones; the bar's slot is replaced.
    app::UiAction push = choose_agg_switcher_row(tab, rows[*clicked].choice);
    // None must not overwrite an action that already waits in the slot.
    if (!std::holds_alternative<app::ui_action::None>(push)) slot = std::move(push);
    tab.grid.agg_switcher_open = false;
  } else if (popup_dismissed(popup, anchor)) {
    tab.grid.agg_switcher_open = false;
  }
}

void function_picker(kit::DrawContext& dc, engine::TabDocument& tab,
                     const std::vector<std::pair<std::uint64_t, Rect>>& headers) {
  // The picker is looked up among the slots drawn in this frame, since only those have a header
  // rectangle to hang the popup on.
  std::vector<std::uint64_t> drawn;
  for (const auto& h : headers)
    drawn.push_back(h.first);
  std::optional<std::uint64_t> open = agg_picker_open_slot(tab.grid, drawn);
  if (!open) return;
  Rect anchor;
  for (const auto& h : headers) {
    if (h.first == *open) anchor = h.second;
  }
  std::optional<agg::AggFn> current = agg_slot_current_fn(tab, *open);
  std::vector<agg::AggFn> offered = agg_offered_fns(tab);
  place_popup(dc, panel_id("vl_agg_picker", tab.tab_id), anchor, kAggPickerWidth);
  std::optional<agg::AggFn> clicked;
  for (agg::AggFn fn : offered) {
    std::string_view code = agg_fn_texts(fn).code;
    ImGui::PushID(static_cast<int>(fn));
    // When there is no current function the comparison is false for each row, so none is marked.
    Response r = agg_switcher_row(dc, code, code, current == fn);
    ImGui::PopID();
    kit::show_tooltip_text(dc.kit, r, agg_fn_texts(fn).description);
    if (r.clicked) clicked = fn;
  }
  Rect popup = end_anchored_popup(dc);
  if (clicked) {
    choose_agg_picker_fn(tab, *open, *clicked);
  } else if (popup_dismissed(popup, anchor)) {
    tab.grid.agg_picker_slot.reset();
  }
}

// What a slot reports back: `copy` is set only when its value was clicked, and `header` carries
// both the click and the rectangle the picker uses as its anchor.
struct SlotOutcome {
  std::optional<std::string> copy;
  Response header;
};

SlotOutcome agg_slot(kit::DrawContext& dc, const Rect& row, float x, std::uint64_t index,
                     const AggSlot& s, std::uint8_t level, const std::string& text,
                     bool can_change) {
  ImDrawList* dl = ImGui::GetWindowDrawList();
  const Palette& p = dc.palette;
  SlotOutcome out;
  // "header" and "value" are the same names in each slot, so the slot's index scopes them. Both
  // scopes are popped after the switch, which is why its cases break instead of returning.
  ImGui::PushID("vl_agg_slot");
  ImGui::PushID(static_cast<int>(index));
  std::string_view header = agg_header_text(s.fn, level);
  float hw = text_width(dc, header, Family::Proportional, kAggHeaderSize);
  Rect hr = vcentered(x, hw, 16.0f, row);
  // Without a selection the header still senses hovering, so its tooltip can appear although it
  // cannot be clicked.
  Response h = kit::interact(dc.kit, panel_id("header"), hr,
                             can_change ? kit::Sense::Click : kit::Sense::Hover, can_change);
  kit::show_tooltip_text(dc.kit, h, agg_header_hover(s.fn, can_change));
  Rgba hc = can_change ? p[pal::kSecondaryText] : scaled(p[pal::kSecondaryText], 0.5f);
  if (h.hovered && can_change) {
    fill_rect(dl, hr, with_alpha(p[pal::kAccent], 41), 3.0f);
    hc = legible_color(p, pal::kAccent);
    kit::set_pointing_hand_cursor();
  }
  paint_text(dc, dl, hr, header, Family::Proportional, kAggHeaderSize, hc);
  out.header = h;
  x = hr.max.x + kAggHeaderGap;
  switch (s.value.kind) {
    case AggSlotValue::Kind::Missing:
      paint_text(dc, dl, {{x, row.min.y}, row.max}, kMissing, Family::Monospace, kAggValueSize,
                 p[pal::kText]);
      break;
    case AggSlotValue::Kind::Pending: {
      kit::SpinnerOptions o;
      o.size = 11.0f;
      o.color = p[pal::kAccent];
      kit::spinner_in(dc.kit, vcentered(x, kAggSpinnerWidth, 13.0f, row), o);
      break;
    }
    case AggSlotValue::Kind::Text: {
      // The area is measured from the text, so tint and click cover just the value and not the
      // rest of the slot.
      float vw = text_width(dc, text, Family::MonoBold, kAggValueSize);
      Rect vr = vcentered(x, vw, 16.0f, row);
      Response v = click_area(dc, panel_id("value"), vr);
      if (v.hovered) fill_rect(dl, vr, with_alpha(p[pal::kQuietIcon], 55), 3.0f);
      if (s.value.full_text) kit::show_tooltip_text(dc.kit, v, *s.value.full_text);
      paint_text(dc, dl, vr, text, Family::MonoBold, kAggValueSize, p[pal::kText]);
      // Taken from the slot's value and not from `text`, which is the form the layout chose for
      // display.
      if (v.clicked) out.copy = agg_slot_copy_text(s.value);
      break;
    }
  }
  ImGui::PopID();
  ImGui::PopID();
  return out;
}

}  // namespace

Response agg_switcher_row(kit::DrawContext& dc, std::string_view id_text, std::string_view label,
                          bool selected) {
  // The text of the row becomes part of its id: "sum" gives "vl_agg_switcher_rowsum". Callers that
  // may repeat a text add a scope of their own.
  std::string id = "vl_agg_switcher_row";
  id += id_text;
  kit::RowButtonSpec spec;
  kit::StyledText t;
  t.text = std::string(label);
  t.size = 11.0f;
  t.color = selected ? legible_color(dc.palette, pal::kAccent) : dc.palette[pal::kText];
  spec.left.push_back(std::move(t));
  spec.selected = selected;
  ImGui::PushID(id.data(), id.data() + id.size());
  Response r = kit::wide_button(dc.kit, spec);
  ImGui::PopID();
  return r;
}

void status_aggregates(kit::DrawContext& dc, const Rect& region, engine::TabDocument& tab,
                       const std::vector<std::vector<agg::AggFn>>& recent_agg_sets,
                       app::UiAction& slot) {
  ImDrawList* dl = ImGui::GetWindowDrawList();
  const Palette& p = dc.palette;
  const float g = 6.0f;
  bool has_sel = tab.grid.selection.has_value();
  AggResolution res = resolve_agg_group(tab);

  // The group button.
  float bw = agg_group_button_width(dc.measure);
  Rect button = vcentered(region.min.x, bw, 16.0f, region);
  Response b = kit::interact(dc.kit, panel_id("vl_agg_group_button", tab.tab_id), button,
                             has_sel ? kit::Sense::Click : kit::Sense::Hover, has_sel);
  kit::show_tooltip_text(dc.kit, b, agg_group_button_hover(has_sel));
  Rgba bc = scaled(p[pal::kQuietIcon], 0.5f);
  if (has_sel) {
    bc = p[pal::kQuietIcon];
    if (b.hovered || tab.grid.agg_switcher_open) {
      fill_rect(dl, button, with_alpha(p[pal::kAccent], 41), 4.0f);
      bc = legible_color(p, pal::kAccent);
    }
  }
  // The pointer reaches into `res`, and is null when nothing is selected or no choice was
  // resolved.
  std::string_view label = agg_group_button_label(has_sel && res.choice ? &*res.choice : nullptr);
  float lw = text_width(dc, label, Family::Proportional, 10.0f);
  std::string chevron = glyph_text(kit::kIconChevronDown);
  float cw = text_width(dc, chevron, Family::Lucide, 8.0f);
  // Centres label, a gap of 4 and chevron as one block: a button 60 wide with a label of 30 and a
  // chevron of 8 leaves 18, so the label starts 9 from the left.
  float lx = button.min.x + (bw - lw - 4.0f - cw) * 0.5f;
  paint_text(dc, dl, {{lx, button.min.y}, button.max}, label, Family::Proportional, 10.0f, bc);
  paint_text(dc, dl, {{lx + lw + 4.0f, button.min.y}, button.max}, chevron, Family::Lucide, 8.0f,
             bc);
  // Handled before the test below, so the switcher reacts in the frame of the click.
  if (b.clicked) agg_click_group_button(tab.grid);
  if (has_sel && tab.grid.agg_switcher_open) {
    group_switcher(dc, button, tab, res.choice, recent_agg_sets, slot);
  }

  float x = button.max.x + g;
  separator(dl, region, x, p);
  x += 1.0f + g;

  // A switcher choice (it raises the aggregate-choice flag) already shapes
  // this frame's slots.
  if (tab.grid.aggregates_changed) res = resolve_agg_group(tab);
  std::vector<AggSlot> slots = agg_slot_values(tab, res.fns, dc.now);
  auto profile = agg_selection_profile(tab);
  // In a narrow region x can already lie past the right end, so the width is held at 0 or more.
  AggFitInput in{std::max(region.max.x - x, 0.0f), g, tab.grid.agg_slot_offset};
  AggLayout lay = fit_agg_slots(slots, profile, in, dc.measure);
  // The offset the layout settled on is stored, so the next frame starts from it and not from the
  // one requested.
  tab.grid.agg_slot_offset = lay.offset;

  ImGui::PushClipRect(kit::to_im({x, region.min.y}), kit::to_im(region.max), true);
  Rect right_arrow{{region.max.x - kAggArrowWidth, region.min.y}, region.max};
  bool left_click = false, right_click = false;
  if (lay.scrolled) {
    Rect left{{x, region.min.y}, {x + kAggArrowWidth, region.max.y}};
    left_click = agg_group_chevron(dc, "left", left, kit::kIconChevronLeft, p[pal::kQuietIcon],
                                   lay.left_enabled)
                     .clicked;
    x = left.max.x + g;
  }
  std::vector<std::pair<std::uint64_t, Rect>> headers;
  // widths, levels and texts are indexed by the slot's own number i, not by its place in the
  // visible run. The second bound keeps i inside `slots`.
  for (std::size_t i = lay.first; i < lay.end && i < slots.size(); ++i) {
    SlotOutcome o = agg_slot(dc, region, x, i, slots[i], lay.levels[i], lay.texts[i], has_sel);
    headers.emplace_back(i, o.header.rect);
    if (o.header.clicked) agg_click_header(tab.grid, i);
    // The clipboard is written here and not in agg_slot, which only hands the text back.
    if (o.copy) dc.frame.set_clipboard_text(*o.copy);
    x += lay.widths[i] + g;
  }
  if (lay.scrolled) {
    right_click = agg_group_chevron(dc, "right", right_arrow, kit::kIconChevronRight,
                                    p[pal::kQuietIcon], lay.right_enabled)
                      .clicked;
  }
  // The clip ends before the function picker is begun.
  ImGui::PopClipRect();
  // Both arrows count from the offset just drawn and take effect in the next frame.
  if (left_click) tab.grid.agg_slot_offset = agg_offset_after_left(lay.offset);
  if (right_click) tab.grid.agg_slot_offset = agg_offset_after_right(lay.offset, slots.size());
  // A header clicked in the loop above can open its picker in this same frame, because the
  // rectangles are already gathered.
  if (has_sel) function_picker(dc, tab, headers);
}

}  // namespace velmora::ui
