#pragma once
// The toolbar host, its format row, and the menus and drop-down panels the
// row's controls open. Each routine reads the active tab and writes its
// view rules, grid fields or the application's panel flags in place. Main
// thread, inside the toolbar band's toolkit window (menus and panels inside
// the popup or floating area their host begins).

#include <functional>

#include "app_model/app_state.hpp"
#include "kit/draw_context.hpp"
#include "toolbar/toolbar_parts.hpp"
#include "toolbar/toolbar_row.hpp"
#include "toolbar_logic/toolbar_host.hpp"

namespace velmora::ui {

// The filter editor's content, drawn `width` wide; it lives in a layer
// above this one, so the window hands it in.
using FilterPanelContent = std::function<void(float width)>;

// The toolbar row over `row` (the band inside its margins), then the five
// drop-down panels the row's buttons opened.
void toolbar_host(kit::DrawContext& dc, app::AppState& app, const Rect& row,
                  const FilterPanelContent& filter_panel);
// After the last band of the frame: the panels stay above the grid.
void toolbar_panels_to_front();

// The format toolbar: caption, Columns, Width, Height, Number format,
// Heatmap, Wrap, the two Freeze buttons and Format Columns, then the rules
// toolbar from the right end.
void columns_toolbar(kit::DrawContext& dc, app::AppState& app, const Rect& row,
                     ToolbarAnchors& anchors);

// Menu bodies and panel contents.
void columns_menu(kit::DrawContext& dc, app::AppState& app);
void column_width_menu(kit::DrawContext& dc, app::AppState& app);
// "Auto", "Fit to data" and "Minimum" as full-width rows, 2 points apart;
// the index of the one clicked in this frame (kWidthChoiceModes), else
// kNoWidthChoice. Shared with the grid's header menu.
int column_width_choices(kit::DrawContext& dc);
void row_height_panel_host(kit::DrawContext& dc, float width, engine::TabDocument& tab);
void number_format_panel(kit::DrawContext& dc, float width, app::AppState& app);
void convert_panel(kit::DrawContext& dc, float width, app::AppState& app);
void heatmap_options_panel(kit::DrawContext& dc, float width, app::AppState& app);

// The heat-map split button in the row; writes the chevron's rectangle.
void heatmap_menu(kit::DrawContext& dc, ToolbarRow& row, app::AppState& app, bool disabled,
                  bool active, ToolbarAnchors& anchors);

// "Number" and "Text" for one column, `width` wide; true when a choice was
// taken (the caller closes its menu). The panel applies the choice to the
// tab at once; the header menu of the grid records it as a request.
enum class ConvertTarget : std::uint8_t { Tab, GridRequest };
bool convert_choices_view(kit::DrawContext& dc, float width, engine::TabDocument& tab,
                          std::uint64_t column, bool title, ConvertTarget target);

}  // namespace velmora::ui
