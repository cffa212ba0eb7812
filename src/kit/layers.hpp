#pragma once
// Floating layers above the panels: areas at a fixed place, popups anchored
// below a widget, and modal dialogs over a dimmed backdrop that ask to close
// on a backdrop click or on Escape while they are the topmost layer.
// Main thread only.
//
// Modals are ImGui popups: a second modal must be begun inside the body of
// the first, so Escape and backdrop clicks reach only the topmost one.

#include <optional>

#include "kit/interact.hpp"

namespace velmora::kit {

struct AreaOptions {
  Vec2 pos;
  Vec2 pivot{0, 0};          // (0, 0) places the top-left at pos, (1, 1) the bottom-right
  bool interactable = true;  // false: the pointer passes through
  bool background = true;    // window fill and outline
  std::optional<Rect> clip;  // drawing inside is clipped to this
};

// An area is shown while it is begun each frame; end_area returns its rectangle.
void begin_area(Kit& kit, WidgetId id, const AreaOptions& options);
Rect end_area(Kit& kit);

// Popups by id, at any nesting level.
void open_popup(WidgetId id);
void close_popup(WidgetId id);
void toggle_popup(WidgetId id);
bool is_popup_open(WidgetId id);
bool any_popup_open();
// Closes popup `id` when Escape was pressed this frame and it is the topmost
// open popup (a popup above it takes the key first).
void close_popup_on_escape(WidgetId id);

// For a window that paints over the panels (an area, a grid overlay): moves
// the current window to the front while no popup is open, and behind every
// open popup while one is. ImGui raises a child menu's parent menu, not the
// child menu itself, so a window raised earlier could cover a submenu.
void raise_below_popups();

// A popup below `anchor`, at least `min_width` wide; true while open (then
// call end_popup). ImGui closes it on a press outside.
bool begin_popup_below(Kit& kit, WidgetId id, const Rect& anchor, float min_width = 0);
void end_popup(Kit& kit);

enum class CloseRequest : std::uint8_t { None, Backdrop, Escape };

struct ModalOptions {
  float max_width = 0;  // 0: as wide as the content
  bool close_on_backdrop = true;
  bool close_on_escape = true;
};

struct ModalFrame {
  bool visible = false;  // call end_modal when set
  CloseRequest request = CloseRequest::None;
  Rect rect;  // last frame's dialog rectangle
};

// Shows the modal `id` while `open` (call it every frame, also when closed,
// so a modal the caller closed leaves the popup stack). The request is only
// a request: the caller decides and clears `open`.
ModalFrame begin_modal(Kit& kit, WidgetId id, bool open, const ModalOptions& options = {});
void end_modal(Kit& kit);

}  // namespace velmora::kit
