#include <imgui.h>
#include <imgui_internal.h>

#include <cmath>

#include "kit/drag_field.hpp"
#include "kit/imgui_util.hpp"
#include "kit/shared_widgets.hpp"
#include "kit/text_paint.hpp"
#include "kit/tooltip.hpp"
#include "toolbar/menus.hpp"
#include "toolbar/window_parts.hpp"
#include "toolbar_logic/menu_bar.hpp"
#include "toolbar_logic/settings_menu.hpp"

namespace velmora::ui {

namespace {

void section_heading(kit::Kit& kit, const Palette& palette, std::string_view text) {
  kit::TextFormat f;
  f.family = kit::Family::Proportional;
  f.size = 10.0f;
  f.color = palette[pal::kQuietIcon];
  kit::text_label(kit, text, f);
}

// A label and a drag field over the scale, shown and typed as a percent.
void scale_row(kit::Kit& kit, const ScaleField& field, float& value) {
  body_label(kit, field.label, kit.style().values.text);
  ImGui::SameLine();
  ImGui::PushID(field.label.data(), field.label.data() + field.label.size());
  kit::DragFieldSpec spec;
  spec.lo = field.lo;
  spec.hi = field.hi;
  spec.speed = field.speed;
  spec.format = percent_drag_format;
  spec.parse = percent_drag_parse;
  float edited = value;
  const bool changed = kit::drag_field("##scale", edited, spec);
  kit::Response r;
  r.id = ImGui::GetCurrentContext()->LastItemData.ID;
  r.rect = {kit::from_im(ImGui::GetItemRectMin()), kit::from_im(ImGui::GetItemRectMax())};
  r.hovered = ImGui::IsItemHovered();
  r.contains_pointer = r.hovered;
  kit::show_tooltip_text(kit, r, field.tooltip);
  ImGui::PopID();
  if (changed) value = settle_scale(static_cast<double>(edited), value, field.lo, field.hi);
}

void style_menu(kit::Kit& kit, session::Prefs& prefs) {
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
  section_heading(kit, dc.palette, "Interface");
  kit::list_row(kit, dc.palette, prefs.compact_numbers, "Compact Numbers");
  scale_row(kit, ui_size_field(), prefs.interface_scale);
  scale_row(kit, text_size_field(), prefs.cell_font_scale);
  ImGui::Separator();
  if (begin_fixed_submenu(kit, "Style", id_of("vl_style_submenu"))) {
    style_menu(kit, prefs);
    end_fixed_submenu();
  }
  ImGui::Separator();
  section_heading(kit, dc.palette, "Updates");
  kit::list_row(kit, dc.palette, prefs.check_for_updates, "Automatically check for updates");
  ImGui::Separator();
  section_heading(kit, dc.palette, "Behaviour");
  bool warn = warn_extra_columns_ticked(prefs.hide_ragged_row_notice);
  if (kit::list_row(kit, dc.palette, warn, "Warn about extra columns").changed)
    prefs.hide_ragged_row_notice = !warn;
}

}  // namespace velmora::ui
