#pragma once
// Keyboard focus over the kit's rows (menu items, check rows, submenu rows)
// in the menu, submenu or drop-down panel on top. ImGui's own keyboard
// navigation stays off, so the grid keeps its arrows, Space and Escape; this
// reads Up, Down, Space and Enter only while a menu or panel is on top and no
// text field or held widget has the keyboard. Main thread only.

#include <optional>
#include <vector>

#include "kit/geometry.hpp"
#include "kit/response.hpp"

namespace velmora::kit {

class RowFocus {
 public:
  // After ImGui::NewFrame: moves the focus over the rows the scope on top
  // showed last frame, and picks the row Space or Enter activates now.
  void begin_frame();
  // Before ImGui::Render: the scope whose rows the next frame's keys reach is
  // the popup on top, else the last drop-down panel drawn.
  void end_frame();
  // A drop-down panel (a kit area that is not an ImGui popup) was drawn in
  // the current window.
  void offer_panel();

  struct Row {
    bool focused = false;    // drawn as hovered
    bool activated = false;  // works as a click
  };
  // An enabled row `id` at `rect` in the current window; `hovered` by the
  // pointer. Scrolls the row into view when a key moved the focus onto it.
  Row row(WidgetId id, const Rect& rect, bool hovered);

  // A row was activated from the keyboard in this frame.
  bool activated_this_frame() const { return activated_ != 0 && activated_seen_; }
  std::optional<WidgetId> focused() const;

 private:
  struct Seen {
    WidgetId id;
    unsigned scope;
  };
  WidgetId focus_ = 0;
  bool visible_ = false;  // a key put the focus there; the pointer hides it
  bool moved_ = false;    // this frame's key moved the focus
  WidgetId activated_ = 0;
  bool activated_seen_ = false;
  unsigned scope_ = 0;  // the window (id) whose rows the keys reach
  unsigned panel_ = 0;  // the last panel drawn this frame
  std::vector<Seen> seen_, last_;
};

// The focus step over `rows` in order: Down from nothing or a row not among
// them goes to the first, Up to the last; the ends hold.
std::optional<WidgetId> step_focus(const std::vector<WidgetId>& rows, std::optional<WidgetId> from,
                                   int delta);

}  // namespace velmora::kit
