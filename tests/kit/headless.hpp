#pragma once
// A headless ImGui context with the kit's fonts baked, one full-screen
// window per frame, and helpers that drive the pointer and keys through
// ImGui 1.86's input fields. No window or GPU.

#include <functional>

#include <SDL_scancode.h>
#include <imgui.h>

#include "kit/kit.hpp"
#include "runner/imgui_feed.hpp"

namespace velmora::kit::testing {

class Headless {
 public:
  static constexpr float kFrameSeconds = 1.0f / 60.0f;

  Headless() {
    ctx_ = ImGui::CreateContext();
    ImGuiIO& io = ImGui::GetIO();
    io.IniFilename = nullptr;
    io.DisplaySize = ImVec2(800, 600);
    io.DeltaTime = kFrameSeconds;
    runner::install_imgui_platform(io);
    kit.apply_theme(ui::Theme::Dark, ui::Density::Compact);
    kit.fonts().rebuild(*io.Fonts, 1.0f);
  }
  ~Headless() { ImGui::DestroyContext(ctx_); }
  Headless(const Headless&) = delete;
  Headless& operator=(const Headless&) = delete;

  // One frame; `ui` runs inside a window covering the screen.
  void frame(const std::function<void()>& ui) {
    begin();
    ui();
    end();
  }
  void begin() {
    if (kit.fonts().needs_rebuild()) kit.fonts().rebuild(*ImGui::GetIO().Fonts, 1.0f);
    ImGui::NewFrame();
    kit.begin_frame(next_input);
    ImGui::SetNextWindowPos(ImVec2(0, 0));
    ImGui::SetNextWindowSize(ImGui::GetIO().DisplaySize);
    ImGui::Begin("headless", nullptr,
                 ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_NoSavedSettings |
                     ImGuiWindowFlags_NoBringToFrontOnFocus);
  }
  void end() {
    ImGui::End();
    kit.end_frame();
    ImGui::Render();
  }

  void pointer(float x, float y) { ImGui::GetIO().MousePos = ImVec2(x, y); }
  void button(bool down, int b = 0) { ImGui::GetIO().MouseDown[b] = down; }
  void key(SDL_Scancode sc, bool down) { ImGui::GetIO().KeysDown[sc] = down; }

  // Press and release at (x, y) over three frames, running `ui` each time.
  void click(float x, float y, const std::function<void()>& ui, int b = 0) {
    pointer(x, y);
    frame(ui);
    button(true, b);
    frame(ui);
    button(false, b);
    frame(ui);
  }

  Kit kit;
  KitFrameInput next_input;  // handed to the kit at every frame

 private:
  ImGuiContext* ctx_ = nullptr;
};

}  // namespace velmora::kit::testing
