// The heat-map options panel: scope line, colour swatches, the custom
// three-stop scale with its recent scales, the scale mode and the range
// override. Every choice is written into the scope columns at once.

#include <algorithm>
#include <array>
#include <cstring>

#include <imgui.h>

#include "app_model/tabs.hpp"
#include "kit/imgui_util.hpp"
#include "kit/shared_widgets.hpp"
#include "kit/text_paint.hpp"
#include "kit/tooltip.hpp"
#include "toolbar/choice_row.hpp"
#include "toolbar/toolbar_row.hpp"
#include "toolbar/toolbar_views.hpp"
#include "toolbar_logic/heatmap.hpp"

namespace velmora::ui {

namespace {

constexpr float kSwatch = 22.0f;

Rgba to_rgba(view::Rgb c) {
  return Rgba{c.r, c.g, c.b, 255};
}
// The order here is the order on screen. Custom is left out because palette_row draws it
// separately, after the divider.
constexpr view::HeatColor kNamedColors[] = {view::HeatColor::Accent, view::HeatColor::Green,
                                            view::HeatColor::Orange, view::HeatColor::Red,
                                            view::HeatColor::Purple, view::HeatColor::Viridis};

// Draws one clickable colour square, split into vertical bands when there are several colours, and
// returns its response so that the caller can act on the click.
kit::Response gradient_swatch(kit::DrawContext& dc, kit::WidgetId id,
                              const std::vector<Rgba>& colors, bool selected, Rgba outline,
                              Rgba frame) {
  const kit::Response r = kit::allocate(dc.kit, {kSwatch, kSwatch}, kit::Sense::Click, id);
  ImDrawList* dl = ImGui::GetWindowDrawList();
  const Rect& b = r.rect;
  const std::vector<Rgba> fills = swatch_segment_colors(colors);
  if (fills.size() == 1) {
    dl->AddRectFilled(kit::to_im(b.min), kit::to_im(b.max), kit::to_im_color(fills[0]), 6.0f);
  } else if (!fills.empty()) {
    const float w = b.width() / static_cast<float>(fills.size());
    for (std::size_t i = 0; i < fills.size(); ++i) {
      const float x = b.min.x + static_cast<float>(i) * w;
      // Each band runs 1 further to hide the seam with the next, and the clamp keeps the last one
      // inside the square. With four bands in 22, w is 5.5: the second spans 5.5 to 12, and the
      // last stops at 22 instead of 23.
      dl->AddRectFilled(ImVec2(x, b.min.y), ImVec2(std::min(x + w + 1, b.max.x), b.max.y),
                        kit::to_im_color(fills[i]));
    }
  }
  if (selected)
    dl->AddRect(kit::to_im(b.min), kit::to_im(b.max), kit::to_im_color(outline), 6.0f, 0, 2.0f);
  // The frame is inset by 2, which leaves room for the selection outline around it.
  const Rect inner = b.expand(-2.0f);
  dl->AddRect(kit::to_im(inner.min), kit::to_im(inner.max), kit::to_im_color(frame), 6.0f, 0, 1.0f);
  if (r.hovered) kit::set_pointing_hand_cursor();
  return r;
}

// A box with fill colour 8 and a 1-point stroke in colour 7 around `body`.
template <class Body>
void framed_box(kit::DrawContext& dc, float radius, float margin, float width, Body&& body) {
  ImDrawList* dl = ImGui::GetWindowDrawList();
  const ImVec2 start = ImGui::GetCursorScreenPos();
  // The height of the box is known only once the body has been laid out. The body therefore goes
  // into the upper channel first, and the fill and border are added to the lower one afterwards.
  dl->ChannelsSplit(2);
  dl->ChannelsSetCurrent(1);
  ImGui::SetCursorScreenPos(ImVec2(start.x + margin, start.y + margin));
  ImGui::BeginGroup();
  // The body receives the width left between the margins, at least 1: a width of 200 with margin 9
  // leaves 182.
  body(std::max(width - 2 * margin, 1.0f));
  ImGui::EndGroup();
  // After EndGroup the last item is the group itself, so this is the bottom of the whole body.
  const ImVec2 end(start.x + width, ImGui::GetItemRectMax().y + margin);
  dl->ChannelsSetCurrent(0);
  dl->AddRectFilled(start, end, kit::to_im_color(dc.palette[pal::kExtremeBg]), radius);
  dl->AddRect(start, end, kit::to_im_color(dc.palette[pal::kBorder]), radius, 0, 1.0f);
  dl->ChannelsMerge();
  // The cursor goes back to the start so that the dummy item can claim the full box, margins
  // included; what follows is then laid out below the border.
  ImGui::SetCursorScreenPos(start);
  ImGui::Dummy(ImVec2(width, end.y - start.y));
}

void same_line(float gap) {
  ImGui::SameLine(0.0f, gap);
}

// Draws the named colours, a divider and the custom swatch in one line. The clicks are handed to
// the heat-map logic together with the panel state.
void palette_row(kit::DrawContext& dc, engine::TabDocument* tab, HeatPanelState& s) {
  const Rgba outline = dc.palette[pal::kText];
  const Rgba frame = dc.palette[pal::kBorder];
  bool first = true;
  for (view::HeatColor c : kNamedColors) {
    if (!first) same_line(7.0f);
    first = false;
    // The enum value is part of the id, which keeps the swatches in the loop apart.
    const kit::Response r =
        gradient_swatch(dc, toolbar_id("vl_heat_swatch", static_cast<std::uint64_t>(c)),
                        heat_swatch_colors(c, dc.palette, s), s.scale_color == c, outline, frame);
    kit::show_tooltip_text(dc.kit, r, heat_color_name(c));
    if (r.clicked) heatmap_pick_color(tab, s, c);
  }
  same_line(7.0f);
  // The divider is painted straight into the draw list, which does not move the layout, so the
  // dummy item after it takes up its space. The line covers 2 to 20 of the swatch height of 22.
  const ImVec2 p = ImGui::GetCursorScreenPos();
  ImGui::GetWindowDrawList()->AddRectFilled(ImVec2(p.x, p.y + 2), ImVec2(p.x + 1, p.y + 20),
                                            kit::to_im_color(frame));
  ImGui::Dummy(ImVec2(1, kSwatch));
  same_line(7.0f);
  const bool custom = s.scale_color == view::HeatColor::Custom;
  const kit::Response r =
      gradient_swatch(dc, toolbar_id("vl_heat_swatch_custom"),
                      heat_swatch_colors(view::HeatColor::Custom, dc.palette, s),
                      custom || s.custom_open, outline, frame);
  // The plus sign shows while the custom scale is neither in use nor open for editing, the same
  // two conditions that outline the swatch.
  if (!custom && !s.custom_open) {
    kit::TextFormat f;
    f.size = 15.0f;
    f.color = Rgba{255, 255, 255, 255};
    auto g = dc.kit.layout(kit::LayoutJob::simple("+", f));
    kit::paint_galley(dc.kit, ImGui::GetWindowDrawList(),
                      {r.rect.center().x - g->width / 2, r.rect.center().y - g->height / 2}, *g);
  }
  kit::show_tooltip_text(dc.kit, r, "Custom min / mid / max");
  if (r.clicked) heatmap_toggle_custom(s);
}

void colour_stop(kit::DrawContext& dc, const char* id, std::string_view label, view::Rgb& rgb) {
  // Grouping the label with its colour button makes them one item, so same_line can set the next
  // stop beside both.
  ImGui::BeginGroup();
  ImGui::PushStyleVar(ImGuiStyleVar_ItemSpacing, ImVec2(ImGui::GetStyle().ItemSpacing.x, 4));
  toolbar_label(dc, label, 9.0f, dc.palette[pal::kQuietIcon]);
  float c[3] = {rgb.r / 255.0f, rgb.g / 255.0f, rgb.b / 255.0f};
  if (ImGui::ColorEdit3(id, c, ImGuiColorEditFlags_NoInputs | ImGuiColorEditFlags_NoLabel)) {
    auto byte = [](float v) {
      // Adding 0.5 rounds to the nearest byte instead of cutting down: 0.5 becomes 127.5 + 0.5 =
      // 128. The clamp keeps the result within 0 to 255.
      return static_cast<std::uint8_t>(std::clamp(v, 0.0f, 1.0f) * 255.0f + 0.5f);
    };
    rgb = {byte(c[0]), byte(c[1]), byte(c[2])};
  }
  ImGui::PopStyleVar();
  ImGui::EndGroup();
}

void custom_block(kit::DrawContext& dc, engine::TabDocument* tab, HeatPanelState& s, float width) {
  toolbar_space(9.0f);
  framed_box(dc, 7.0f, 9.0f, width, [&](float inner) {
    // The pickers change just the stops held in s; the button below is what hands them to
    // heatmap_apply_custom_scale.
    colour_stop(dc, "##vl_heat_min", "MIN", s.custom_min);
    same_line(8.0f);
    colour_stop(dc, "##vl_heat_mid", "MID", s.custom_mid);
    same_line(8.0f);
    colour_stop(dc, "##vl_heat_max", "MAX", s.custom_max);
    // ImGui adds its item spacing by itself, so it is taken off the wanted gap: with a spacing of
    // 4 this asks for 5.
    toolbar_space(9.0f - ImGui::GetStyle().ItemSpacing.y);
    if (kit::accent_button(dc.kit, dc.palette, "Apply custom scale", true, {inner, 28.0f}, true,
                           false)
            .clicked)
      heatmap_apply_custom_scale(tab, s);
  });
}

void recent_row(kit::DrawContext& dc, engine::TabDocument* tab, HeatPanelState& s) {
  toolbar_space(9.0f);
  toolbar_label(dc, "Recent", 10.0f, dc.palette[pal::kQuietIcon]);
  toolbar_space(6.0f);
  // The pick is remembered and acted on after the loop, so that a change to recent_scales cannot
  // upset the reference and index in use inside it.
  std::optional<std::size_t> picked;
  for (std::size_t i = 0; i < s.recent_scales.size(); ++i) {
    if (i > 0) same_line(7.0f);
    const CustomScale& sc = s.recent_scales[i];
    const std::vector<Rgba> colors = {to_rgba(sc.low), to_rgba(sc.mid), to_rgba(sc.high)};
    // The outline colour is left blank because a recent swatch is not drawn as selected.
    if (gradient_swatch(dc, toolbar_id("vl_heat_recent", i), colors, false, Rgba{},
                        dc.palette[pal::kBorder])
            .clicked)
      picked = i;
  }
  if (picked) heatmap_use_recent_scale(tab, s, *picked);
}

bool range_field(kit::DrawContext& dc, const char* id, std::string_view label, std::string& text) {
  ImGui::BeginGroup();
  ImGui::PushStyleVar(ImGuiStyleVar_ItemSpacing, ImVec2(ImGui::GetStyle().ItemSpacing.x, 3));
  toolbar_label(dc, label, 9.0f, dc.palette[pal::kQuietIcon]);
  std::array<char, 64> buf{};
  // At most 63 characters are copied, which leaves a zero at the end of the cleared buffer. A
  // longer text is shown cut, but stays whole in text until the field is edited.
  const std::size_t n = std::min(text.size(), buf.size() - 1);
  std::memcpy(buf.data(), text.data(), n);
  ImGui::SetNextItemWidth(56.0f);
  const bool changed = ImGui::InputTextWithHint(id, "auto", buf.data(), buf.size());
  if (changed) text = buf.data();
  ImGui::PopStyleVar();
  ImGui::EndGroup();
  return changed;
}

}  // namespace

void heatmap_options_panel(kit::DrawContext& dc, float width, app::AppState& app) {
  engine::TabDocument* tab = app.tabs.empty() ? nullptr : app::active_tab(app);
  // Returning here is fine for ImGui's stacks, as the item width is pushed further down and popped
  // at the end.
  if (!tab) return;
  HeatPanelState& s = app.heat_panel;
  ImGui::PushItemWidth(width);
  const Rgba grey = dc.palette[pal::kQuietIcon];
  // The scope line uses the same cache and the same key as the toolbar's heat control, so both
  // describe the same columns.
  toolbar_label(dc, heatmap_scope_line(*tab, app.heat_scope_cache.get(tab, s.heat_edits)), 10.0f,
                toolbar_accent(dc.palette), kit::Family::MonoBold);
  toolbar_space(8.0f);
  toolbar_label(dc, "Scale color", 10.0f, grey);
  toolbar_space(6.0f);
  palette_row(dc, tab, s);
  if (s.custom_open) custom_block(dc, tab, s, width);
  if (!s.recent_scales.empty()) recent_row(dc, tab, s);

  toolbar_space(9.0f);
  toolbar_label(dc, "Scale mode", 10.0f, grey);
  toolbar_space(6.0f);
  // The numbers stand for HeatMode values: the current mode is cast to one to mark its button, and
  // the picked one is cast back. They must stay in step with the enum.
  const std::vector<ChoiceButton> modes = {{"Linear", 0}, {"Log", 1}, {"Diverging", 2}};
  ChoiceRowStyle style;
  style.bold = true;
  if (auto m = choice_row(dc, "vl_heat_mode", modes, static_cast<std::uint64_t>(s.scale_mode),
                          false, style))
    heatmap_pick_mode(tab, s, static_cast<view::HeatMode>(*m));

  toolbar_space(9.0f);
  toolbar_label(dc, "Range override", 10.0f, grey);
  toolbar_space(4.0f);
  bool changed = range_field(dc, "##vl_heat_range_min", "Min", s.min_text);
  same_line(6.0f);
  // range_field stands to the left of the || on purpose. The other way round, a change in an
  // earlier field would skip the call, and this field would not be drawn in that frame.
  changed = range_field(dc, "##vl_heat_range_mid", "Mid", s.mid_text) || changed;
  same_line(6.0f);
  changed = range_field(dc, "##vl_heat_range_max", "Max", s.max_text) || changed;
  // Applied once after all three fields have been read, so the logic sees their texts together.
  if (changed) heatmap_apply_to_selection(tab, s, false);
  if (s.scale_mode != view::HeatMode::Diverging)
    toolbar_label(dc, "Mid applies to Diverging only", 9.0f, grey, kit::Family::MonoItalic);
  ImGui::PopItemWidth();
}

}  // namespace velmora::ui
