/*
 * Draws the body of the Settings menu and works out how wide it must be. settings_menu writes
 * changes straight into the preferences it is given, through tick rows, two percent fields and the
 * Style submenu. settings_menu_width measures the same labels without drawing them, and both share
 * the label constants and heading_galley so that measured and drawn text agree. A row added to one
 * has to be added to the other, or it may not fit the menu.
 */
#include <imgui.h>
#include <imgui_internal.h>

#include <algorithm>
#include <cmath>
#include <memory>

#include "kit/drag_field.hpp"
#include "kit/imgui_util.hpp"
#include "kit/shared_widgets.hpp"
#include "kit/text_paint.hpp"
#include "kit/tooltip.hpp"
#include "runner/frame.hpp"
#include "toolbar/menus.hpp"
#include "toolbar/toolbar_row.hpp"
#include "toolbar/window_parts.hpp"
#include "toolbar_logic/menu_bar.hpp"
#include "toolbar_logic/settings_menu.hpp"

namespace velmora::ui {

namespace {

constexpr std::string_view kInterfaceHeading = "Interface";
constexpr std::string_view kUpdatesHeading = "Updates";
constexpr std::string_view kBehaviourHeading = "Behaviour";
constexpr std::string_view kCompactNumbers = "Compact Numbers";
constexpr std::string_view kCheckForUpdates = "Automatically check for updates";
constexpr std::string_view kWarnExtraColumns = "Warn about extra columns";
constexpr std::string_view kStyleSubmenu = "Style";
constexpr float kHeadingSize = 10.0f;
constexpr float kHeadingLetterSpacing = 0.7f;

// Used for both drawing and measuring, so the letter spacing is counted in the menu's width.
std::shared_ptr<const kit::Galley> heading_galley(kit::Kit& kit, const Palette& palette,
                                                  std::string_view text) {
  kit::TextFormat f;
  f.family = kit::Family::Proportional;
  f.size = kHeadingSize;
  f.color = palette[pal::kQuietIcon];
  return kit.layout(spaced_text_job(text, f, kHeadingLetterSpacing));
}

void section_heading(kit::Kit& kit, const Palette& palette, std::string_view text) {
  kit::label(kit, *heading_galley(kit, palette, text));
}

// A scale row: its label, the toolkit's item gap, the drag field.
float scale_row_width(kit::Kit& kit, const ScaleField& field) {
  // The field's width is taken from a default DragFieldSpec. scale_row leaves that width
  // unchanged, so a custom width there would have to be counted here too.
  const float label = kit.layout(kit::LayoutJob::simple(field.label, kit.style().body()))->width;
  return label + ImGui::GetStyle().ItemSpacing.x + kit::DragFieldSpec{}.width;
}

// A label and a drag field over the scale, shown and typed as a percent.
void scale_row(kit::DrawContext& dc, const ScaleField& field, float& value) {
  kit::Kit& kit = dc.kit;
  // The label sits on the field's text line: one frame padding down, as
  // the toolkit aligns text to a framed widget beside it.
  const ImVec2 top = ImGui::GetCursorScreenPos();
  ImGui::SetCursorScreenPos(ImVec2(top.x, top.y + ImGui::GetStyle().FramePadding.y));
  body_label(kit, field.label, kit.style().values.text);
  ImGui::SameLine();
  // SameLine keeps the label's lowered y, so the cursor goes back to the original top while
  // keeping the new x.
  ImGui::SetCursorScreenPos(ImVec2(ImGui::GetCursorScreenPos().x, top.y));
  // Both scale rows name their field "##scale"; pushing the label as an ID keeps their drag and
  // edit state apart.
  ImGui::PushID(field.label.data(), field.label.data() + field.label.size());
  kit::DragFieldSpec spec;
  spec.lo = field.lo;
  spec.hi = field.hi;
  spec.speed = field.speed;
  spec.format = percent_drag_format;
  spec.parse = percent_drag_parse;
  spec.pointer_window = dc.frame.input().pointer.window_pos;
  spec.window_to_points = dc.frame.info().window_to_points;
  // The field edits a copy, so the preference only changes through settle_scale at the end.
  float edited = value;
  const bool changed = kit::drag_field("##scale", edited, spec);
  kit::Response r;
  // drag_field returns only whether the value changed, so the tooltip's response is put together
  // from ImGui's last item. No other item may be submitted between the field and these lines.
  r.id = ImGui::GetCurrentContext()->LastItemData.ID;
  r.rect = {kit::from_im(ImGui::GetItemRectMin()), kit::from_im(ImGui::GetItemRectMax())};
  r.hovered = ImGui::IsItemHovered();
  r.contains_pointer = r.hovered;
  kit::show_tooltip_text(kit, r, field.tooltip);
  ImGui::PopID();
  // settle_scale gets the old value and the limits along with the edited one, and its result is
  // what is stored.
  if (changed) value = settle_scale(static_cast<double>(edited), value, field.lo, field.hi);
}

void style_menu(kit::Kit& kit, session::Prefs& prefs) {
  // This only formats the shortcut for display beside the item; the key press is not handled here.
  const std::string j = format_shortcut(kCommand, Key::J, platform_shortcut_style(false));
  if (kit::menu_item(kit, "Toggle Theme", j)) {
    prefs.theme = toggled_theme(prefs.theme);
    ImGui::CloseCurrentPopup();
  }
  if (kit::menu_item(kit, "Toggle Density", std::nullopt)) {
    prefs.density = toggled_density(prefs.density);
    ImGui::CloseCurrentPopup();
  }
}

}  // namespace

void settings_menu(kit::DrawContext& dc, session::Prefs& prefs) {
  kit::Kit& kit = dc.kit;
  section_heading(kit, dc.palette, kInterfaceHeading);
  // The row is given the preference itself to edit, so its result needs no handling here.
  kit::list_row(kit, dc.palette, prefs.compact_numbers, kCompactNumbers);
  scale_row(dc, ui_size_field(), prefs.interface_scale);
  scale_row(dc, text_size_field(), prefs.cell_font_scale);
  ImGui::Separator();
  if (begin_fixed_submenu(kit, kStyleSubmenu, id_of("vl_style_submenu"))) {
    style_menu(kit, prefs);
    // Only reached when the submenu is open, as its begin and end calls must pair up.
    end_fixed_submenu();
  }
  ImGui::Separator();
  section_heading(kit, dc.palette, kUpdatesHeading);
  kit::list_row(kit, dc.palette, prefs.check_for_updates, kCheckForUpdates);
  ImGui::Separator();
  section_heading(kit, dc.palette, kBehaviourHeading);
  // The stored preference has the opposite sense to the row: it hides the notice, while the tick
  // asks for it. The row therefore edits a local value, and ticking it (warn = true) stores false.
  // Nothing is written unless the tick changed.
  bool warn = warn_extra_columns_ticked(prefs.hide_ragged_row_notice);
  if (kit::list_row(kit, dc.palette, warn, kWarnExtraColumns).changed)
    prefs.hide_ragged_row_notice = !warn;
}

// Takes the widest of the headings, tick rows, scale rows and the Style row. Nothing is drawn, so
// it can be called before the menu opens.
float settings_menu_width(kit::Kit& kit, const Palette& palette) {
  float w = 0.0f;
  for (std::string_view h : {kInterfaceHeading, kUpdatesHeading, kBehaviourHeading})
    w = std::max(w, heading_galley(kit, palette, h)->width);
  for (std::string_view row : {kCompactNumbers, kCheckForUpdates, kWarnExtraColumns})
    w = std::max(w, kit::list_row_width(kit, row, std::nullopt));
  for (const ScaleField* f : {&ui_size_field(), &text_size_field()})
    w = std::max(w, scale_row_width(kit, *f));
  // The toolkit floors a window's size to whole points: at a scale where the
  // text is not a whole number of points wide, the fraction would be lost
  // and the widest row shortened.
  return std::ceil(std::max(w, kit::submenu_row_width(kit, kStyleSubmenu)));
}

}  // namespace velmora::ui
