/*
 * Draws the right end of the status bar and turns clicks there into actions or changed zoom
 * values. status_right_part takes its rectangles from a right-to-left row, so the item asked for
 * first sits furthest right: the notice, then the file's details, then the zoom group.
 * status_right_natural_width adds up the same items, so an item added, dropped or resized in one
 * has to change in the other too. Clicks on the notice end up in the caller's action slot, while
 * the zoom controls write through the pointers in StatusRightInputs.
 */
#include "panels/status_right_view.hpp"

#include <algorithm>
#include <cfloat>
#include <cmath>

#include <imgui.h>

#include "kit/imgui_util.hpp"
#include "kit/rows.hpp"
#include "kit/shared_widgets.hpp"
#include "kit/tooltip.hpp"
#include "kit/utf8.hpp"
#include "panel_logic/rules_bar.hpp"
#include "panel_logic/status_texts.hpp"
#include "runner/frame.hpp"

namespace velmora::ui {

namespace {

constexpr float kSpacing = 5.0f;
constexpr float kItemHeight = 20.0f;
constexpr char32_t kCloseGlyph = 0xE1B2;
constexpr char32_t kChevronGlyph = 0xE06D;

// Measuring and drawing both ask here, so they agree on whether a notice takes room. A null
// `dismissed` counts as nothing dismissed; kNone gives the conditional two lvalues of one type, so
// the dismissed text is not copied.
std::optional<UpdateNotice> visible_notice(const StatusRightInputs& in) {
  static const std::optional<std::string> kNone;
  return shown_update_notice(in.notice, in.dismissed ? *in.dismissed : kNone);
}

struct FileTexts {
  std::string format, encoding, delimiter;
};

FileTexts file_texts(const engine::TabDocument& tab) {
  return {file_format_label(tab.path), encoding_label(tab.encoding),
          delimiter_label(tab.delimiter)};
}

// Measuring and painting share these sizes; changing one side alone would make text miss its
// rectangle.
constexpr float kFieldTextSize = 11.5f;
constexpr float kFieldChevronSize = 9.0f;

float chip_width(kit::DrawContext& dc, std::string_view text) {
  return text_width(dc, text, Family::Monospace, kFieldTextSize);
}

// The extra 4 points are padding inside the chevron's own rectangle, so they belong to its hover
// area.
float field_chevron_width(kit::DrawContext& dc) {
  std::string glyph;
  kit::append_utf8(glyph, kChevronGlyph);
  return text_width(dc, glyph, Family::Lucide, kFieldChevronSize) + 4.0f;
}

// An empty caption takes no room, not even the 5-point gap, and status_file_field reads the 0 as
// nothing to paint.
float field_caption_width(kit::DrawContext& dc, std::string_view caption) {
  return caption.empty() ? 0.0f : text_width(dc, caption, Family::Monospace, kFieldTextSize) + 5.0f;
}

void paint_chip(kit::DrawContext& dc, const Rect& r, std::string_view text, Rgba color) {
  paint_text(dc, ImGui::GetWindowDrawList(), r, text, Family::Monospace, kFieldTextSize, color,
             0.5f);
}

// A caption, a value and a drop-down chevron in one 20-point field, placed
// at the row's right end, after another item (the spacing before it is
// taken from the room). The value is shortened with "…" to the room left;
// the field only shows information, so clicks change nothing.
void status_file_field(kit::DrawContext& dc, kit::RtlRow& rtl, std::string_view caption,
                       std::string_view value) {
  ImDrawList* dl = ImGui::GetWindowDrawList();
  const Palette& p = dc.palette;
  const float cw = field_chevron_width(dc), kw = field_caption_width(dc, caption);
  // With 100 points remaining, a 35-point caption and a 13-point chevron, the value gets 100 - 5 -
  // 35 - 13 = 47. The max keeps a crowded row from asking for a negative width.
  const std::string shown =
      kit::ellipsize_to_width(dc.kit, value, Family::Monospace, kFieldTextSize,
                              std::max(rtl.remaining() - kSpacing - kw - cw, 0.0f));
  const float vw = text_width(dc, shown, Family::Monospace, kFieldTextSize);
  // Takes the width of the shortened text, not of the room offered, so a short value leaves the
  // rest of the row to the items further left.
  const Rect r = rtl.next({kw + vw + cw, kItemHeight});
  if (kw > 0)
    paint_text(dc, dl, {r.min, {r.min.x + kw, r.max.y}}, caption, Family::Monospace, kFieldTextSize,
               p[pal::kQuietIcon]);
  // The caption tells the ids of the fields apart; two fields with the same caption would share
  // them.
  const std::string key(caption);
  const Rect v{{r.min.x + kw, r.min.y}, {r.min.x + kw + vw, r.max.y}};
  if (kit::interact(dc.kit, panel_id("vl_file_field_value" + key), v, kit::Sense::Hover).hovered)
    fill_rect(dl, v, with_alpha(p[pal::kQuietIcon], 55), 4.0f);
  paint_text(dc, dl, v, shown, Family::Monospace, kFieldTextSize, p[pal::kText]);
  const Rect c{{v.max.x, r.min.y}, r.max};
  const bool lit =
      kit::interact(dc.kit, panel_id("vl_file_field_chevron" + key), c, kit::Sense::Hover).hovered;
  if (lit) fill_rect(dl, c, with_alpha(p[pal::kAccent], 41), 4.0f);
  paint_glyph(dc, dl, c, kChevronGlyph, kFieldChevronSize,
              lit ? legible_color(p, pal::kAccent) : p[pal::kQuietIcon]);
}

// Has to add up the same three parts as status_file_field, here for the value before any
// shortening.
float status_field_width(kit::DrawContext& dc, std::string_view caption, std::string_view value) {
  return text_width(dc, value, Family::Monospace, kFieldTextSize) +
         field_caption_width(dc, caption) + field_chevron_width(dc);
}

void update_notice_bar(kit::DrawContext& dc, const Rect& bar, const UpdateNotice& n,
                       app::UiAction& slot) {
  ImDrawList* dl = ImGui::GetWindowDrawList();
  const Palette& p = dc.palette;
  // An error wins when both flags are set, here and for the text color below.
  if (n.error || n.success) {
    Rgba base = n.error ? p[pal::kRed] : p[pal::kOrange];
    fill_rect(dl, bar, scaled(base, 0.1f), 5.0f);
    stroke_rect(dl, bar, scaled(base, 0.55f), 5.0f);
  } else {
    stroke_rect(dl, bar, p[pal::kBorder], 5.0f);
  }
  Rgba tc = n.error     ? legible_color(p, pal::kRed)
            : n.success ? legible_color(p, pal::kOrange)
                        : p[pal::kText];
  float tw = text_width(dc, n.text, Family::Monospace, kNoticeTextSize);
  // The label covers the text alone, and the close area starts exactly where it ends, so the two
  // do not compete for a click.
  Rect label{{bar.min.x + 8.0f, bar.min.y}, {bar.min.x + 8.0f + tw, bar.max.y}};
  // A notice that cannot be clicked still senses the hover, which its tooltip needs.
  Response lr = kit::interact(dc.kit, panel_id("vl_update_bar", 1), label,
                              n.clickable ? kit::Sense::Click : kit::Sense::Hover);
  if (n.clickable && lr.hovered) {
    fill_rect(dl, label, with_alpha(p[pal::kAccent], 55), 4.0f);
    kit::set_pointing_hand_cursor();
  }
  if (n.detail) kit::show_tooltip_text(dc.kit, lr, *n.detail);
  if (n.clickable && lr.clicked) slot = app::ui_action::RestartToUpdate{};
  paint_text(dc, dl, label, n.text, Family::Monospace, kNoticeTextSize, tc);
  if (n.dismissable) {
    Rect close{{label.max.x, bar.min.y}, {label.max.x + 16.0f, bar.max.y}};
    Response cr = click_area(dc, panel_id("vl_update_bar", 2), close, kDismissHover);
    if (cr.hovered) fill_rect(dl, close, with_alpha(p[pal::kQuietIcon], 55), 4.0f);
    paint_glyph(dc, dl, close, kCloseGlyph, 9.0f, p[pal::kQuietIcon]);
    // A middle-button release anywhere on the bar dismisses too, label included. It is read from
    // the mouse directly, not through a widget, so the window check is needed to ignore a release
    // over another window lying on top.
    bool middle = ImGui::IsMouseReleased(ImGuiMouseButton_Middle) && ImGui::IsWindowHovered() &&
                  bar.contains(kit::from_im(ImGui::GetIO().MousePos));
    // Stored after the label's click, so a dismissal in the same frame replaces the restart. The
    // action carries the text on display, the form in which StatusRightInputs holds a dismissed
    // notice.
    if (cr.clicked || middle) slot = app::ui_action::DismissUpdateNotice{n.text};
  }
}

Response zoom_step_button(kit::DrawContext& dc, const Rect& r, std::string_view text, WidgetId id,
                          std::string_view hover) {
  ImDrawList* dl = ImGui::GetWindowDrawList();
  Response b = click_area(dc, id, r, hover);
  fill_rect(dl, r,
            b.hovered ? with_alpha(dc.palette[pal::kQuietIcon], 55) : dc.palette[pal::kWindowFill],
            3.0f);
  paint_text(dc, dl, r, text, Family::Monospace, 11.0f, dc.palette[pal::kText], 0.5f);
  return b;
}

// One row: the label on the left, "−", the percentage and "+" on the right.
bool zoom_option_row(kit::DrawContext& dc, const ZoomRow& row, float& value) {
  ImDrawList* dl = ImGui::GetWindowDrawList();
  float h = ImGui::GetFrameHeight();
  // Space only: an item that took the hover here would keep the step
  // buttons drawn over it from seeing the pointer.
  const Rect r = Rect::from_size(kit::from_im(ImGui::GetCursorScreenPos()), {kZoomPopupWidth, h});
  ImGui::Dummy(ImVec2(kZoomPopupWidth, h));
  paint_text(dc, dl, r, row.label, Family::Proportional, 12.5f, dc.palette[pal::kSecondaryText]);
  kit::RtlRow rtl(r, 2.0f);
  // Formatted once, before the buttons run: the middle button's width and text match even if plus
  // has just changed the value. The new percentage shows in the next frame.
  std::string pct = zoom_percent_text(value);
  // Each call takes the next place to the left, so the calls must keep the order plus, percentage,
  // minus.
  auto step_rect = [&](std::string_view text) {
    Rect s = rtl.next({zoom_step_button_width(text, dc.measure), kZoomStepHeight});
    return s;
  };
  // Prefixes the button ids; without it the buttons of both rows would share theirs.
  std::string row_id(row.id);
  bool changed = false;
  Rect plus = step_rect(kZoomPlusText);
  if (zoom_step_button(dc, plus, kZoomPlusText, panel_id(row_id + "plus"), {}).clicked) {
    value = apply_zoom_step(ZoomStep::Plus, value, row.min, row.max);
    changed = true;
  }
  Rect mid = step_rect(pct);
  if (zoom_step_button(dc, mid, pct, panel_id(row_id + "pct"), kZoomResetHover).clicked) {
    value = apply_zoom_step(ZoomStep::Reset, value, row.min, row.max);
    changed = true;
  }
  Rect minus = step_rect(kZoomMinusText);
  if (zoom_step_button(dc, minus, kZoomMinusText, panel_id(row_id + "minus"), {}).clicked) {
    value = apply_zoom_step(ZoomStep::Minus, value, row.min, row.max);
    changed = true;
  }
  // The step row leaves the cursor on its leftmost button: the next row
  // starts below this one, not beside it.
  ImGui::SetCursorScreenPos(kit::to_im(Vec2{r.min.x, r.max.y + ImGui::GetStyle().ItemSpacing.y}));
  return changed;
}

}  // namespace

// Only the ready and just-updated kinds carry a version. None, like a value outside the
// enumeration, gives the default notice kind. The switch has no default label, so compilers that
// check enumerations can report a kind added later.
UpdateNoticeKind update_notice_kind_of(const app::UpdateIndicator& indicator) {
  using In = app::UpdateIndicator::Kind;
  using Out = UpdateNoticeKind::Kind;
  switch (indicator.kind) {
    case In::Ready:
      return {Out::Ready, indicator.version};
    case In::JustUpdated:
      return {Out::JustUpdated, indicator.version};
    case In::Failed:
      return {Out::Failed, {}};
    case In::Checking:
      return {Out::Checking, {}};
    case In::UpToDate:
      return {Out::UpToDate, {}};
    case In::Downloading:
      return {Out::Downloading, {}};
    case In::None:
      break;
  }
  return {};
}

// The first row's result is dropped because the table scale is already written through its
// reference. The interface scale is reported since the caller must also hand it to the runner.
bool zoom_options_rows(kit::DrawContext& dc, float& table_text_scale, float& interface_scale) {
  zoom_option_row(dc, kZoomRows[0], table_text_scale);
  return zoom_option_row(dc, kZoomRows[1], interface_scale);
}

// Counts every item, separators included, because the row puts spacing between all of them. A null
// table scale is measured as 100%.
float status_right_natural_width(kit::DrawContext& dc, const StatusRightInputs& in) {
  float w = 0;
  int items = 0;
  auto add = [&](float x) {
    w += x;
    ++items;
  };
  if (auto n = visible_notice(in)) {
    add(update_notice_width(*n, dc.measure));
    add(kStatusSeparatorSize.x);
  }
  if (in.tab) {
    FileTexts f = file_texts(*in.tab);
    add(chip_width(dc, f.format));
    add(kStatusSeparatorSize.x);
    add(status_field_width(dc, {}, f.encoding));
    add(kStatusSeparatorSize.x);
    add(status_field_width(dc, "delim", f.delimiter));
    add(kStatusSeparatorSize.x);
  } else {
    add(chip_width(dc, "\u2014"));
    add(kStatusSeparatorSize.x);
  }
  add(zoom_group_widths(in.table_text_scale ? *in.table_text_scale : 1.0f, dc.measure).total());
  // One gap fewer than items: a tab without a notice gives 7 items and 6 gaps, 30 points; with a
  // notice it is 9 items and 40 points.
  return w + kSpacing * static_cast<float>(items > 0 ? items - 1 : 0);
}

// The table scale and the popup flag must not be null here, nor the interface scale while the
// popup is open. With an empty rectangle nothing is drawn, the popup included, and its flag keeps
// its value.
void status_right_part(kit::DrawContext& dc, const Rect& rect, const StatusRightInputs& in,
                       app::UiAction& slot) {
  if (!rect.is_positive()) return;
  const Palette& p = dc.palette;
  // Everything of the right part, the zoom control included, is clipped at
  // its rectangle's left edge: in a narrow window it never paints over the
  // aggregates. Rightwards only the bar clips: at a fractional scale the
  // last chip's glyphs, snapped to pixels, may end a pixel past the
  // rectangle, which would cut them.
  ImGui::PushClipRect(kit::to_im(rect.min), ImVec2(FLT_MAX, rect.max.y), true);
  kit::RtlRow rtl(rect, kSpacing);
  auto separator = [&] {
    paint_status_separator(ImGui::GetWindowDrawList(), rtl.next(kStatusSeparatorSize), p);
  };

  if (auto n = visible_notice(in)) {
    Rect bar = rtl.next({update_notice_width(*n, dc.measure), kItemHeight});
    update_notice_bar(dc, bar, *n, slot);
    separator();
  }
  if (in.tab) {
    FileTexts f = file_texts(*in.tab);
    paint_chip(dc, rtl.next({chip_width(dc, f.format), kItemHeight}), f.format,
               legible_color(p, pal::kGreen));
    separator();
    status_file_field(dc, rtl, {}, f.encoding);
    separator();
    status_file_field(dc, rtl, "delim", f.delimiter);
    separator();
  } else {
    paint_chip(dc, rtl.next({chip_width(dc, "\u2014"), kItemHeight}), "\u2014", p[pal::kQuietIcon]);
    separator();
  }

  // The zoom control.
  float& scale = *in.table_text_scale;
  bool& open = *in.zoom_popup_open;
  ZoomGroupWidths zw = zoom_group_widths(scale, dc.measure);
  Rect group = rtl.next({zw.total(), kItemHeight});
  ImDrawList* dl = ImGui::GetWindowDrawList();
  Rect pct{group.min, {group.min.x + zw.percent, group.max.y}};
  Rect chev{{pct.max.x, group.min.y}, group.max};
  Response pr = click_area(dc, panel_id("vl_zoom_percent"), pct, kZoomPercentHover);
  if (pr.hovered) fill_rect(dl, pct, with_alpha(p[pal::kQuietIcon], 55), 4.0f);
  paint_text(dc, dl, pct, zoom_percent_text(scale), Family::Monospace, 11.5f, p[pal::kText], 0.5f);
  // Comes after the painting, so 100% appears in the next frame, when the group is measured anew.
  if (pr.clicked) scale = 1.0f;
  Response cr = click_area(dc, panel_id("vl_zoom_chevron"), chev, kZoomChevronHover);
  bool lit = cr.hovered || open;
  if (lit) fill_rect(dl, chev, with_alpha(p[pal::kAccent], 41), 4.0f);
  paint_glyph(dc, dl, chev, kChevronGlyph, 9.0f,
              lit ? legible_color(p, pal::kAccent) : p[pal::kQuietIcon]);
  if (cr.clicked) open = !open;
  // Popped before the early return, so that the push above is matched on both paths.
  ImGui::PopClipRect();
  if (!open) return;

  const ImGuiViewport* vp = ImGui::GetMainViewport();
  // Opens towards the larger side, downwards on a tie. In a work area from 0 to 1000 with the
  // group at 975 to 995, below is 5 and above 975, so the popup goes up, anchored at 970.
  float below = vp->WorkPos.y + vp->WorkSize.y - group.max.y;
  float above = group.min.y - vp->WorkPos.y;
  bool up = below < above;
  Vec2 pos{std::max(group.max.x - kZoomPopupWidth, 8.0f),
           up ? group.min.y - 5.0f : group.max.y + 5.0f};
  begin_anchored_popup(dc, panel_id("vl_zoom_popup"), pos, up, kZoomPopupWidth);
  // Edited as a copy and stored only on a change, together with the call to the runner; the table
  // scale is edited in place.
  float ui_scale = *in.interface_scale;
  bool ui_changed = zoom_options_rows(dc, scale, ui_scale);
  Rect popup = end_anchored_popup(dc);
  if (ui_changed) {
    *in.interface_scale = ui_scale;
    dc.frame.set_interface_scale(ui_scale);
    // Asks for another frame, so the new scale shows without waiting for further input.
    dc.kit.request_repaint();
  }
  // A chevron click that gets this far has just opened the popup, and must not also count as a
  // click outside it.
  if (!cr.clicked && popup_dismissed(popup, group)) open = false;
}

}  // namespace velmora::ui
