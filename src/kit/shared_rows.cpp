// Full-width row buttons, check-box rows and menu items.

#include <algorithm>
#include <memory>

#include <imgui.h>

#include "kit/icons.hpp"
#include "kit/imgui_util.hpp"
#include "kit/shared_widgets.hpp"
#include "kit/text_paint.hpp"
#include "kit/tooltip.hpp"
#include "kit/utf8.hpp"

namespace velmora::kit {

namespace {

constexpr float kRowMinHeight = 22.0f;
// A list row's label is shortened to the row's width less its padding,
// the check box and the gap after it, and the badge.
constexpr float kCheckBoxWidth = 12.0f;
// Used only in the width sums of list_row and list_row_width; wide_button itself separates the box
// from the label by the theme's item spacing.
constexpr float kCheckBoxGap = 8.0f;
constexpr float kListLabelSize = 12.5f;
constexpr float kFullLabelTipWidth = 360.0f;  // as the kit's text tooltips

// The whole label of a shortened row. Its rows break anywhere: a long name
// without spaces would otherwise be cut after its first row, as in the row.
void full_label_tooltip(Kit& kit, const Response& r, std::string_view label) {
  // A false return means there is no tooltip to fill, and end_tooltip must then not be reached.
  if (!begin_tooltip(kit, r)) return;
  LayoutJob job = LayoutJob::simple(label, kit.style().body(), kFullLabelTipWidth);
  job.wrap.break_anywhere = true;
  kit::label(kit, *kit.layout(job));
  end_tooltip(kit);
}

// A text laid out once and then used for measuring and painting. `width` is the room taken in the
// row and can exceed the galley's own width when the text asks for a minimum.
struct LaidItem {
  std::shared_ptr<const Galley> galley;
  bool own_color = false;
  float width = 0;
};

// Layout comes before the row's state is known, because the height depends on it. Texts without a
// colour therefore get the theme's default for now, and `own_color` tells the painter which ones
// it may recolour.
std::vector<LaidItem> lay_items(Kit& kit, const std::vector<StyledText>& items) {
  std::vector<LaidItem> out;
  for (const StyledText& t : items) {
    LaidItem li;
    li.galley = kit.layout(LayoutJob::simple(t.text, t.format(kit.style().values.text)));
    li.own_color = t.color.has_value();
    li.width = std::max(li.galley->width, t.min_width);
    out.push_back(std::move(li));
  }
  return out;
}

float items_width(const std::vector<LaidItem>& items, float spacing) {
  float w = 0;
  for (const LaidItem& li : items)
    w += li.width;
  // Spacing goes between items only: three items 10 wide with spacing 4 take 38. The size check
  // also keeps the unsigned subtraction from wrapping around on an empty group.
  if (items.size() > 1) w += spacing * static_cast<float>(items.size() - 1);
  return w;
}

// The tallest item of either side decides. With a vertical padding of 3, a galley 15 high gives
// 21, raised to the minimum of 22, and one 18 high gives 24.
float row_height_of(const ui::ThemeStyle& t, const std::vector<LaidItem>& left,
                    const std::vector<LaidItem>& right) {
  float content_h = 0;
  for (const auto* group : {&left, &right}) {
    for (const LaidItem& li : *group)
      content_h = std::max(content_h, li.galley->height);
  }
  return std::max(kRowMinHeight, content_h + 2 * t.button_padding.y);
}

// The items of a check row: room for the box painted over it, the label,
// and the badge at the right end.
RowButtonSpec list_row_spec(std::string label, const std::optional<StyledText>& badge) {
  // The blank must stay the first left item, since list_row paints the check box at the row's left
  // padding, exactly where this item is placed.
  RowButtonSpec spec;
  StyledText box = icon_text(' ', 11.0f);
  box.min_width = kCheckBoxWidth;  // room for the check box painted over the row
  spec.left.push_back(std::move(box));
  StyledText text;
  text.text = std::move(label);
  spec.left.push_back(std::move(text));
  if (badge) spec.right.push_back(*badge);
  return spec;
}

}  // namespace

// Uses the same layout and height rule as wide_button, so a caller can reserve space before
// drawing; a change to one must reach the other.
float row_button_height(Kit& kit, const RowButtonSpec& spec) {
  return row_height_of(kit.style().values, lay_items(kit, spec.left), lay_items(kit, spec.right));
}

float list_row_height(Kit& kit, std::string_view label, const std::optional<StyledText>& badge) {
  return row_button_height(kit, list_row_spec(std::string(label), badge));
}

float row_button_width(Kit& kit, const RowButtonSpec& spec) {
  const ui::ThemeStyle& t = kit.style().values;
  const float left = items_width(lay_items(kit, spec.left), t.item_spacing.x);
  const float right = items_width(lay_items(kit, spec.right), t.item_spacing.x);
  // Spacing between the two groups is needed only when both have items.
  const float gap = !spec.left.empty() && !spec.right.empty() ? t.item_spacing.x : 0.0f;
  return 2 * t.button_padding.x + left + gap + right;
}

namespace {

float badge_width(Kit& kit, const std::optional<StyledText>& badge) {
  if (!badge) return 0.0f;
  return kit.layout(LayoutJob::simple(badge->text, badge->format(kit.style().values.text)))->width;
}

}  // namespace

float list_row_width(Kit& kit, std::string_view label, const std::optional<StyledText>& badge) {
  const ui::ThemeStyle& t = kit.style().values;
  // Wide enough for the shortening rule of list_row and for its laid-out items.
  const float label_w = text_width(kit.fonts(), label, Family::Proportional, kListLabelSize);
  const float unshortened =
      2 * t.button_padding.x + kCheckBoxWidth + kCheckBoxGap + badge_width(kit, badge) + label_w;
  // The two sums differ, so the larger one is taken. With padding 4, item spacing 6, a label 50
  // wide and a badge 20 wide, the shortening rule needs 98 but the laid-out items need 102;
  // without the badge it is 78 against 76.
  return std::max(unshortened, row_button_width(kit, list_row_spec(std::string(label), badge)));
}

// Measures first, because the allocation needs the height, then settles input, and paints last
// from the resulting state. Hover area, keyboard focus and activation are handled before the
// visibility test, so they also work for a row that is scrolled out of view.
Response wide_button(Kit& kit, const RowButtonSpec& spec) {
  const ui::ThemeStyle& t = kit.style().values;
  std::vector<LaidItem> left = lay_items(kit, spec.left);
  std::vector<LaidItem> right = lay_items(kit, spec.right);
  float width = std::max(ImGui::GetContentRegionAvail().x, 1.0f);
  float height = row_height_of(t, left, right);
  Response r = allocate(kit, {width, height}, Sense::Click, spec.id, spec.enabled);
  if (spec.widget_id) register_hover_area(kit, *spec.widget_id, r.rect);
  RowFocus::Row focus;
  // A disabled row is not offered to the row focus, so the keyboard cannot activate it.
  if (r.enabled) focus = kit.row_focus().row(r.id, r.rect, r.hovered);
  if (focus.activated) {
    r.clicked = true;  // Space or Enter on the focused row works as a click
    // `r` is a local copy, so the click added to it must also be written to the kit's responses
    // for lookups there to see it.
    kit.responses().store(r);
  }
  if (!ImGui::IsItemVisible()) return r;

  const bool lit = r.hovered || spec.highlighted || focus.focused;
  // The first match wins: disabled beats held, and held beats lit. Keyboard focus and an open
  // submenu look the same as hovering.
  const ui::WidgetVisuals& v = !r.enabled ? t.noninteractive
                               : r.held   ? t.active
                               : lit      ? t.hovered
                                          : t.inactive;
  bool selected = spec.selected.value_or(false);
  float opacity = r.enabled ? 1.0f : 0.5f;
  ImDrawList* dl = ImGui::GetWindowDrawList();
  // Selection replaces the fill and the outline in every state, while the text colour still
  // follows the state.
  ui::Rgba fill = selected ? t.selection_fill : v.weak_bg_fill;
  ui::Stroke stroke = selected ? t.selection_stroke : v.bg_stroke;
  if (fill.a > 0) {
    dl->AddRectFilled(to_im(r.rect.min), to_im(r.rect.max), to_im_color(fill), v.corner_radius);
  }
  if (stroke.width > 0 && stroke.color.a > 0) {
    dl->AddRect(to_im(r.rect.min), to_im(r.rect.max), to_im_color(stroke.color), v.corner_radius,
                ImDrawFlags_None, stroke.width);
  }
  ui::Rgba text = v.fg_stroke.color;
  float cy = r.rect.center().y;
  auto paint = [&](const LaidItem& li, float x) {
    PaintOptions o;
    o.opacity = opacity;
    // Texts with a colour of their own keep it when the row is hovered or held; the others take
    // the state's colour.
    if (!li.own_color) o.color = text;
    paint_galley(kit, dl, {x, cy - li.galley->height * 0.5f}, *li.galley, o);
  };
  float x = r.rect.min.x + t.button_padding.x;
  for (const LaidItem& li : left) {
    paint(li, x);
    x += li.width + t.item_spacing.x;
  }
  // The right group is placed as a block and then runs left to right. With the row ending at 200,
  // padding 4, spacing 6 and items 20 and 30 wide, it starts at 140 and its last item ends at 196.
  x = r.rect.max.x - t.button_padding.x - items_width(right, t.item_spacing.x);
  for (const LaidItem& li : right) {
    paint(li, x);
    x += li.width + t.item_spacing.x;
  }
  return r;
}

// Works on its own copy of the spec and replaces everything on the right, not just the last item.
RowButtonSpec set_right_item(RowButtonSpec spec, StyledText text) {
  spec.right.clear();
  spec.right.push_back(std::move(text));
  return spec;
}

Response list_row(Kit& kit, const ui::Palette& p, bool& checked, std::string_view label,
                  std::optional<StyledText> badge) {
  const ui::ThemeStyle& t = kit.style().values;
  float avail = ImGui::GetContentRegionAvail().x;
  const float badge_w = badge_width(kit, badge);
  // What is left for the label: 200 available, padding 4 and a badge 30 wide leave 200 - 8 - 12 -
  // 30 - 8 = 142. A row too narrow for the fixed parts gives 0 instead of a negative width.
  float label_w =
      std::max(0.0f, avail - 2 * t.button_padding.x - kCheckBoxWidth - badge_w - kCheckBoxGap);
  std::string shown = ellipsize_to_width(kit, label, Family::Proportional, kListLabelSize, label_w);
  // Must be compared before `shown` is moved into the row's spec below.
  bool shortened = shown != label;

  Response r = wide_button(kit, list_row_spec(std::move(shown), badge));

  // The row is still the last ImGui item here, so the test is about the row. Painting after it
  // puts the box on top of the row's fill.
  if (ImGui::IsItemVisible()) {
    float x0 = r.rect.min.x + t.button_padding.x;
    float cy = r.rect.center().y;
    Rect sq{{x0, cy - kCheckBoxWidth / 2}, {x0 + kCheckBoxWidth, cy + kCheckBoxWidth / 2}};
    ImDrawList* dl = ImGui::GetWindowDrawList();
    dl->AddRect(to_im(sq.min), to_im(sq.max), to_im_color(p[ui::pal::kSecondaryText]), 2.0f,
                ImDrawFlags_None, 1.0f);
    if (checked) {
      StyledText mark = icon_text(kIconCheck, 11.0f);
      mark.color = ui::ensure_contrast(p[ui::pal::kWindowFill], p[ui::pal::kAccent]);
      auto g = kit.layout(LayoutJob::simple(mark.text, mark.format(*mark.color)));
      Vec2 c = sq.center();
      paint_galley(kit, dl, {c.x - g->width * 0.5f, c.y - g->height * 0.5f}, *g);
    }
  }
  if (shortened) full_label_tooltip(kit, r, label);
  // The toggle comes after the painting, so the check mark changes in the next frame, while the
  // caller sees the new value at once.
  if (r.clicked) {
    checked = !checked;
    r.mark_changed();
  }
  return r;
}

bool menu_item(Kit& kit, std::string_view label, std::optional<std::string_view> shortcut,
               bool enabled) {
  RowButtonSpec spec;
  StyledText l;
  l.text = std::string(label);
  spec.left.push_back(std::move(l));
  if (shortcut) {
    StyledText s;
    s.text = std::string(*shortcut);
    // An explicit colour keeps the shortcut weak even when hovering changes the label's colour.
    s.color = kit.style().weak_text();
    spec.right.push_back(std::move(s));
  }
  spec.selected = false;
  spec.enabled = enabled;
  Response r = wide_button(kit, spec);
  return enabled && r.clicked;
}

}  // namespace velmora::kit
