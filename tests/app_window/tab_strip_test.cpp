// The tab strip drawn headless: the close box belongs to its tab for every
// button. A main or middle click on it closes the tab, a right click on it
// opens the tab's menu, like the rest of the tab.

#include "app_window/tab_strip_view.hpp"

#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <imgui.h>
#include <imgui_internal.h>

#include "app_model/tab_strip.hpp"
#include "panel_logic/panel_fixture.hpp"
#include "panels/panel_harness.hpp"

namespace velmora::app::window {
namespace {

enum Button { kMain = 0, kSecondary = 1, kMiddle = 2 };

struct Strip {
  ui::testing::PanelHarness ph;
  AppState app;
  ShellRequests requests;
  const kit::Rect rect{{0, 0}, {800, kTabStripHeight}};

  Strip() {
    for (const char* title : {"first.csv", "second.csv"}) {
      engine::TabDocument tab = ui::testing::make_tab({{"a"}}, 2);
      tab.title = title;
      app.tabs.push_back(std::move(tab));
    }
  }
  void draw() { draw_tab_strip(ph.dc, app, rect, requests); }
  std::function<void()> ui() {
    return [this] { draw(); };
  }
  // The centre of tab 0's close box and of its title.
  ImVec2 close_box() const {
    const float w = tab_width(app.tabs[0], ph.dc.measure);
    return ImVec2(w - 15.0f, rect.center().y);
  }
  ImVec2 title() const { return ImVec2(20.0f, rect.center().y); }
  std::vector<std::string> titles() const {
    std::vector<std::string> out;
    for (const engine::TabDocument& t : app.tabs)
      out.push_back(t.title);
    return out;
  }
  int open_menus() const { return GImGui->OpenPopupStack.Size; }
};

TEST(TabStrip, TheCloseBoxClosesOnMainAndMiddleClicksAndOpensTheMenuOnARightClick) {
  struct Case {
    const char* name;
    bool on_close_box;
    int button;
    std::vector<std::string> left;
    int menus;
  };
  const std::vector<Case> cases = {
      {"main click on the close box", true, kMain, {"second.csv"}, 0},
      {"middle click on the close box", true, kMiddle, {"second.csv"}, 0},
      {"middle click on the title", false, kMiddle, {"second.csv"}, 0},
      {"right click on the close box", true, kSecondary, {"first.csv", "second.csv"}, 1},
      {"right click on the title", false, kSecondary, {"first.csv", "second.csv"}, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Strip s;
    s.ph.settle(s.ui());
    const ImVec2 at = c.on_close_box ? s.close_box() : s.title();
    s.ph.click(at.x, at.y, s.ui(), c.button);
    s.ph.frame(s.ui());
    EXPECT_EQ(s.titles(), c.left);
    EXPECT_EQ(s.open_menus(), c.menus);
  }
}

TEST(TabStrip, TheMenuOpenedOnTheCloseBoxActsOnItsTab) {
  Strip s;
  s.ph.settle(s.ui());
  const ImVec2 box = s.close_box();
  s.ph.click(box.x, box.y, s.ui(), kSecondary);
  s.ph.settle(s.ui());
  ASSERT_EQ(s.open_menus(), 1);
  // "Close tab" is the menu's first row.
  const ImGuiWindow* menu = GImGui->OpenPopupStack[0].Window;
  ASSERT_NE(menu, nullptr);
  const ImVec2 pad = ImGui::GetStyle().WindowPadding;
  s.ph.click(menu->Pos.x + pad.x + 30.0f, menu->Pos.y + pad.y + 8.0f, s.ui());
  s.ph.frame(s.ui());
  EXPECT_EQ(s.titles(), (std::vector<std::string>{"second.csv"}));
  EXPECT_EQ(s.open_menus(), 0);
}

}  // namespace
}  // namespace velmora::app::window
