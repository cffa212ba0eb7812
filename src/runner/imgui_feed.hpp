#pragma once
// Hands the runner's input to ImGui 1.86's old input model (KeysDown indexed
// by SDL scancode, MouseDown, MouseWheel, the character queue) and hides
// consumed presses from the widgets. Main thread only; needs a current context.

#include "runner/input.hpp"
#include "runner/input_collector.hpp"

struct ImGuiIO;

namespace velmora::runner {

// Key map and backend flags; call once after creating the context.
void install_imgui_platform(ImGuiIO& io);

struct FeedParams {
  float points_w = 0, points_h = 0;  // DisplaySize
  float ppp = 1;                     // DisplayFramebufferScale
  float delta_time = 1.0f / 60.0f;   // real seconds since the last frame (ImGui's clock)
};

// Before ImGui::NewFrame.
void feed_imgui(ImGuiIO& io, const InputCollector& held, const FrameInput& in, const FeedParams& p);

// After ImGui::NewFrame: from now on consuming a press in `in` hides it from
// ImGui for this frame (key state, key timing, its typed text) and keeps the
// key hidden until release.
void hide_consumed_from_imgui(ImGuiIO& io, InputCollector& held, FrameInput& in);

}  // namespace velmora::runner
