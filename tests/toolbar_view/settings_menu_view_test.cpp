// The Settings menu's scale fields in a headless toolkit context: a typed
// value is read strictly as a percent ("+5" is five percent, not five more;
// "12abc" is no number).

#include <gtest/gtest.h>

#include <SDL_scancode.h>
#include <imgui.h>
#include <imgui_internal.h>

#include "kit/draw_context.hpp"
#include "kit/headless.hpp"
#include "runner/frame.hpp"
#include "runner/store.hpp"
#include "session/prefs.hpp"
#include "toolbar/menus.hpp"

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

}  // namespace
}  // namespace velmora::ui
