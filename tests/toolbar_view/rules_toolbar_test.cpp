// The rules toolbar and its two menus driven by pointer input in a headless
// toolkit context: placeholders without a tab, the Filter button and its
// anchor, menus that stay open while rows are clicked and close on a second
// click of their button or a press outside, and the edits of both menus.

#include <gtest/gtest.h>

#include <imgui.h>
#include <imgui_internal.h>

#include "kit/draw_context.hpp"
#include "kit/headless.hpp"
#include "kit/region.hpp"
#include "panel_logic/panel_fixture.hpp"
#include "runner/frame.hpp"
#include "runner/store.hpp"
#include "toolbar/rules_toolbar_view.hpp"
#include "toolbar/toolbar_parts.hpp"

namespace velmora::ui {
namespace {

using view::SortDir;
using view::SortKey;

constexpr Rect kRow{{0, 0}, {800, 46}};

class RulesToolbarTest : public ::testing::Test {
 protected:
  RulesToolbarTest() : frame_(input_, runner::Frame::Info{}, RepaintHandle(), widgets_) {}

  void add_tab() {
    app_.tabs.push_back(
        testing::make_tab({{"alpha"}, {"beta", false}, {"gamma"}, {"delta", false}}));
  }
  engine::TabDocument& tab() { return app_.tabs.front(); }

  void draw() {
    kit::DrawContext dc{h_.kit, frame_, palette(app_.prefs.theme), kit::make_measurer(h_.kit),
                        Instant{}};
    anchors_ = ToolbarAnchors{};
    for (auto& t : app_.tabs)
      t.grid.highlight_target = grid::highlight::None{};
    kit::begin_region(h_.kit, 1, kRow);
    rules_toolbar_host(dc, app_, anchors_);
    kit::end_region(h_.kit);
  }
  void frames(int n) {
    for (int i = 0; i < n; ++i)
      h_.frame(ui_);
  }
  void click(Vec2 at, int button = 0) {
    h_.click(at.x, at.y, ui_, button);
    frames(2);
  }

  // Item k of the row from its right end (0 Filter, 1 Group by, 2 Order by,
  // 3 separator, 4 rules toggle, 5 Go to row, 6 Find), measured as the view does.
  Rect item(std::size_t k) {
    const Rgba any{255, 255, 255, 255};
    const std::array<Vec2, 7> sizes{
        toolbar_menu_frame_size(h_.kit, toolbar_menu_job(0xE0DC, "Filter", any)),
        toolbar_menu_frame_size(h_.kit, toolbar_menu_job(0xE58A, "Group by", any)),
        toolbar_menu_frame_size(h_.kit, toolbar_menu_job(0xE047, "Order by", any)),
        Vec2{9, 20},
        kToolbarIconButtonSize,
        kToolbarIconButtonSize,
        kToolbarIconButtonSize};
    float right = kRow.max.x;
    for (std::size_t i = 0; i < k; ++i)
      right -= sizes[i].x + 2.0f;
    const float cy = kRow.center().y;
    return Rect{{right - sizes[k].x, cy - sizes[k].y / 2}, {right, cy + sizes[k].y / 2}};
  }
  // The open menu's window (the only popup of these tests).
  ImGuiWindow* menu_window() {
    ImGuiContext& g = *GImGui;
    return g.OpenPopupStack.empty() ? nullptr : g.OpenPopupStack.back().Window;
  }
  bool menu_open() { return menu_window() != nullptr; }
  // Centre of list row `i` of the open menu, rows `pitch` points apart.
  Vec2 menu_row(std::size_t i, float pitch, float x_offset = 40) {
    ImGuiWindow* w = menu_window();
    const float top = w->Pos.y + w->WindowPadding.y;
    return {w->Pos.x + w->WindowPadding.x + x_offset,
            top + pitch * static_cast<float>(i) + pitch / 2 - 1};
  }

  kit::testing::Headless h_;
  runner::FrameInput input_;
  runner::WidgetMemory widgets_;
  runner::Frame frame_;
  app::AppState app_;
  ToolbarAnchors anchors_;
  std::function<void()> ui_ = [this] { draw(); };
};

TEST_F(RulesToolbarTest, WithoutATabOnlyPlaceholdersShowAndNothingReacts) {
  frames(3);
  EXPECT_FALSE(anchors_.filter);
  for (std::size_t k : {0u, 1u, 4u, 6u})
    click(item(k).center());
  EXPECT_FALSE(app_.filter_panel.open);
  EXPECT_FALSE(menu_open());
}

TEST_F(RulesToolbarTest, FilterButtonRecordsItsAnchorAndTogglesThePanel) {
  add_tab();
  tab().view.filters.push_back(view::FilterRule{});
  frames(3);
  ASSERT_TRUE(anchors_.filter);
  EXPECT_NEAR(anchors_.filter->max.x, kRow.max.x, 0.5f) << "Filter stands at the right end";
  app_.filter_panel.selected = 3;
  click(item(0).center());
  EXPECT_TRUE(app_.filter_panel.open);
  EXPECT_EQ(app_.filter_panel.rows.size(), 1u) << "edit rows rebuilt from the tab's rules";
  EXPECT_FALSE(app_.filter_panel.selected);
  click(item(0).center());
  EXPECT_FALSE(app_.filter_panel.open);
}

TEST_F(RulesToolbarTest, GroupByMenuStaysOpenForRowClicksAndClosesOnItsButtonOutsideOrEscape) {
  add_tab();
  frames(3);
  click(item(1).center());
  ASSERT_TRUE(menu_open());
  const float pitch = 22.5f + 2.0f;  // mono 12.5 line plus padding, 2 apart
  click(menu_row(2, pitch));
  click(menu_row(0, pitch));
  ASSERT_TRUE(menu_open()) << "row clicks leave the menu open";
  ASSERT_EQ(tab().view.group_by.size(), 2u);
  EXPECT_EQ(tab().view.group_by[0].col, 2u);
  EXPECT_EQ(tab().view.group_by[1].col, 0u);
  EXPECT_TRUE(tab().grid.view_changed);

  tab().view.collapsed.insert({"x"});
  click(menu_row(2, pitch));  // removes level 1; column 0 becomes level 1
  ASSERT_EQ(tab().view.group_by.size(), 1u);
  EXPECT_EQ(tab().view.group_by[0].col, 0u);
  EXPECT_TRUE(tab().view.collapsed.empty());

  // A second click on the button closes the menu (and does not reopen it).
  click(item(1).center());
  EXPECT_FALSE(menu_open());
  click(item(1).center());
  EXPECT_TRUE(menu_open());
  click({100, 300});
  EXPECT_FALSE(menu_open());
  EXPECT_EQ(tab().view.group_by.size(), 1u);

  // Escape closes it too, for either rule menu.
  for (std::size_t button : {1u, 2u}) {
    click(item(button).center());
    ASSERT_TRUE(menu_open());
    h_.key(SDL_SCANCODE_ESCAPE, true);
    frames(1);
    h_.key(SDL_SCANCODE_ESCAPE, false);
    frames(1);
    EXPECT_FALSE(menu_open()) << "menu button " << button;
  }
}

TEST_F(RulesToolbarTest, GroupByHoverMarksTheColumnAndClearGroupingEmptiesTheList) {
  add_tab();
  tab().view.group_by = {{1, true}, {3, false}};
  frames(3);
  click(item(1).center());
  const float pitch = 22.5f + 2.0f;
  h_.pointer(menu_row(3, pitch).x, menu_row(3, pitch).y);
  frames(2);
  EXPECT_EQ(tab().grid.highlight_target, grid::HighlightTarget(grid::highlight::Columns{{3}}));
  // "Clear grouping" sits below the four rows and a separator.
  ImGuiWindow* w = menu_window();
  click({menu_row(0, pitch).x, w->Pos.y + w->Size.y - w->WindowPadding.y - 11});
  EXPECT_TRUE(tab().view.group_by.empty());
  EXPECT_TRUE(menu_open());
}

TEST_F(RulesToolbarTest, OrderByMenuCyclesRemovesAndSetsDirections) {
  add_tab();
  tab().view.col_visible = {1, 0, 1, 1};  // beta hidden: rows alpha, gamma, delta
  frames(3);
  click(item(2).center());
  ASSERT_TRUE(menu_open());
  const float pitch = 28.0f;
  click(menu_row(1, pitch));  // gamma: Asc appended
  EXPECT_EQ(tab().view.sorts, (std::vector<SortKey>{{2, SortDir::Asc, true}}));
  click(menu_row(0, pitch));  // alpha appended after it
  click(menu_row(1, pitch));  // gamma: Desc in place
  EXPECT_EQ(tab().view.sorts,
            (std::vector<SortKey>{{2, SortDir::Desc, true}, {0, SortDir::Asc, true}}));
  click(menu_row(1, pitch), /*secondary*/ 1);
  EXPECT_EQ(tab().view.sorts, (std::vector<SortKey>{{0, SortDir::Asc, true}}));
  ASSERT_TRUE(menu_open()) << "a secondary click inside keeps the menu open";

  // The descending button of alpha (the row's right 22 points) flips it in place.
  tab().view.sorts[0].enabled = false;
  ImGuiWindow* w = menu_window();
  const float row_right = w->Pos.x + w->Size.x - w->WindowPadding.x;
  click({row_right - 11, menu_row(0, pitch).y});
  EXPECT_EQ(tab().view.sorts, (std::vector<SortKey>{{0, SortDir::Desc, false}}));
  click({row_right - 25 - 11, menu_row(2, pitch).y});  // delta's ascending button appends
  EXPECT_EQ(tab().view.sorts.back(), (SortKey{3, SortDir::Asc, true}));

  tab().grid.view_changed = false;
  click({menu_row(0, pitch).x, w->Pos.y + w->Size.y - w->WindowPadding.y - 11});
  EXPECT_TRUE(tab().view.sorts.empty()) << "Clear all sorting";
  EXPECT_TRUE(tab().grid.view_changed);
}

TEST_F(RulesToolbarTest, RulesToggleAndSearchButtonsActOnTheActiveTab) {
  add_tab();
  frames(3);
  click(item(4).center());
  EXPECT_TRUE(tab().show_rules);
  click(item(6).center());  // Find
  EXPECT_TRUE(tab().grid.search.open);
  EXPECT_EQ(tab().grid.search.mode, grid::SearchMode::Find);
  EXPECT_FALSE(tab().show_rules);
  click(item(5).center());  // Go to row switches the open bar
  EXPECT_TRUE(tab().grid.search.open);
  EXPECT_EQ(tab().grid.search.mode, grid::SearchMode::Goto);
  click(item(5).center());
  EXPECT_FALSE(tab().grid.search.open);
  click(item(4).center());
  EXPECT_TRUE(tab().show_rules);
}

}  // namespace
}  // namespace velmora::ui
