/*
 * Copies the collected input into ImGui's IO structure before a frame and takes consumed key
 * presses back out during it. Held state comes from the collector, while text and pointer position
 * come from the frame's input. The consume hook ties the two together, so it has to be installed
 * again for each new FrameInput.
 */
#include "runner/imgui_feed.hpp"

#include <cfloat>

#include <SDL_scancode.h>
#include <imgui.h>

namespace velmora::runner {

void install_imgui_platform(ImGuiIO& io) {
  io.BackendPlatformName = "velmora_runner";
  io.BackendFlags |= ImGuiBackendFlags_HasMouseCursors;
  io.KeyMap[ImGuiKey_Tab] = SDL_SCANCODE_TAB;
  io.KeyMap[ImGuiKey_LeftArrow] = SDL_SCANCODE_LEFT;
  io.KeyMap[ImGuiKey_RightArrow] = SDL_SCANCODE_RIGHT;
  io.KeyMap[ImGuiKey_UpArrow] = SDL_SCANCODE_UP;
  io.KeyMap[ImGuiKey_DownArrow] = SDL_SCANCODE_DOWN;
  io.KeyMap[ImGuiKey_PageUp] = SDL_SCANCODE_PAGEUP;
  io.KeyMap[ImGuiKey_PageDown] = SDL_SCANCODE_PAGEDOWN;
  io.KeyMap[ImGuiKey_Home] = SDL_SCANCODE_HOME;
  io.KeyMap[ImGuiKey_End] = SDL_SCANCODE_END;
  io.KeyMap[ImGuiKey_Insert] = SDL_SCANCODE_INSERT;
  io.KeyMap[ImGuiKey_Delete] = SDL_SCANCODE_DELETE;
  io.KeyMap[ImGuiKey_Backspace] = SDL_SCANCODE_BACKSPACE;
  io.KeyMap[ImGuiKey_Space] = SDL_SCANCODE_SPACE;
  io.KeyMap[ImGuiKey_Enter] = SDL_SCANCODE_RETURN;
  io.KeyMap[ImGuiKey_Escape] = SDL_SCANCODE_ESCAPE;
  io.KeyMap[ImGuiKey_KeyPadEnter] = SDL_SCANCODE_KP_ENTER;
  io.KeyMap[ImGuiKey_A] = SDL_SCANCODE_A;
  io.KeyMap[ImGuiKey_C] = SDL_SCANCODE_C;
  io.KeyMap[ImGuiKey_V] = SDL_SCANCODE_V;
  io.KeyMap[ImGuiKey_X] = SDL_SCANCODE_X;
  io.KeyMap[ImGuiKey_Y] = SDL_SCANCODE_Y;
  io.KeyMap[ImGuiKey_Z] = SDL_SCANCODE_Z;
}

void feed_imgui(ImGuiIO& io, const InputCollector& held, const FrameInput& in,
                const FeedParams& p) {
  io.DisplaySize = ImVec2(p.points_w, p.points_h);
  io.DisplayFramebufferScale = ImVec2(p.ppp, p.ppp);
  // ImGui requires a positive time step after its first frame, so zero or negative times become
  // 0.1 ms.
  io.DeltaTime = p.delta_time > 0.0f ? p.delta_time : 1e-4f;

  if (auto focus = held.focus_event(); focus && !in.rerun) io.AddFocusEvent(*focus);

  // ImGui takes a position of -FLT_MAX as no mouse.
  if (in.pointer.pos) {
    io.MousePos = ImVec2(in.pointer.pos->x, in.pointer.pos->y);
  } else {
    io.MousePos = ImVec2(-FLT_MAX, -FLT_MAX);
  }
  // Both sides number the buttons left 0, right 1, middle 2, so the index passes straight through.
  for (int b = 0; b < 3; ++b)
    io.MouseDown[b] = held.button_down(b);
  // The collector still holds this batch's wheel during a rerun, so adding it again would scroll
  // twice.
  if (!in.rerun) {
    // ImGui scrolls left for a positive horizontal wheel; SDL's +x means right.
    io.MouseWheel += held.imgui_wheel().y;
    io.MouseWheelH -= held.imgui_wheel().x;
  }

  Mods m = held.mods();
  io.KeyCtrl = m.ctrl;
  io.KeyShift = m.shift;
  io.KeyAlt = m.alt;
  io.KeySuper = m.super;
  // Every entry is rewritten, so releases and suppressed keys show as up. KeysDown has 512 entries
  // in ImGui 1.86, which kScancodes must not exceed.
  for (int sc = 0; sc < InputCollector::kScancodes; ++sc)
    io.KeysDown[sc] = held.key_down_for_imgui(sc);

  std::string text = in.text();
  if (!text.empty()) io.AddInputCharactersUTF8(text.c_str());
}

void hide_consumed_from_imgui(ImGuiIO& io, InputCollector& held, FrameInput& in) {
  // The hook keeps references to all three arguments, so they must stay in place for as long as
  // keys may be consumed through it.
  in.set_consume_hook([&io, &held, &in](const KeyEvent& e) {
    held.suppress(e.scancode);
    if (e.scancode > 0 && e.scancode < InputCollector::kScancodes) {
      io.KeysDown[e.scancode] = false;
      // A duration of -1 is ImGui's value for a key that is up; a 0 left here would still count as
      // a fresh press.
      io.KeysDownDuration[e.scancode] = -1.0f;
      io.KeysDownDurationPrev[e.scancode] = -1.0f;
    }
    // The character queue is read by text fields during the frame: rebuild it
    // from what is still unconsumed.
    io.InputQueueCharacters.resize(0);
    std::string text = in.text();
    if (!text.empty()) io.AddInputCharactersUTF8(text.c_str());
  });
}

}  // namespace velmora::runner
