/*
 * Turns theme values into what the kit and ImGui draw with. make_kit_style gathers the values for
 * a theme and density, and KitStyle derives text formats and the weak text colour from them on
 * request. apply_theme_to_imgui writes theme values into an ImGuiStyle, so that ImGui's own
 * widgets follow the theme as well; for frames and buttons it first blends the hover and active
 * fills over a base colour.
 */
#include "kit/theme.hpp"

#include <imgui.h>

#include "kit/imgui_util.hpp"

namespace velmora::kit {

namespace {

ui::Rgba blend_over(ui::Rgba top, ui::Rgba bottom) {
  // Premultiplied "over".
  auto ch = [&](std::uint8_t t, std::uint8_t b) {
    // Adding 127 rounds the division to the nearest value. A channel of 100 with alpha 128 over
    // 200 gives 100 + 100 = 200, and over an opaque bottom the alpha comes to 128 + 127 = 255. The
    // clamp matters just for a top channel larger than its alpha.
    int v = t + (b * (255 - top.a) + 127) / 255;
    return static_cast<std::uint8_t>(v > 255 ? 255 : v);
  };
  return {ch(top.r, bottom.r), ch(top.g, bottom.g), ch(top.b, bottom.b), ch(top.a, bottom.a)};
}

}  // namespace

ui::Rgba KitStyle::weak_text() const {
  return ui::scaled(values.text, weak_text_opacity);
}

// Background and vertical alignment keep TextFormat's defaults: no background, and bottom.
TextFormat KitStyle::format(const ui::TextStyle& style, ui::Rgba color) const {
  TextFormat f;
  f.family = family_of(style.family);
  f.size = style.size;
  f.color = color;
  return f;
}

// The values are looked up once, so changing theme or density on the result does not update them;
// build a new style instead.
KitStyle make_kit_style(ui::Theme theme, ui::Density density) {
  KitStyle s;
  s.theme = theme;
  s.density = density;
  s.values = ui::theme_style(theme, density);
  return s;
}

// Anything but monospace maps to proportional, so Family::Lucide never comes out of this.
Family family_of(ui::FontFamily f) {
  return f == ui::FontFamily::Monospace ? Family::Monospace : Family::Proportional;
}

// Sizes are assigned, not scaled, so applying the same theme again gives the same style. Style
// fields not set here keep the value they had.
void apply_theme_to_imgui(ImGuiStyle& style, const ui::ThemeStyle& t) {
  // Colours start from ImGui's defaults for the mode, then every slot the
  // kit relies on is set from the theme.
  if (t.dark_mode) {
    ImGui::StyleColorsDark(&style);
  } else {
    ImGui::StyleColorsLight(&style);
  }
  const ui::Rgba clear{0, 0, 0, 0};
  const ui::Rgba lit = t.hovered.bg_fill;
  // ImGui fills a hovered or pressed button with one colour in place of its resting one, so the
  // hover fill is flattened onto the window colour here. ButtonActive then stacks the active fill
  // on this result, as a pressed button is hovered too.
  const ui::Rgba on_window = blend_over(lit, t.window_fill);
  ImVec4* c = style.Colors;
  c[ImGuiCol_Text] = to_im_vec4(t.text);
  c[ImGuiCol_TextDisabled] = to_im_vec4(ui::scaled(t.text, 0.6f));
  c[ImGuiCol_WindowBg] = to_im_vec4(t.window_fill);
  // Child windows let the fill of the window behind them show through.
  c[ImGuiCol_ChildBg] = to_im_vec4(clear);
  c[ImGuiCol_PopupBg] = to_im_vec4(t.window_fill);
  c[ImGuiCol_Border] = to_im_vec4(t.window_stroke.color);
  c[ImGuiCol_BorderShadow] = to_im_vec4(clear);
  c[ImGuiCol_FrameBg] = to_im_vec4(t.extreme_bg);
  c[ImGuiCol_FrameBgHovered] = to_im_vec4(blend_over(lit, t.extreme_bg));
  c[ImGuiCol_FrameBgActive] = to_im_vec4(blend_over(t.active.bg_fill, t.extreme_bg));
  // One colour for all three states, so the title bar does not change with focus.
  c[ImGuiCol_TitleBg] = c[ImGuiCol_TitleBgActive] = c[ImGuiCol_TitleBgCollapsed] =
      to_im_vec4(t.panel_fill);
  c[ImGuiCol_MenuBarBg] = to_im_vec4(t.panel_fill);
  c[ImGuiCol_ScrollbarBg] = to_im_vec4(clear);
  c[ImGuiCol_ScrollbarGrab] = to_im_vec4(ui::scaled(t.text, 0.25f));
  c[ImGuiCol_ScrollbarGrabHovered] = to_im_vec4(ui::scaled(t.text, 0.4f));
  c[ImGuiCol_ScrollbarGrabActive] = to_im_vec4(t.accent_text);
  c[ImGuiCol_CheckMark] = to_im_vec4(t.inactive.fg_stroke.color);
  c[ImGuiCol_SliderGrab] = to_im_vec4(ui::scaled(t.text, 0.6f));
  c[ImGuiCol_SliderGrabActive] = to_im_vec4(t.accent_text);
  c[ImGuiCol_Button] = to_im_vec4(t.inactive.weak_bg_fill);
  c[ImGuiCol_ButtonHovered] = to_im_vec4(on_window);
  c[ImGuiCol_ButtonActive] = to_im_vec4(blend_over(t.active.bg_fill, on_window));
  c[ImGuiCol_Header] = to_im_vec4(t.selection_fill);
  c[ImGuiCol_HeaderHovered] = to_im_vec4(lit);
  c[ImGuiCol_HeaderActive] = to_im_vec4(t.active.bg_fill);
  // The theme's separators and widget outlines are invisible.
  c[ImGuiCol_Separator] = c[ImGuiCol_SeparatorHovered] = c[ImGuiCol_SeparatorActive] =
      to_im_vec4(t.noninteractive.bg_stroke.color);
  c[ImGuiCol_ResizeGrip] = to_im_vec4(clear);
  c[ImGuiCol_ResizeGripHovered] = to_im_vec4(lit);
  c[ImGuiCol_ResizeGripActive] = to_im_vec4(t.accent_text);
  c[ImGuiCol_Tab] = to_im_vec4(t.panel_fill);
  c[ImGuiCol_TabHovered] = to_im_vec4(lit);
  c[ImGuiCol_TabActive] = c[ImGuiCol_TabUnfocusedActive] = to_im_vec4(t.window_fill);
  c[ImGuiCol_TabUnfocused] = to_im_vec4(t.panel_fill);
  c[ImGuiCol_TableHeaderBg] = to_im_vec4(t.faint_bg);
  c[ImGuiCol_TableBorderStrong] = c[ImGuiCol_TableBorderLight] = to_im_vec4(t.window_stroke.color);
  // Plain rows stay clear and just the alternate ones are tinted, which gives the stripes.
  c[ImGuiCol_TableRowBg] = to_im_vec4(clear);
  c[ImGuiCol_TableRowBgAlt] = to_im_vec4(t.faint_bg);
  c[ImGuiCol_TextSelectedBg] = to_im_vec4(t.selection_fill);
  c[ImGuiCol_DragDropTarget] = to_im_vec4(t.accent_text);
  c[ImGuiCol_NavHighlight] = to_im_vec4(t.accent_text);
  c[ImGuiCol_ModalWindowDimBg] = ImVec4(0, 0, 0, t.dark_mode ? 0.45f : 0.25f);

  style.WindowRounding = t.window_corner_radius;
  style.PopupRounding = t.menu_corner_radius;
  style.ChildRounding = 0;
  style.FrameRounding = t.inactive.corner_radius;
  style.GrabRounding = t.inactive.corner_radius;
  style.TabRounding = t.inactive.corner_radius;
  // Half the width rounds the ends fully: a bar 8 wide gets a radius of 4.
  style.ScrollbarRounding = t.scroll_bar_width * 0.5f;
  style.WindowBorderSize = t.window_stroke.width;
  style.PopupBorderSize = t.window_stroke.width;
  style.FrameBorderSize = t.inactive.bg_stroke.width;
  style.ItemSpacing = ImVec2(t.item_spacing.x, t.item_spacing.y);
  style.FramePadding = ImVec2(t.button_padding.x, t.button_padding.y);
  style.ScrollbarSize = t.scroll_bar_width;
  style.AntiAliasedLines = true;
  style.AntiAliasedFill = true;
}

}  // namespace velmora::kit
