// Icon labels, the accent button and the count badge.

#include <algorithm>
#include <string>

#include <imgui.h>

#include "kit/icons.hpp"
#include "kit/imgui_util.hpp"
#include "kit/shared_widgets.hpp"
#include "kit/text_paint.hpp"
#include "kit/utf8.hpp"

namespace velmora::kit {

// A colour set on the text wins over the caller's default, and centring vertically lines up pieces
// of different sizes that share a row.
TextFormat StyledText::format(ui::Rgba default_color) const {
  TextFormat f;
  f.family = family;
  f.size = size;
  f.color = color ? *color : default_color;
  f.background = background;
  f.valign = VAlign::Center;
  return f;
}

StyledText icon_text(char32_t codepoint, float size) {
  StyledText t;
  append_utf8(t.text, codepoint);
  t.family = Family::Lucide;
  t.size = size;
  return t;
}

LayoutJob icon_label_job(char32_t icon, std::string_view label, std::string_view badge,
                         ui::Rgba text_color, ui::Rgba badge_color, bool chevron) {
  LayoutJob job;  // unbounded width and rows, "…" as overflow mark
  auto fmt = [](Family family, float size, ui::Rgba color) {
    TextFormat f;
    f.family = family;
    f.size = size;
    f.color = color;
    f.valign = VAlign::Center;
    return f;
  };
  std::string glyph;
  append_utf8(glyph, icon);
  job.append(glyph, 0.0f, fmt(Family::Lucide, 15.0f, text_color));
  job.append(label, 6.0f, fmt(Family::Proportional, 12.5f, text_color));
  // The badge gets no leading gap, unlike the label (6) and the chevron (5), so any space before
  // it has to be part of the badge string.
  if (!badge.empty()) job.append(badge, 0.0f, fmt(Family::MonoBold, 11.0f, badge_color));
  if (chevron) {
    std::string c;
    append_utf8(c, kIconChevronDown);
    job.append(c, 5.0f, fmt(Family::Lucide, 10.0f, text_color));
  }
  return job;
}

std::shared_ptr<const Galley> icon_row_layout(Kit& kit, std::string_view label,
                                              std::string_view badge, ui::Rgba text_color,
                                              ui::Rgba badge_color) {
  return kit.layout(icon_label_job(kIconColumns, label, badge, text_color, badge_color, false));
}

namespace {

// Shared by measuring and drawing, so both see the same font choice: fixed 12-point proportional
// text when small, the theme's button style otherwise.
std::shared_ptr<const Galley> accent_galley(Kit& kit, std::string_view label, bool small_text,
                                            ui::Rgba text) {
  const KitStyle& st = kit.style();
  TextFormat f = small_text ? TextFormat{Family::Proportional, 12.0f, text}
                            : st.format(st.values.button, text);
  return kit.layout(LayoutJob::simple(label, f));
}

// Text plus padding on both sides, with a floor of 18 on the height: a galley 12 high with 2 of
// vertical padding comes to 16 and is raised to 18.
Vec2 natural_size(const KitStyle& st, const Galley& galley) {
  Vec2 pad = st.values.button_padding;
  return {galley.width + 2 * pad.x, std::max(galley.height + 2 * pad.y, 18.0f)};
}

}  // namespace

// The default colour will do here because only the galley's width and height are read.
Vec2 accent_button_size(Kit& kit, std::string_view label, bool small_text) {
  return natural_size(kit.style(), *accent_galley(kit, label, small_text, {}));
}

Response accent_button(Kit& kit, const ui::Palette& p, std::string_view label, bool enabled,
                       Vec2 size, bool sized, bool small_text) {
  // The window's fill colour becomes the text colour when it reaches a contrast of 4.5 against the
  // accent; below that the palette's text colour is used.
  ui::Rgba text = ui::contrast_ratio(p[ui::pal::kWindowFill], p[ui::pal::kAccent]) >= 4.5
                      ? p[ui::pal::kWindowFill]
                      : p[ui::pal::kText];
  auto galley = accent_galley(kit, label, small_text, text);
  // Unless `sized` is set, the caller's `size` is ignored and overwritten.
  if (!sized) size = natural_size(kit.style(), *galley);
  // A sized caller may pass zero or a negative side; the allocated rectangle still has an extent
  // of at least 1 each way.
  size.x = std::max(size.x, 1.0f);
  size.y = std::max(size.y, 1.0f);
  Response r = allocate(kit, size, Sense::Click, 0, enabled);
  // Only the painting is skipped for a clipped button; its space and response were already handled
  // by the allocation.
  if (ImGui::IsItemVisible()) {
    float opacity = enabled ? 1.0f : 0.5f;
    ImDrawList* dl = ImGui::GetWindowDrawList();
    dl->AddRectFilled(to_im(r.rect.min), to_im(r.rect.max),
                      to_im_color(ui::scaled(p[ui::pal::kAccent], opacity)), 6.0f);
    Vec2 c = r.rect.center();
    // The label is centred, not shortened: text 100 wide in a button 80 wide starts 10 before the
    // button's left edge.
    paint_galley(kit, dl, {c.x - galley->width * 0.5f, c.y - galley->height * 0.5f}, *galley,
                 {opacity, {}});
  }
  return r;
}

std::string ellipsize_to_width(Kit& kit, std::string_view text, Family family, float size,
                               float max_width) {
  return ellipsize_text(kit.fonts(), text, family, size, max_width);
}

void count_badge(Kit& kit, ImDrawList* dl, const Rect& rect, bool show_number, std::uint64_t number,
                 ui::Rgba text_color, ui::Rgba background, ui::Rgba outline) {
  // Only the outline is drawn. `background` is not filled here; it just tells the contrast step
  // below what the number will stand on, so the caller paints it beforehand.
  dl->AddRect(to_im(rect.min), to_im(rect.max), to_im_color(outline), 2.0f, ImDrawFlags_None, 1.0f);
  if (!show_number) return;
  TextFormat f{Family::Monospace, 10.0f, ui::ensure_contrast(background, text_color)};
  auto galley = kit.layout(LayoutJob::simple(std::to_string(number), f));
  Vec2 c = rect.center();
  paint_galley(kit, dl, {c.x - galley->width * 0.5f, c.y - galley->height * 0.5f}, *galley);
}

}  // namespace velmora::kit
