// Submenu rows in a headless popup menu: their shape beside the menu's
// other rows, and when their submenu opens and closes.

#include <imgui.h>
#include <imgui_internal.h>

#include <gtest/gtest.h>

#include "headless.hpp"
#include "kit/layers.hpp"
#include "kit/shared_widgets.hpp"

namespace velmora::kit {
namespace {

using testing::Headless;

constexpr WidgetId kMenu = 0x6d656e75;
constexpr WidgetId kWidth = 0x77696474;
constexpr WidgetId kConvert = 0x636f6e76;
constexpr WidgetId kHoverArea = 0x686f7672;
constexpr float kSubmenuWidth = 150.0f;

Rect last_item() {
  ImVec2 a = ImGui::GetItemRectMin(), b = ImGui::GetItemRectMax();
  return {{a.x, a.y}, {b.x, b.y}};
}

Rect current_window() {
  ImGuiWindow* w = ImGui::GetCurrentWindow();
  return {{w->Pos.x, w->Pos.y}, {w->Pos.x + w->Size.x, w->Pos.y + w->Size.y}};
}

// A header-like menu: a plain row, two submenu rows, a plain row.
struct Menu {
  Headless h;
  bool open_menu = true;
  Rect sort_row, width_row, convert_row, hide_row, menu, width_menu;
  int auto_chosen = 0;

  void frame() {
    h.frame([&] {
      if (open_menu) ImGui::OpenPopupEx(kMenu);
      open_menu = false;
      ImGui::SetNextWindowPos(ImVec2(100, 100));
      ImGui::SetNextWindowSizeConstraints(ImVec2(200, 0), ImVec2(200, 1e6f));
      if (!ImGui::BeginPopupEx(kMenu, ImGuiWindowFlags_AlwaysAutoResize |
                                          ImGuiWindowFlags_NoTitleBar |
                                          ImGuiWindowFlags_NoSavedSettings))
        return;
      menu = current_window();
      menu_item(h.kit, "Sort ascending", std::nullopt);
      sort_row = last_item();
      const float y0 = ImGui::GetCursorScreenPos().y;
      if (begin_submenu(h.kit, "Width", kWidth, kSubmenuWidth, kHoverArea)) {
        width_menu = current_window();
        if (menu_item(h.kit, "Auto", std::nullopt)) {
          ++auto_chosen;
          ImGui::CloseCurrentPopup();
        }
        end_submenu();
      }
      const float y1 = ImGui::GetCursorScreenPos().y;
      if (begin_submenu(h.kit, "Convert", kConvert, kSubmenuWidth)) {
        menu_item(h.kit, "Text", std::nullopt);
        end_submenu();
      }
      const float y2 = ImGui::GetCursorScreenPos().y;
      menu_item(h.kit, "Hide column", std::nullopt);
      hide_row = last_item();
      const float gap = ImGui::GetStyle().ItemSpacing.y;
      width_row = {{sort_row.min.x, y0}, {sort_row.max.x, y1 - gap}};
      convert_row = {{sort_row.min.x, y1}, {sort_row.max.x, y2 - gap}};
      ImGui::EndPopup();
    });
  }
  void frames(int n) {
    for (int i = 0; i < n; ++i)
      frame();
  }
  void pointer(Vec2 p) { h.pointer(p.x, p.y); }
  // Hovers the Width row until its submenu shows.
  void open_width() {
    frames(2);
    pointer(width_row.center());
    frames(3);
  }
};

TEST(Submenu, RowsHaveTheMenuRowShape) {
  Menu m;
  m.frames(3);
  ASSERT_TRUE(is_popup_open(kMenu));
  EXPECT_FLOAT_EQ(m.width_row.height(), m.sort_row.height());
  EXPECT_FLOAT_EQ(m.convert_row.height(), m.sort_row.height());
  EXPECT_GE(m.width_row.height(), 22.0f);
  EXPECT_FLOAT_EQ(m.width_row.width(), m.sort_row.width());
  EXPECT_FLOAT_EQ(m.hide_row.min.y - m.convert_row.max.y, ImGui::GetStyle().ItemSpacing.y);
}

TEST(Submenu, OpensOnHoverBesideTheMenuAndClosesOnAnotherRow) {
  Menu m;
  m.open_width();
  ASSERT_TRUE(is_popup_open(kWidth));
  EXPECT_TRUE(is_popup_open(kMenu));
  EXPECT_FLOAT_EQ(m.width_menu.width(), kSubmenuWidth);
  EXPECT_GE(m.width_menu.min.x, m.menu.max.x - 2 * ImGui::GetStyle().ItemInnerSpacing.x);
  // Its first row lines up with the row that opened it.
  EXPECT_NEAR(m.width_menu.min.y + ImGui::GetStyle().WindowPadding.y, m.width_row.min.y, 1.0f);

  // The sibling submenu replaces it; a plain row closes it; the menu stays.
  m.pointer(m.convert_row.center());
  m.frames(3);
  EXPECT_FALSE(is_popup_open(kWidth));
  EXPECT_TRUE(is_popup_open(kConvert));
  m.pointer(m.hide_row.center());
  m.frames(3);
  EXPECT_FALSE(is_popup_open(kConvert));
  EXPECT_TRUE(is_popup_open(kMenu));
}

TEST(Submenu, StaysOpenWhileThePointerHeadsIntoIt) {
  Menu m;
  m.open_width();
  ASSERT_TRUE(is_popup_open(kWidth));
  // Down and right across "Convert", towards the submenu's left edge.
  const Vec2 start{m.width_row.max.x - 30, m.width_row.center().y};
  m.pointer(start);
  m.frames(2);
  m.pointer({m.width_row.max.x - 5, m.convert_row.min.y + 2});
  m.frames(1);
  EXPECT_TRUE(is_popup_open(kWidth));
  // Straight down onto "Hide column" is not towards it.
  m.pointer({m.hide_row.min.x + 10, m.hide_row.center().y});
  m.frames(3);
  EXPECT_FALSE(is_popup_open(kWidth));
}

TEST(Submenu, ChoosingAnItemClosesTheWholeMenu) {
  Menu m;
  m.open_width();
  ASSERT_TRUE(is_popup_open(kWidth));
  const Vec2 item{m.width_menu.center().x,
                  m.width_menu.min.y + ImGui::GetStyle().WindowPadding.y + 11};
  // The pointer reaches the item from its row, as a hand does.
  m.pointer({item.x, m.width_row.center().y});
  m.frames(1);
  m.pointer(item);
  m.frames(1);
  m.h.button(true);
  m.frames(1);
  m.h.button(false);
  m.frames(2);
  EXPECT_EQ(m.auto_chosen, 1);
  EXPECT_FALSE(is_popup_open(kWidth));
  EXPECT_FALSE(is_popup_open(kMenu));
}

}  // namespace
}  // namespace velmora::kit
