/*
 * Lets a test drive the real input path without a window. The builders fill an SDL_Event, push
 * queues it in the collector, and frame takes the pending input, feeds it to ImGui, runs the
 * test's callback inside one fixed window and keeps the resulting FrameInput in last_. The
 * collector, the clock and ImGui's own state carry over from frame to frame within a test.
 */
#pragma once
// A headless ImGui context fed through the runner's input layer, and SDL
// events built by hand (no SDL_Init needed).

#include <functional>
#include <string>

#include <SDL_events.h>
#include <gtest/gtest.h>
#include <imgui.h>

#include "runner/imgui_feed.hpp"
#include "runner/input_collector.hpp"

namespace velmora::runner::testing {

// The modifiers are whatever the caller passes; an earlier Ctrl press does not add itself. A
// Ctrl+C press needs KMOD_LCTRL here as well.
inline SDL_Event key_event(bool down, SDL_Scancode sc, SDL_Keycode sym, Uint16 mod = 0,
                           bool repeat = false) {
  SDL_Event e{};
  e.type = down ? SDL_KEYDOWN : SDL_KEYUP;
  e.key.state = down ? SDL_PRESSED : SDL_RELEASED;
  e.key.repeat = repeat ? 1 : 0;
  e.key.keysym.scancode = sc;
  e.key.keysym.sym = sym;
  e.key.keysym.mod = mod;
  return e;
}

inline SDL_Event text_event(const char* s) {
  SDL_Event e{};
  e.type = SDL_TEXTINPUT;
  SDL_strlcpy(e.text.text, s, sizeof(e.text.text));
  return e;
}

inline SDL_Event motion_event(int x, int y) {
  SDL_Event e{};
  e.type = SDL_MOUSEMOTION;
  e.motion.x = x;
  e.motion.y = y;
  return e;
}

inline SDL_Event button_event(bool down, int x, int y, Uint8 button = SDL_BUTTON_LEFT) {
  SDL_Event e{};
  e.type = down ? SDL_MOUSEBUTTONDOWN : SDL_MOUSEBUTTONUP;
  e.button.button = button;
  e.button.state = down ? SDL_PRESSED : SDL_RELEASED;
  e.button.clicks = 1;
  e.button.x = x;
  e.button.y = y;
  return e;
}

inline SDL_Event wheel_event(float x, float y, bool flipped = false) {
  SDL_Event e{};
  e.type = SDL_MOUSEWHEEL;
  e.wheel.preciseX = x;
  e.wheel.preciseY = y;
  e.wheel.x = static_cast<Sint32>(x);
  e.wheel.y = static_cast<Sint32>(y);
  e.wheel.direction = flipped ? SDL_MOUSEWHEEL_FLIPPED : SDL_MOUSEWHEEL_NORMAL;
  return e;
}

class HeadlessGui : public ::testing::Test {
 protected:
  void SetUp() override {
    ctx_ = ImGui::CreateContext();
    ImGuiIO& io = ImGui::GetIO();
    io.IniFilename = nullptr;
    install_imgui_platform(io);
    unsigned char* px = nullptr;
    int w = 0, h = 0;
    // ImGui needs a built font atlas before its first frame. With no renderer to ask for it, this
    // call forces the build and the pixels go unused.
    io.Fonts->GetTexDataAsRGBA32(&px, &w, &h);
  }
  void TearDown() override { ImGui::DestroyContext(ctx_); }

  void push(const SDL_Event& e) { ASSERT_TRUE(collector_.push(e)); }

  // One frame as the runner runs it: take input, feed ImGui, start the
  // frame, let `ui` handle and draw, end the frame.
  void frame(const std::function<void(FrameInput&)>& ui) {
    FrameInput in = collector_.take_frame(now_, 1.0f);
    now_ += 1.0 / 60;
    ImGuiIO& io = ImGui::GetIO();
    feed_imgui(io, collector_, in, {800, 600, 1.0f, 1.0f / 60});
    ImGui::NewFrame();
    // Must follow NewFrame, which is where ImGui updates WantTextInput.
    in.copy_requested = copy_request(in, io.WantTextInput);
    hide_consumed_from_imgui(io, collector_, in);
    ImGui::SetNextWindowPos(ImVec2(0, 0));
    ImGui::SetNextWindowSize(ImVec2(800, 600));
    ImGui::Begin("test", nullptr, ImGuiWindowFlags_NoDecoration);
    ui(in);
    ImGui::End();
    // Cleared before the input moves into last_, which outlives this frame.
    in.set_consume_hook(nullptr);
    ImGui::Render();
    last_ = std::move(in);
  }

  // Frames until every queued event has been taken.
  int drain(const std::function<void(FrameInput&)>& ui) {
    int n = 0;
    // Runs at least one frame even with an empty queue; the cap of 100 ends a queue that never
    // drains.
    do {
      frame(ui);
      ++n;
    } while (collector_.has_pending() && n < 100);
    return n;
  }

  InputCollector collector_;
  FrameInput last_;
  double now_ = 1.0;

 private:
  ImGuiContext* ctx_ = nullptr;
};

}  // namespace velmora::runner::testing
