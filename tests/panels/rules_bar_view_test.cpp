// The rules bar driven by pointer input: toggling, removing and reordering
// pills, and drops across pill kinds.

#include <gtest/gtest.h>

#include "panel_harness.hpp"
#include "panels/rules_bar_view.hpp"

namespace velmora::ui {
namespace {

using testing::make_tab;

class RulesBarView : public ::testing::Test {
 protected:
  RulesBarView() : tab(make_tab({{"alpha"}, {"beta"}, {"gamma"}})) {}

  void draw() {
    app::UiAction a;
    rules_bar(p.dc, bar, tab, a);
    if (!std::holds_alternative<app::ui_action::None>(a)) action = a;
  }
  // Left edge of item `i` of the bar.
  float item_x(std::size_t i) {
    auto items = rules_bar_items(tab.view);
    auto widths = rules_item_widths(p.dc.measure, tab, items);
    float x = bar.min.x;
    for (std::size_t k = 0; k < i; ++k)
      x += widths[k] + 6.0f;
    return x;
  }
  float mid_y() const { return bar.center().y; }

  testing::PanelHarness p;
  engine::TabDocument tab;
  Rect bar{{20, 100}, {780, 130}};
  app::UiAction action;
  std::function<void()> ui = [this] { draw(); };
};

TEST_F(RulesBarView, ClickingALabelTogglesAndMiddleClickRemoves) {
  tab.view.sorts = {{0}, {1}};
  p.settle(ui);
  // The toggle area starts after the 15-point drag strip.
  p.click(item_x(0) + 15 + 4, mid_y(), ui);
  EXPECT_FALSE(tab.view.sorts[0].enabled);
  EXPECT_TRUE(tab.grid.view_changed);
  p.click(item_x(0) + 15 + 4, mid_y(), ui);
  EXPECT_TRUE(tab.view.sorts[0].enabled);

  p.click(item_x(1) + 15 + 4, mid_y(), ui, /*middle*/ 2);
  ASSERT_EQ(tab.view.sorts.size(), 1u);
  EXPECT_EQ(tab.view.sorts[0].col, 0u);
}

TEST_F(RulesBarView, DraggingTheFirstPillOntoTheThirdReorders) {
  tab.view.sorts = {{0}, {1}, {2}};
  p.settle(ui);
  p.drag({item_x(0) + 7, mid_y()}, {item_x(2) + 30, mid_y()}, ui);
  ASSERT_EQ(tab.view.sorts.size(), 3u);
  EXPECT_EQ(tab.view.sorts[0].col, 1u);
  EXPECT_EQ(tab.view.sorts[1].col, 2u);
  EXPECT_EQ(tab.view.sorts[2].col, 0u);
}

TEST_F(RulesBarView, AFilterPillDroppedOnAGroupPillMovesNothing) {
  tab.view.group_by = {{0}, {1}};
  tab.view.filters = {view::FilterRule{2, view::FilterOp::Gt, 1.0}};
  p.settle(ui);
  // Items: group 0, group 1, separator, filter 0, chip.
  p.drag({item_x(3) + 7, mid_y()}, {item_x(0) + 30, mid_y()}, ui);
  EXPECT_EQ(tab.view.group_by[0].col, 0u);
  EXPECT_EQ(tab.view.group_by[1].col, 1u);
  EXPECT_EQ(tab.view.filters.size(), 1u);
}

TEST_F(RulesBarView, TheChipOpensTheEditorAndTheEditGlyphEditsThatRule) {
  tab.view.filters = {view::FilterRule{0, view::FilterOp::Gt, 1.0},
                      view::FilterRule{1, view::FilterOp::Lt, 2.0}};
  p.settle(ui);
  p.click(item_x(2) + 10, mid_y(), ui);
  EXPECT_TRUE(std::holds_alternative<app::ui_action::OpenFilterEditor>(action));
  // The edit glyph sits just before the 20-point remove area.
  auto items = rules_bar_items(tab.view);
  auto widths = rules_item_widths(p.dc.measure, tab, items);
  p.click(item_x(1) + widths[1] - 20 - 8, mid_y(), ui);
  EXPECT_EQ(action, app::UiAction(app::ui_action::EditFilter{1}));
}

}  // namespace
}  // namespace velmora::ui
