#pragma once
// Headless frames for the panels: the kit over an ImGui context without a
// window, a runner frame whose outputs (clipboard, interface scale) tests
// read, and the drawing context built from them.

#include <functional>

#include "kit/draw_context.hpp"
#include "kit/headless.hpp"
#include "panel_logic/panel_fixture.hpp"
#include "runner/frame.hpp"
#include "runner/store.hpp"

namespace velmora::ui::testing {

class PanelHarness {
 public:
  PanelHarness()
      : frame_(input_, {}, {}, widgets_),
        dc{h.kit, frame_, ui::palette(ui::Theme::Dark), kit::make_measurer(h.kit), Instant{}} {}

  // One frame drawing `ui` (run twice first, so fonts and layouts settle).
  void frame(const std::function<void()>& ui) { h.frame(ui); }
  void settle(const std::function<void()>& ui) {
    for (int i = 0; i < 3; ++i)
      h.frame(ui);
  }
  void click(float x, float y, const std::function<void()>& ui, int button = 0) {
    h.click(x, y, ui, button);
  }
  // Presses at `from`, moves to `to` over a few frames and releases there.
  void drag(Vec2 from, Vec2 to, const std::function<void()>& ui) {
    h.pointer(from.x, from.y);
    frame(ui);
    h.button(true);
    frame(ui);
    for (int i = 1; i <= 4; ++i) {
      h.pointer(from.x + (to.x - from.x) * static_cast<float>(i) / 4.0f,
                from.y + (to.y - from.y) * static_cast<float>(i) / 4.0f);
      frame(ui);
    }
    h.button(false);
    frame(ui);
    frame(ui);
  }
  void type(const char* text, const std::function<void()>& ui) {
    ImGui::GetIO().AddInputCharactersUTF8(text);
    frame(ui);
  }
  void key(SDL_Scancode sc, const std::function<void()>& ui) {
    h.key(sc, true);
    frame(ui);
    h.key(sc, false);
    frame(ui);
  }
  runner::Frame::Outputs& outputs() { return frame_.outputs(); }

  kit::testing::Headless h;

 private:
  runner::FrameInput input_;
  runner::WidgetMemory widgets_;
  runner::Frame frame_;

 public:
  kit::DrawContext dc;
};

}  // namespace velmora::ui::testing
