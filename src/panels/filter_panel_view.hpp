#pragma once
// The filter editor panel: the "Builder" and "SQL query" tabs, one condition
// row per filter rule of the active tab (drag handle, column and operator
// lists, value fields, remove) and the new-condition row with "Add". The
// toolbar host places the panel; this draws its content. Main thread.

#include "app_model/app_state.hpp"
#include "panel_logic/filter_editor.hpp"
#include "panels/panel_draw.hpp"

namespace velmora::ui {

inline constexpr float kFilterPanelWidth = 440.0f;

// The panel's content at the layout cursor, `width` wide.
void filter_panel(kit::DrawContext& dc, app::AppState& app, float width = kFilterPanelWidth);

// The body of the Builder tab.
void filter_panel_body(kit::DrawContext& dc, app::AppState& app);

// One condition row at the layout cursor: a rule's row (`existing`) or the
// new-condition row; returns what happened in it.
FilterRowResult filter_value_field(kit::DrawContext& dc, const buffer::TableBuffer& table,
                                   FilterEditRow& row, bool existing, std::uint64_t key,
                                   bool focus_request, std::uint64_t id_salt);

}  // namespace velmora::ui
