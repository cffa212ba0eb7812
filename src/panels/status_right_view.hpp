#pragma once
// The right part of the status bar: the update notice (restart into a staged
// update, dismiss), the active tab's format, encoding and delimiter, and the
// table-text zoom control with its "Zoom options" popup. Main thread, inside
// the status bar's window.

#include <optional>
#include <string>

#include "app_model/frame_update_indicator.hpp"
#include "app_model/ui_action.hpp"
#include "engine/tab_document.hpp"
#include "panel_logic/update_notice.hpp"
#include "panels/panel_draw.hpp"

namespace velmora::ui {

struct StatusRightInputs {
  UpdateNoticeKind notice;
  const std::optional<std::string>* dismissed = nullptr;  // the dismissed notice text
  const engine::TabDocument* tab = nullptr;               // the active tab, if any
  float* table_text_scale = nullptr;
  float* interface_scale = nullptr;
  bool* zoom_popup_open = nullptr;
};

// What the notice shows for the per-frame update's reading of the updater.
UpdateNoticeKind update_notice_kind_of(const app::UpdateIndicator& indicator);

// Lays the items out from `rect`'s right edge leftwards; may store
// RestartToUpdate or DismissUpdateNotice in `slot`. A changed interface scale
// goes to the runner, which applies it before the next frame.
void status_right_part(kit::DrawContext& dc, const Rect& rect, const StatusRightInputs& in,
                       app::UiAction& slot);

// The width status_right_part takes for these inputs, before any capping.
float status_right_natural_width(kit::DrawContext& dc, const StatusRightInputs& in);

// The popup's two stepper rows; true when the interface scale changed.
bool zoom_options_rows(kit::DrawContext& dc, float& table_text_scale, float& interface_scale);

}  // namespace velmora::ui
