// Keyboard focus over the kit's rows in a headless ImGui context: Up and
// Down move over the rows of the popup on top, Space and Enter work the
// focused row as a click does, and nothing moves without a popup or while a
// text field has the keyboard.

#include <imgui.h>
#include <imgui_internal.h>

#include <gtest/gtest.h>

#include <string>

#include "headless.hpp"
#include "kit/layers.hpp"
#include "kit/row_focus.hpp"
#include "kit/shared_widgets.hpp"

namespace velmora::kit {
namespace {

using testing::Headless;

TEST(RowFocus, StepsOverRowsAndHoldsAtTheEnds) {
  const std::vector<WidgetId> rows{11, 22, 33};
  struct Case {
    std::optional<WidgetId> from;
    int delta;
    WidgetId to;
  };
  for (const Case& c : {Case{std::nullopt, 1, 11}, Case{std::nullopt, -1, 33}, Case{11, 1, 22},
                        Case{33, 1, 33}, Case{11, -1, 11}, Case{22, -1, 11}, Case{99, 1, 11}}) {
    EXPECT_EQ(step_focus(rows, c.from, c.delta), c.to)
        << "from " << c.from.value_or(0) << " by " << c.delta;
  }
}

// A popup "menu" with three check rows and a command row; `field` adds a
// text field above them.
struct Menu {
  Headless h;
  std::array<bool, 3> checked{};
  int commands = 0;
  bool open_it = true;
  bool field = false;
  char text[32] = {};
  Rect field_rect;

  void frame(bool popup = true) {
    h.frame([&] {
      if (!popup) {
        rows();
        return;
      }
      if (open_it) ImGui::OpenPopup("menu");
      open_it = false;
      ImGui::SetNextWindowPos(ImVec2(100, 100));
      if (ImGui::BeginPopup("menu")) {
        rows();
        ImGui::EndPopup();
      }
    });
  }
  void rows() {
    if (field) {
      ImGui::InputText("##field", text, sizeof text);
      field_rect = {{ImGui::GetItemRectMin().x, ImGui::GetItemRectMin().y},
                    {ImGui::GetItemRectMax().x, ImGui::GetItemRectMax().y}};
    }
    for (int i = 0; i < 3; ++i) {
      ImGui::PushID(i);
      list_row(h.kit, h.kit.palette(), checked[static_cast<std::size_t>(i)],
               "row " + std::to_string(i));
      ImGui::PopID();
    }
    if (menu_item(h.kit, "Command", std::nullopt)) ++commands;
  }
  void tap(SDL_Scancode sc, bool popup = true) {
    h.key(sc, true);
    frame(popup);
    h.key(sc, false);
    frame(popup);
  }
};

TEST(RowFocus, ArrowsMoveAndSpaceOrEnterWorkTheFocusedRow) {
  Menu m;
  m.frame();
  m.frame();
  ASSERT_EQ(GImGui->OpenPopupStack.Size, 1);
  m.tap(SDL_SCANCODE_DOWN);  // the first row
  m.tap(SDL_SCANCODE_DOWN);  // the second
  m.tap(SDL_SCANCODE_SPACE);
  EXPECT_EQ(m.checked, (std::array<bool, 3>{false, true, false}));
  m.tap(SDL_SCANCODE_UP);
  m.tap(SDL_SCANCODE_RETURN);
  EXPECT_EQ(m.checked, (std::array<bool, 3>{true, true, false}));
  for (int i = 0; i < 5; ++i)
    m.tap(SDL_SCANCODE_DOWN);  // holds on the last row
  m.tap(SDL_SCANCODE_KP_ENTER);
  EXPECT_EQ(m.commands, 1);
  EXPECT_EQ(m.checked, (std::array<bool, 3>{true, true, false}));
  // A held key repeats the move.
  m.h.key(SDL_SCANCODE_UP, true);
  for (int i = 0; i < 60; ++i)
    m.frame();
  m.h.key(SDL_SCANCODE_UP, false);
  m.frame();
  m.tap(SDL_SCANCODE_SPACE);
  EXPECT_EQ(m.checked, (std::array<bool, 3>{false, true, false}));
}

TEST(RowFocus, KeysReachNoRowWithoutAPopupOrWhileATextFieldTypes) {
  Menu bare;
  bare.frame(false);
  bare.tap(SDL_SCANCODE_DOWN, false);
  bare.tap(SDL_SCANCODE_SPACE, false);
  EXPECT_EQ(bare.checked, (std::array<bool, 3>{}));

  Menu typing;
  typing.field = true;
  typing.frame();
  typing.frame();
  // Click into the field: it takes the keyboard.
  typing.h.pointer(typing.field_rect.center().x, typing.field_rect.center().y);
  typing.frame();
  typing.h.button(true);
  typing.frame();
  typing.h.button(false);
  typing.frame();
  ASSERT_TRUE(ImGui::GetIO().WantTextInput);
  typing.tap(SDL_SCANCODE_DOWN);
  typing.tap(SDL_SCANCODE_SPACE);
  EXPECT_EQ(typing.checked, (std::array<bool, 3>{}));
}

}  // namespace
}  // namespace velmora::kit
