// What the kit asks of an event-driven loop that draws only on request: the
// frames a tooltip, a popup and a modal's backdrop need to show in full, and
// none after that; and Escape closing the toolkit popup on top.

#include <imgui.h>
#include <imgui_internal.h>

#include <gtest/gtest.h>

#include <functional>
#include <utility>

#include "headless.hpp"
#include "kit/interact.hpp"
#include "kit/layers.hpp"
#include "kit/text_paint.hpp"
#include "kit/tooltip.hpp"

namespace velmora::kit {
namespace {

using testing::Headless;

// Runs frames as the loop does while no input comes: another one only when
// the last asked for it, at once or after the time it named. Returns the
// number run; `limit` means the loop never went idle.
int run_until_idle(Headless& h, const std::function<void()>& ui, int limit = 600) {
  ImGuiIO& io = ImGui::GetIO();
  int frames = 0;
  for (; frames < limit; ++frames) {
    const Kit::Repaint rp = h.kit.take_repaint();
    if (!rp.now && !rp.after_s) break;
    const float wait = rp.now ? Headless::kFrameSeconds : static_cast<float>(*rp.after_s);
    io.DeltaTime = std::max(wait, 0.001f);
    h.frame(ui);
  }
  io.DeltaTime = Headless::kFrameSeconds;
  return frames;
}

bool window_shown(const char* name) {
  const ImGuiWindow* w = ImGui::FindWindowByName(name);
  return w && w->Active && !w->Hidden;
}

TEST(LoopFrames, TooltipAppearsUnderAStillPointerAndTheLoopThenIdles) {
  Headless h;
  Response r;
  auto ui = [&] {
    ImGui::SetCursorScreenPos(ImVec2(100, 100));
    r = allocate(h.kit, {80, 24}, Sense::Click);
    show_tooltip_text(h.kit, r, "Keyboard shortcuts");
  };
  h.frame(ui);
  h.kit.take_repaint();
  // The pointer arrives (one input frame), then stays still.
  h.pointer(120, 110);
  h.frame(ui);
  const int frames = run_until_idle(h, ui);
  EXPECT_LT(frames, 600) << "the loop never went idle";
  EXPECT_TRUE(window_shown("##Tooltip_00")) << "the tooltip is still hidden when the loop idles";
  // Once shown, a still pointer asks for nothing more.
  h.frame(ui);
  const Kit::Repaint rp = h.kit.take_repaint();
  EXPECT_FALSE(rp.now);
  EXPECT_FALSE(rp.after_s);
}

TEST(LoopFrames, ModalBackdropFadesInFullThenTheLoopIdles) {
  Headless h;
  constexpr WidgetId kModal = 41;
  bool open = false;
  auto ui = [&] {
    ModalFrame f = begin_modal(h.kit, kModal, open);
    if (f.visible) {
      text_label(h.kit, "About Velmora", h.kit.style().body());
      end_modal(h.kit);
    }
  };
  h.frame(ui);
  h.kit.take_repaint();
  open = true;  // a click's frame opened it
  h.frame(ui);
  const int frames = run_until_idle(h, ui);
  EXPECT_LT(frames, 600) << "the loop never went idle";
  EXPECT_FLOAT_EQ(GImGui->DimBgRatio, 1.0f) << "the backdrop stopped part-way through its fade";
  ASSERT_NE(GImGui->OpenPopupStack.Size, 0);
  const ImGuiWindow* w = GImGui->OpenPopupStack.back().Window;
  ASSERT_NE(w, nullptr);
  EXPECT_FALSE(w->Hidden);
}

TEST(LoopFrames, EscapeClosesTheToolkitPopupOnTopOnly) {
  Headless h;
  constexpr WidgetId kMenu = 51, kSubmenu = 52, kSelfClosing = 53;
  bool sub_handles_escape = false;
  bool open_menu = false, open_inner = false;
  auto ui = [&] {
    const Rect anchor{{20, 20}, {80, 40}};
    if (std::exchange(open_menu, false)) open_popup(kMenu);
    if (begin_popup_below(h.kit, kMenu, anchor)) {
      text_label(h.kit, "menu", h.kit.style().body());
      const WidgetId inner = sub_handles_escape ? kSelfClosing : kSubmenu;
      if (std::exchange(open_inner, false)) ImGui::OpenPopupEx(inner);
      if (begin_popup_below(h.kit, inner, {{200, 20}, {260, 40}})) {
        text_label(h.kit, "submenu", h.kit.style().body());
        if (sub_handles_escape) close_popup_on_escape(inner);
        end_popup(h.kit);
      }
      end_popup(h.kit);
    }
  };
  auto escape = [&] {
    h.key(SDL_SCANCODE_ESCAPE, true);
    h.frame(ui);
    h.key(SDL_SCANCODE_ESCAPE, false);
    h.frame(ui);
  };
  for (bool self : {false, true}) {
    sub_handles_escape = self;
    open_menu = true;
    h.frame(ui);
    open_inner = true;
    h.frame(ui);
    h.frame(ui);
    ASSERT_EQ(GImGui->OpenPopupStack.Size, 2) << self;
    escape();
    EXPECT_EQ(GImGui->OpenPopupStack.Size, 1) << "one Escape closes one popup; self " << self;
    EXPECT_TRUE(is_popup_open(kMenu)) << self;
    escape();
    EXPECT_FALSE(is_popup_open(kMenu)) << self;
  }
}

}  // namespace
}  // namespace velmora::kit
