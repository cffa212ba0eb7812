// The Settings menu's scale fields in a headless toolkit context: a typed
// value is read strictly as a percent ("+5" is five percent, not five more;
// "12abc" is no number), a drag of UI Size follows the pointer's pixels while
// the scale it sets is applied under it, and the menu is as wide as its widest
// row at every UI Size.

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include <SDL_scancode.h>
#include <imgui.h>
#include <imgui_internal.h>

#include "kit/drag_field.hpp"
#include "kit/draw_context.hpp"
#include "kit/headless.hpp"
#include "kit/shared_widgets.hpp"
#include "runner/frame.hpp"
#include "runner/store.hpp"
#include "session/prefs.hpp"
#include "toolbar/menus.hpp"
#include "toolbar_logic/settings_menu.hpp"

namespace velmora::ui {
namespace {

class SettingsMenuView : public ::testing::Test {
 protected:
  SettingsMenuView() : frame_(input_, runner::Frame::Info{}, RepaintHandle(), widgets_) {}

  // One frame of the menu; `enter_field` asks the named field for typed
  // input, as Enter on the focused field does.
  void run_frame(std::string_view enter_field = {}) {
    h_.frame([&] {
      if (!enter_field.empty()) {
        ImGui::PushID(enter_field.data(), enter_field.data() + enter_field.size());
        GImGui->NavActivateInputId = ImGui::GetID("##scale");
        ImGui::PopID();
      }
      kit::DrawContext dc{h_.kit, frame_, palette(prefs_.theme), kit::make_measurer(h_.kit),
                          Instant{}};
      settings_menu(dc, prefs_);
    });
  }
  // Types `text` into the Text Size field and presses Enter.
  void type_text_size(const char* text) {
    run_frame("Text Size");
    run_frame();
    ImGui::GetIO().AddInputCharactersUTF8(text);
    run_frame();
    h_.key(SDL_SCANCODE_RETURN, true);
    run_frame();
    h_.key(SDL_SCANCODE_RETURN, false);
    run_frame();
    run_frame();
  }

  kit::testing::Headless h_;
  runner::FrameInput input_;
  runner::WidgetMemory widgets_;
  runner::Frame frame_;
  session::Prefs prefs_;
};

TEST_F(SettingsMenuView, TypedTextIsReadStrictlyAsAPercent) {
  struct Case {
    const char* typed;
    float before, after;
  };
  const Case cases[] = {
      {"150", 1.0f, 1.5f},   {"125%", 1.0f, 1.25f}, {"+5", 1.0f, 0.6f},  // five percent, clamped
      {"12abc", 1.3f, 1.3f}, {"*2", 1.0f, 1.0f},    {"250 %", 1.0f, 2.0f},
  };
  for (const Case& c : cases) {
    prefs_.cell_font_scale = c.before;
    run_frame();
    type_text_size(c.typed);
    EXPECT_FLOAT_EQ(prefs_.cell_font_scale, c.after) << "typed '" << c.typed << "'";
    EXPECT_FLOAT_EQ(prefs_.interface_scale, 1.0f);
  }
}

// The menu is as wide as its widest row at the scale in force: at every UI
// Size each row has the room it was measured for, so none is shortened.
TEST(SettingsMenuWidth, FitsItsWidestRowAtEveryUiSize) {
  for (const float ui_size : {0.8f, 0.9f, 1.0f, 1.1f, 1.25f, 1.3f, 1.5f, 1.75f, 2.0f}) {
    SCOPED_TRACE(::testing::Message() << "UI Size " << ui_size);
    kit::testing::Headless h;
    ImGuiIO& io = ImGui::GetIO();
    io.DisplayFramebufferScale = ImVec2(ui_size, ui_size);
    io.DisplaySize = ImVec2(1280.0f / ui_size, 800.0f / ui_size);
    runner::FrameInput input;
    runner::WidgetMemory widgets;
    runner::Frame frame(input, runner::Frame::Info{}, RepaintHandle(), widgets);
    session::Prefs prefs;
    float width = 0.0f, avail = 0.0f;
    bool shown = false;
    for (int i = 0; i < 6; ++i) {
      if (h.kit.fonts().needs_rebuild() || h.kit.fonts().pixels_per_point() != ui_size)
        h.kit.fonts().rebuild(*io.Fonts, ui_size);
      h.frame([&] {
        kit::DrawContext dc{h.kit, frame, palette(prefs.theme), kit::make_measurer(h.kit),
                            Instant{}};
        const ImGuiID id = ImGui::GetID("Settings");
        if (!ImGui::IsPopupOpen(id, ImGuiPopupFlags_None)) ImGui::OpenPopupEx(id);
        width = settings_menu_width(h.kit, dc.palette);
        ImGui::SetNextWindowPos(ImVec2(133.3f / ui_size, 27.0f / ui_size));
        ImGui::SetNextWindowContentSize(ImVec2(width, 0.0f));
        // The flags of the menu bar's menus.
        if (ImGui::BeginPopupEx(id, ImGuiWindowFlags_ChildMenu | ImGuiWindowFlags_AlwaysAutoResize |
                                        ImGuiWindowFlags_NoMove | ImGuiWindowFlags_NoTitleBar |
                                        ImGuiWindowFlags_NoSavedSettings |
                                        ImGuiWindowFlags_NoNavFocus)) {
          avail = ImGui::GetContentRegionAvail().x;
          shown = !ImGui::GetCurrentWindow()->Hidden;
          settings_menu(dc, prefs);
          ImGui::EndPopup();
        }
      });
    }
    ASSERT_TRUE(shown);
    const float widest =
        kit::list_row_width(h.kit, "Automatically check for updates", std::nullopt);
    EXPECT_GE(width, widest);
    EXPECT_GE(avail, widest) << "the row has " << avail << " of the " << widest << " it needs";
  }
}

// The runner applies a new interface scale between frames: the pointer stays
// on its pixel while its position in points, and so the toolkit's pointer
// delta, jumps, and ImGui floors that position to whole points. The drag
// moves 0.01 per point moved since the press, measured in pixels and taken
// as points at the scale of the press.
TEST(UiSizeDrag, FollowsThePointersPixelsWhateverTheScaleDoesUnderIt) {
  struct Case {
    float display_scale;  // pixels per point at 100 %
    float moved_points;
    float want;
    bool last_move_with_release = false;  // the final move comes in the release's frame
    bool out_and_back = false;            // out to the move, then back to the press
  };
  const Case cases[] = {
      {1.0f, 48.0f, 1.48f},
      {2.0f, 48.0f, 1.48f},
      {1.25f, 48.0f, 1.48f},
      {1.0f, 47.0f, 1.47f},
      {1.0f, -15.0f, 0.85f},
      {1.0f, 300.0f, 2.0f},  // clamped at the top of the range
      {1.0f, 2.0f, 1.0f},    // within the drag threshold: a click, no change
      {1.0f, 48.0f, 1.48f, true},
      {2.0f, -15.0f, 0.85f, true},
      {1.0f, 61.0f, 1.0f, false, true},
      {1.25f, 37.0f, 1.0f, true, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.display_scale << " x, " << c.moved_points << " points"
                                      << (c.last_move_with_release ? ", released moving" : "")
                                      << (c.out_and_back ? ", out and back" : ""));
    kit::testing::Headless h;
    ImGuiIO& io = ImGui::GetIO();
    const ScaleField& f = ui_size_field();
    kit::DragFieldSpec spec;
    spec.lo = f.lo;
    spec.hi = f.hi;
    spec.speed = f.speed;
    spec.format = percent_drag_format;
    spec.parse = percent_drag_parse;
    float scale = 1.0f;
    // The field sits at (100, 100) in points; the pointer is given in pixels,
    // as the runner has it.
    auto frame = [&](float px, float py, bool down) {
      const float ppp = scale * c.display_scale;
      io.DisplayFramebufferScale = ImVec2(ppp, ppp);
      io.MousePos = ImVec2(px / ppp, py / ppp);
      io.MouseDown[0] = down;
      spec.pointer_window = kit::Vec2{px, py};
      spec.window_to_points = 1.0f / ppp;
      h.frame([&] {
        ImGui::SetCursorScreenPos(ImVec2(100, 100));
        float edited = scale;
        if (kit::drag_field("##ui_size", edited, spec))
          scale = settle_scale(edited, scale, f.lo, f.hi);
      });
    };
    const float x0 = std::round(110.0f * c.display_scale),
                y0 = std::round(108.0f * c.display_scale);
    frame(x0, y0, false);
    frame(x0, y0, true);
    // Whole pixels along the way, as the window system reports them.
    std::vector<float> path;
    constexpr int kSteps = 12;
    const float out_px = std::round(c.moved_points * c.display_scale);
    for (int i = 1; i <= kSteps; ++i)
      path.push_back(x0 + std::round(out_px * static_cast<float>(i) / kSteps));
    if (c.out_and_back) {
      for (int i = kSteps - 1; i >= 0; --i)
        path.push_back(x0 + std::round(out_px * static_cast<float>(i) / kSteps));
    }
    const std::size_t held = c.last_move_with_release ? path.size() - 1 : path.size();
    for (std::size_t i = 0; i < held; ++i)
      frame(path[i], y0, true);
    frame(path.back(), y0, false);
    const float dragged = scale;
    frame(path.back(), y0, false);
    EXPECT_NEAR(dragged, c.want, 1e-5f);
    EXPECT_NEAR(scale, dragged, 1e-6f) << "the release keeps the value";
  }
}

}  // namespace
}  // namespace velmora::ui
