// The Settings menu's scale fields in a headless toolkit context: a typed
// value is read strictly as a percent ("+5" is five percent, not five more;
// "12abc" is no number), and a drag of UI Size follows the pointer while the
// scale it sets is applied under it.

#include <gtest/gtest.h>

#include <SDL_scancode.h>
#include <imgui.h>
#include <imgui_internal.h>

#include "kit/drag_field.hpp"
#include "kit/draw_context.hpp"
#include "kit/headless.hpp"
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

// The runner applies a new interface scale between frames: the pointer stays
// on its pixel while its position in points, and so the toolkit's pointer
// delta, jumps. The drag moves 0.01 per point moved since the press, points
// taken at the scale of the press.
TEST(UiSizeDrag, FollowsThePointerWhateverTheScaleDoesUnderIt) {
  struct Case {
    float display_scale;  // pixels per point at 100 %
    float moved_points;
    float want;
    bool last_move_with_release = false;  // the final move comes in the release's frame
  };
  const Case cases[] = {
      {1.0f, 48.0f, 1.48f},       {2.0f, 48.0f, 1.48f},
      {1.0f, -15.0f, 0.85f},      {1.0f, 300.0f, 2.0f},  // clamped at the top of the range
      {1.0f, 2.0f, 1.0f},  // within the drag threshold: a click, no change
      {1.0f, 48.0f, 1.48f, true}, {2.0f, -15.0f, 0.85f, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.display_scale << " x, " << c.moved_points << " points"
                                      << (c.last_move_with_release ? ", released moving" : ""));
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
    // The field sits at (100, 100) in points; the pointer is given in pixels.
    auto frame = [&](float px, float py, bool down) {
      const float ppp = scale * c.display_scale;
      io.DisplayFramebufferScale = ImVec2(ppp, ppp);
      io.MousePos = ImVec2(px / ppp, py / ppp);
      io.MouseDown[0] = down;
      h.frame([&] {
        ImGui::SetCursorScreenPos(ImVec2(100, 100));
        float edited = scale;
        if (kit::drag_field("##ui_size", edited, spec))
          scale = settle_scale(edited, scale, f.lo, f.hi);
      });
    };
    const float x0 = 110.0f * c.display_scale, y0 = 108.0f * c.display_scale;
    frame(x0, y0, false);
    frame(x0, y0, true);
    constexpr int kSteps = 12;
    const int held_steps = c.last_move_with_release ? kSteps - 1 : kSteps;
    for (int i = 1; i <= held_steps; ++i)
      frame(x0 + c.moved_points * c.display_scale * static_cast<float>(i) / kSteps, y0, true);
    frame(x0 + c.moved_points * c.display_scale, y0, false);
    const float dragged = scale;
    frame(x0 + c.moved_points * c.display_scale, y0, false);
    // The toolkit keeps pointer positions in whole points of the scale in
    // force: within one of those.
    EXPECT_NEAR(dragged, c.want, 0.015f);
    EXPECT_NEAR(scale, dragged, 1e-6f) << "the release keeps the value";
  }
}

}  // namespace
}  // namespace velmora::ui
