#pragma once
// The column header menu and the cell menu, opened by a secondary click on a
// header or a cell and drawn as popups of the pane's window, and the column
// being dragged by its header grip. What outlives a frame (the open menu and
// its column, the dragged column) is kept in the toolkit's memory. Main thread.

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "engine/tab_document.hpp"
#include "grid_view/cell_delegate.hpp"
#include "grid_view/tab_grid.hpp"
#include "kit/draw_context.hpp"

namespace velmora::grid {

// Opens the requested menu and draws the open one; true when "Copy" was chosen.
bool show_grid_menus(kit::DrawContext& dc, engine::TabDocument& tab,
                     const std::optional<MenuRequest>& request,
                     std::span<const std::size_t> visible, float scale, float ch,
                     const GridDisplayPrefs& prefs);

// The data column dragged by its grip in this tab's header, if any.
std::optional<std::uint64_t> dragged_header_column(std::uint64_t tab_id);
// After the show: a drag that started is remembered; a drop or the released
// button ends it.
void update_header_drag(std::uint64_t tab_id, std::optional<std::uint64_t> started, bool dropped,
                        bool button_down);

}  // namespace velmora::grid
