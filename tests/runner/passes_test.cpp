// Discard and rerun: the rerun sees no input events, so a click or a
// shortcut acts once, and the passes are capped.

#include "runner/frame_passes.hpp"

#include <SDL_keycode.h>

#include "headless_gui.hpp"

namespace velmora::runner::testing {
namespace {

class Passes : public HeadlessGui {
 protected:
  // Runs one presented frame of `update` the way the runner does.
  int present(const std::function<void(Frame&)>& update) {
    FrameInput in = collector_.take_frame(now_, 1.0f);
    now_ += 1.0 / 60;
    Frame frame(in, Frame::Info{}, RepaintHandle(), widgets_);
    ImGuiIO& io = ImGui::GetIO();
    PassSteps steps;
    steps.begin = [&](int pass) {
      feed_imgui(io, collector_, in, {800, 600, 1.0f, pass == 0 ? 1.0f / 60 : 1e-4f});
      ImGui::NewFrame();
      hide_consumed_from_imgui(io, collector_, in);
      ImGui::SetNextWindowPos(ImVec2(0, 0));
      ImGui::SetNextWindowSize(ImVec2(800, 600));
      ImGui::Begin("test", nullptr, ImGuiWindowFlags_NoDecoration);
    };
    steps.drop = [] {
      ImGui::End();
      ImGui::EndFrame();
    };
    int passes = run_frame_passes(frame, steps, update);
    ImGui::End();
    in.set_consume_hook(nullptr);
    ImGui::Render();
    outputs_ = frame.outputs();
    return passes;
  }

  WidgetMemory widgets_;
  Frame::Outputs outputs_;
};

TEST_F(Passes, RerunsSeeNoEventsAndActOnce) {
  ImVec2 center;
  int clicks = 0, shortcuts = 0;
  std::vector<int> passes_seen;
  bool discard_once = false;
  auto update = [&](Frame& f) {
    passes_seen.push_back(f.pass());
    if (f.input().consume_key(SDLK_w, Mods{.ctrl = true})) ++shortcuts;
    if (ImGui::Button("B", ImVec2(100, 30))) {
      ++clicks;
      f.set_clipboard_text("copied");
    }
    ImVec2 a = ImGui::GetItemRectMin(), b = ImGui::GetItemRectMax();
    center = ImVec2((a.x + b.x) / 2, (a.y + b.y) / 2);
    if (discard_once && f.pass() == 0) f.request_discard("measure");
  };
  present(update);
  int x = static_cast<int>(center.x), y = static_cast<int>(center.y);
  push(motion_event(x, y));
  push(button_event(true, x, y));
  present(update);

  discard_once = true;
  passes_seen.clear();
  push(button_event(false, x, y));  // the release completes the click ...
  push(key_event(true, SDL_SCANCODE_W, SDLK_w, KMOD_LCTRL));
  EXPECT_EQ(present(update), 2);  // ... in a frame that is run twice
  EXPECT_EQ(passes_seen, (std::vector<int>{0, 1}));
  EXPECT_EQ(clicks, 1);
  EXPECT_EQ(shortcuts, 1);
  EXPECT_EQ(outputs_.clipboard, "copied");  // effects of the first pass stay
  EXPECT_FALSE(outputs_.repaint);
}

TEST_F(Passes, AtMostTwoRerunsThenTheFrameIsKeptAndRepainted) {
  int passes = present([](Frame& f) { f.request_discard("never settles"); });
  EXPECT_EQ(passes, 1 + kMaxReruns);
  EXPECT_FALSE(outputs_.discard);
  EXPECT_TRUE(outputs_.repaint);
}

}  // namespace
}  // namespace velmora::runner::testing
