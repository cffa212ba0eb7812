#include "app_window/type_chip_popover.hpp"

#include <algorithm>
#include <string>

#include <imgui.h>
#include <imgui_internal.h>

#include "kit/shared_widgets.hpp"
#include "kit/text_paint.hpp"
#include "kit/tooltip.hpp"
#include "panels/panel_draw.hpp"
#include "toolbar_logic/type_conversion.hpp"

namespace velmora::app::window {

namespace {

kit::Response choice(kit::DrawContext& dc, std::string_view label, bool selected, bool enabled,
                     std::string_view hover) {
  kit::RowButtonSpec spec;
  spec.left.push_back(kit::StyledText{std::string(label)});
  spec.selected = selected;
  spec.enabled = enabled;
  const kit::Response r = kit::wide_button(dc.kit, spec);
  if (!hover.empty()) kit::show_tooltip_text(dc.kit, r, hover);
  return r;
}

// The column's name, then "Number" and "Text" with the current kind
// selected; a choice is applied to the tab at once. True when one was taken.
bool convert_choice_list(kit::DrawContext& dc, engine::TabDocument& tab, std::uint64_t column) {
  static ui::ColumnClassCache cache;  // main thread only
  const ui::ConvertChoices c = ui::convert_choices(tab, column, cache);
  kit::TextFormat title;
  title.family = kit::Family::Proportional;
  title.size = 10.0f;
  title.color = dc.palette[ui::pal::kQuietIcon];
  kit::text_label(dc.kit, c.title, title, kTypePopoverWidth);
  ImGui::Separator();
  bool taken = false;
  if (c.numeric) {
    choice(dc, "Number", true, true, c.number_hover);
    if (choice(dc, "Text", false, true, {}).clicked) taken = ui::take_text_choice(tab, column, c);
  } else {
    if (choice(dc, "Number", false, c.number_enabled, c.number_enabled ? "" : c.number_hover)
            .clicked &&
        c.number_enabled)
      taken = ui::take_number_choice(tab, column, c);
    choice(dc, "Text", true, true, c.text_hover);
  }
  return taken;
}

}  // namespace

void type_chip_popover(kit::DrawContext& dc, engine::TabDocument& tab, std::uint64_t column,
                       const kit::Rect& chip, bool chip_clicked) {
  bool& open = tab.grid.type_popover_open;
  if (chip_clicked) open = !open;
  if (!open) return;
  // Above the chip when there is more room there (the bar is at the bottom).
  const ImGuiViewport* vp = ImGui::GetMainViewport();
  const float below = vp->WorkPos.y + vp->WorkSize.y - chip.max.y;
  const float above = chip.min.y - vp->WorkPos.y;
  const bool up = below < above;
  const float right_limit = vp->WorkPos.x + vp->WorkSize.x - kTypePopoverWidth - 18.0f;
  const kit::Vec2 pos{std::clamp(chip.min.x, vp->WorkPos.x + 8.0f, std::max(right_limit, 8.0f)),
                      up ? chip.min.y - 5.0f : chip.max.y + 5.0f};
  ui::begin_anchored_popup(dc, ImHashStr("vl_type_chip_popover"), pos, up, kTypePopoverWidth);
  const bool taken = convert_choice_list(dc, tab, column);
  const kit::Rect popup = ui::end_anchored_popup(dc);
  if (taken) dc.kit.request_repaint();
  if (taken || (!chip_clicked && ui::popup_dismissed(popup, chip))) open = false;
}

}  // namespace velmora::app::window
