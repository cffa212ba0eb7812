/*
 * Decides each frame which toolbar panels are open and where they go. settle_panel_flags writes
 * through the caller's flag pointers and returns the settled state; the anchors must already be
 * filled for the frame, since a missing one closes its panel. place_panel then turns an anchor and
 * a width into a position. The remaining functions answer the key and press rules and build hover
 * texts.
 */
#include "toolbar_logic/toolbar_host.hpp"

#include <algorithm>
#include <cstddef>

#include <fmt/format.h>

namespace velmora::ui {

float toolbar_panel_width(ToolbarPanel panel) {
  switch (panel) {
    case ToolbarPanel::Filter:
      return 440.0f;
    case ToolbarPanel::Heat:
      return 260.0f;
    case ToolbarPanel::RowHeight:
      return 150.0f;
    case ToolbarPanel::Convert:
    case ToolbarPanel::NumberFormat:
      return 200.0f;
  }
  return 200.0f;
}

std::optional<Rect> toolbar_panel_anchor(const ToolbarAnchors& anchors, ToolbarPanel panel) {
  switch (panel) {
    case ToolbarPanel::Filter:
      return anchors.filter;
    case ToolbarPanel::Heat:
      return anchors.heat;
    case ToolbarPanel::RowHeight:
      // This anchor carries a click mark beside its rectangle, so it can't be returned directly
      // like the others.
      if (anchors.row_height) return anchors.row_height->rect;
      return std::nullopt;
    case ToolbarPanel::Convert:
      return anchors.convert;
    case ToolbarPanel::NumberFormat:
      return anchors.number_format;
  }
  return std::nullopt;
}

bool* PanelOpenFlags::of(ToolbarPanel panel) const {
  switch (panel) {
    case ToolbarPanel::Filter:
      return filter;
    case ToolbarPanel::Heat:
      return heat;
    case ToolbarPanel::RowHeight:
      return row_height;
    case ToolbarPanel::Convert:
      return convert;
    case ToolbarPanel::NumberFormat:
      return number_format;
  }
  return nullptr;
}

std::array<bool, 5> settle_panel_flags(const PanelOpenFlags& flags, const ToolbarAnchors& anchors,
                                       bool tab_open) {
  std::array<bool, 5> shown{};
  // shown has the order of kToolbarPanels: index 0 is Filter, index 4 NumberFormat.
  for (std::size_t i = 0; i < kToolbarPanels.size(); ++i) {
    const ToolbarPanel panel = kToolbarPanels[i];
    bool* open = flags.of(panel);
    // A panel without a flag pointer is skipped and reported as closed.
    if (!open) continue;
    if (panel == ToolbarPanel::RowHeight) {
      // The flip comes before the closing test, so a click while no tab is open still ends with
      // the panel closed.
      if (anchors.row_height && anchors.row_height->clicked) *open = !*open;
      if (!anchors.row_height || !tab_open) *open = false;
    } else if (*open && !toolbar_panel_anchor(anchors, panel)) {
      *open = false;
    }
    // Read after the changes above, so the result agrees with the stored flag.
    shown[i] = *open;
  }
  return shown;
}

PanelPlacement place_panel(const Rect& anchor, const Rect& content, float width) {
  PanelPlacement p;
  // A tie goes downward. With content from 0 to 800 and an anchor from 40 to 64, 736 below against
  // 40 above gives downward and y = 69.
  p.downward = (content.max.y - anchor.max.y) >= (anchor.min.y - content.min.y);
  // Right edges line up until the left limit wins: an anchor ending at 300 with width 440 would
  // start at -140, so x becomes 8.
  p.x = std::max(anchor.max.x - width, 8.0f);
  p.y = p.downward ? anchor.max.y + 5.0f : anchor.min.y - 5.0f;
  return p;
}

bool panel_closes_on_key(const PanelInput& in) {
  return in.escape_pressed;
}

void clear_filter_selection_on_press(std::optional<std::uint64_t>& selected, const PanelInput& in) {
  // Reads any_pressed, not main_pressed, so a press of a secondary button clears the selection
  // too.
  if (selected && in.any_pressed) selected.reset();
}

std::string needs_table_hover(std::string_view label) {
  return fmt::format("{} needs a loaded table.", label);
}

std::string unbuilt_hover(std::string_view label) {
  return fmt::format("{}. Not yet built.", label);
}

}  // namespace velmora::ui
