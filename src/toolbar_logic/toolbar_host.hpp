#pragma once
// The toolbar host's decisions about its five drop-down panels: which ones
// are shown this frame, where each hangs under (or over) its button, and
// when one closes. The drawing code fills ToolbarAnchors while it draws the
// row, calls these, and draws the panels that come back. Main thread.

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "style/geometry.hpp"

namespace velmora::ui {

// The Height box's rectangle and whether it (or its menu button) was clicked.
struct RowHeightAnchor {
  Rect rect;
  bool clicked = false;
  bool operator==(const RowHeightAnchor&) const = default;
};

// Created empty every frame, filled by the controls while they are drawn.
struct ToolbarAnchors {
  std::optional<Rect> filter;
  std::optional<Rect> heat;
  std::optional<RowHeightAnchor> row_height;
  std::optional<Rect> convert;
  std::optional<Rect> number_format;
};

// In drawing order.
enum class ToolbarPanel : std::uint8_t { Filter, Heat, RowHeight, Convert, NumberFormat };
inline constexpr std::array<ToolbarPanel, 5> kToolbarPanels{
    ToolbarPanel::Filter, ToolbarPanel::Heat, ToolbarPanel::RowHeight, ToolbarPanel::Convert,
    ToolbarPanel::NumberFormat};

// 440, 260, 150, 200, 200 points.
float toolbar_panel_width(ToolbarPanel panel);
std::optional<Rect> toolbar_panel_anchor(const ToolbarAnchors& anchors, ToolbarPanel panel);

// The five open flags, wherever the application record keeps them.
struct PanelOpenFlags {
  bool* filter = nullptr;
  bool* heat = nullptr;
  bool* row_height = nullptr;
  bool* convert = nullptr;
  bool* number_format = nullptr;
  bool* of(ToolbarPanel panel) const;
};

// Step one of the frame: the Height box's click flips its flag; a panel
// whose button was not drawn this frame (no anchor), and the row-height
// panel without any tab, is closed. Returns which panels are then open.
std::array<bool, 5> settle_panel_flags(const PanelOpenFlags& flags, const ToolbarAnchors& anchors,
                                       bool tab_open);

// Where a panel of width `width` hangs from `anchor` inside the window's
// content area: downward when there is at least as much room below as
// above; its right edge on the anchor's, but never left of x = 8; 5 points
// from the anchor. `y` is the panel's top when downward, its bottom when upward.
struct PanelPlacement {
  float x = 0.0f;
  float y = 0.0f;
  bool downward = true;
  bool operator==(const PanelPlacement&) const = default;
};
PanelPlacement place_panel(const Rect& anchor, const Rect& content, float width);

// This frame's pointer and keyboard facts the close rules read.
struct PanelInput {
  bool escape_pressed = false;
  bool main_pressed = false;                    // the main button went down this frame
  bool any_pressed = false;                     // any button went down this frame
  std::optional<std::array<float, 2>> pointer;  // latest position, if known
};

// Escape closes every open panel, also with a toolkit popup open over it
// (both close). A press outside is the kit's rule
// (kit::close_panel_on_click_outside).
bool panel_closes_on_key(const PanelInput& in);

// Before the filter panel is drawn: a row picked from a pill stays selected
// only until the next press of any button, inside the panel or not. Cleared
// before drawing, the row no longer asks for the focus in the press's frame,
// which would take the press from the button it landed on.
void clear_filter_selection_on_press(std::optional<std::uint64_t>& selected, const PanelInput& in);

// Hover texts of the placeholders: "{} needs a loaded table." and
// "{}. Not yet built.".
std::string needs_table_hover(std::string_view label);
std::string unbuilt_hover(std::string_view label);

// An icon toggle is highlighted while its panel is open or it is hovered.
inline bool panel_toggle_highlighted(bool open, bool hovered) {
  return open || hovered;
}

}  // namespace velmora::ui
