// A key press the application consumed (through the runner's input layer)
// does not reach kit widgets drawn later in the frame.

#include <SDL_events.h>
#include <SDL_keycode.h>

#include <gtest/gtest.h>

#include "headless.hpp"
#include "kit/layers.hpp"
#include "kit/text_paint.hpp"
#include "runner/input_collector.hpp"

namespace velmora::kit {
namespace {

using testing::Headless;

SDL_Event key_event(bool down) {
  SDL_Event e{};
  e.type = down ? SDL_KEYDOWN : SDL_KEYUP;
  e.key.state = down ? SDL_PRESSED : SDL_RELEASED;
  e.key.keysym.scancode = SDL_SCANCODE_ESCAPE;
  e.key.keysym.sym = SDLK_ESCAPE;
  return e;
}

// Runs frames with the modal open; on the frame the Escape press arrives the
// handler consumes it first when `consume` is set. Returns the request seen.
CloseRequest escape_request(bool consume) {
  Headless h;
  runner::InputCollector collector;
  CloseRequest seen = CloseRequest::None;
  double t = 0;
  auto frame = [&](bool press) {
    if (press) collector.push(key_event(true));
    runner::FrameInput in = collector.take_frame(t += 1.0 / 60, 1.0f);
    ImGuiIO& io = ImGui::GetIO();
    runner::feed_imgui(io, collector, in, {800, 600, 1.0f, 1.0f / 60});
    if (h.kit.fonts().needs_rebuild()) h.kit.fonts().rebuild(*io.Fonts, 1.0f);
    ImGui::NewFrame();
    runner::hide_consumed_from_imgui(io, collector, in);
    h.kit.begin_frame();
    if (consume) in.consume_key(SDLK_ESCAPE, runner::Mods{});
    ModalFrame f = begin_modal(h.kit, 42, true);
    if (f.visible) {
      if (f.request != CloseRequest::None) seen = f.request;
      text_label(h.kit, "Stop loading?", h.kit.style().body());
      end_modal(h.kit);
    }
    h.kit.end_frame();
    ImGui::Render();
  };
  for (int i = 0; i < 3; ++i)
    frame(false);
  frame(true);
  frame(false);
  return seen;
}

TEST(ConsumedKeys, DoNotReachTheModal) {
  EXPECT_EQ(escape_request(false), CloseRequest::Escape);
  EXPECT_EQ(escape_request(true), CloseRequest::None);
}

}  // namespace
}  // namespace velmora::kit
