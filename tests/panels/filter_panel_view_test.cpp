// The filter editor's rows driven by the keyboard: a row picked through
// EditFilter takes the focus with its cursor at the end, and Enter commits
// what was typed onto that rule; and a "between" row whose parts all stay
// clear of its "Add" button.

#include <gtest/gtest.h>

#include "app_model/app_state.hpp"
#include "panel_harness.hpp"
#include "panel_logic/filter_editor.hpp"
#include "panels/filter_panel_view.hpp"

namespace velmora::ui {
namespace {

using testing::make_tab;

TEST(FilterPanelView, TypingIntoTheSelectedRowAndEnterCommitsIt) {
  testing::PanelHarness p;
  app::AppState app;
  app.tabs.push_back(make_tab({{"n"}, {"t", false}}));
  auto& tab = app.tabs[0];
  tab.view.filters = {view::FilterRule{1, view::FilterOp::Eq, std::string("a0")}};
  open_filter_editor(app.filter_panel, &tab, 0);
  auto ui = [&] { filter_panel(p.dc, app); };
  p.settle(ui);
  EXPECT_TRUE(app.filter_panel.text_focused);
  p.type("x", ui);
  EXPECT_FALSE(tab.grid.view_changed);  // never on a keystroke
  p.key(SDL_SCANCODE_RETURN, ui);
  ASSERT_EQ(tab.view.filters.size(), 1u);
  EXPECT_EQ(tab.view.filters[0].value, view::FilterValue(std::string("a0x")));
  EXPECT_TRUE(tab.grid.view_changed);
}

TEST(FilterPanelView, NoColumnsYetOffersNoControl) {
  testing::PanelHarness p;
  app::AppState app;
  app.tabs.emplace_back();
  app.filter_panel.open = true;
  auto ui = [&] { filter_panel(p.dc, app); };
  p.settle(ui);
  EXPECT_TRUE(app.filter_panel.rows.empty());
  EXPECT_FALSE(app.filter_panel.text_focused);
}

// The new-condition row as the panel lays it out, 414 points wide: "Add"
// takes the right 54 points, and a click anywhere on it adds the range
// (the "max" field once ran under its left part and took those clicks).
TEST(FilterPanelView, EveryPartOfTheAddButtonAddsABetweenRule) {
  constexpr float kRowWidth = 414, kTop = 100;
  for (float x : {kRowWidth - 52, kRowWidth - 27, kRowWidth - 2}) {
    SCOPED_TRACE(x);
    testing::PanelHarness p;
    auto tab = make_tab({{"price"}, {"city", false}});
    FilterEditRow row{"1", "5", 0, 6};  // price between 1 and 5
    ASSERT_EQ(filter_row_op(tab.buffer, row).values, 2u);
    bool added = false;
    auto ui = [&] {
      ImGui::SetCursorScreenPos(ImVec2(0, kTop));
      ImGui::PushStyleVar(ImGuiStyleVar_WindowPadding, ImVec2(0, 0));
      ImGui::BeginChild("panel", ImVec2(kRowWidth, 40));
      added = filter_value_field(p.dc, tab.buffer, row, false, kNewFilterRowKey, false, 0).button ||
              added;
      ImGui::EndChild();
      ImGui::PopStyleVar();
    };
    p.settle(ui);
    p.click(x, kTop + 11, ui);
    p.frame(ui);
    EXPECT_TRUE(added);
    EXPECT_EQ(row.value2_text, "5");
  }
}

}  // namespace
}  // namespace velmora::ui
