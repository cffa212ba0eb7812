/*
 * Keeps the open flag in the tab, so each tab remembers its own popover, and while it is set draws
 * the choices before deciding whether to close.
 */
#include "app_window/type_chip_popover.hpp"

#include <algorithm>
#include <string>

#include <imgui.h>
#include <imgui_internal.h>

#include "panels/panel_draw.hpp"
#include "toolbar/toolbar_views.hpp"

namespace velmora::app::window {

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
  // In a work area 1000 wide at x 0 this is 1000 - 150 - 18 = 832, so a chip at 900 gets its
  // popover at 832.
  const float right_limit = vp->WorkPos.x + vp->WorkSize.x - kTypePopoverWidth - 18.0f;
  const kit::Vec2 pos{std::clamp(chip.min.x, vp->WorkPos.x + 8.0f, std::max(right_limit, 8.0f)),
                      up ? chip.min.y - 5.0f : chip.max.y + 5.0f};
  ui::begin_anchored_popup(dc, ImHashStr("vl_type_chip_popover"), pos, up, kTypePopoverWidth);
  const bool taken =
      ui::convert_choices_view(dc, kTypePopoverWidth, tab, column, true, ui::ConvertTarget::Tab);
  const kit::Rect popup = ui::end_anchored_popup(dc);
  if (taken) dc.kit.request_repaint();
  // The dismissal test is skipped on a frame with a chip click, so the click that opened the
  // popover cannot also close it.
  if (taken || (!chip_clicked && ui::popup_dismissed(popup, chip))) open = false;
}

}  // namespace velmora::app::window
