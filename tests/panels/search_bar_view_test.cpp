// The find and go-to faces driven by keyboard and pointer: focus requests,
// typing, Escape, the close button, the scope popup and the "Rows" switch.

#include <gtest/gtest.h>

#include "kit/layers.hpp"
#include "panel_harness.hpp"
#include "panels/panel_draw.hpp"
#include "panels/search_bar_view.hpp"

namespace velmora::ui {
namespace {

using testing::make_tab;

class SearchBarView : public ::testing::Test {
 protected:
  SearchBarView() : tab(make_tab({{"n"}, {"t", false}})) {
    tab.grid.search.open = true;
    tab.grid.search.focus_request = true;
  }
  testing::PanelHarness p;
  engine::TabDocument tab;
  Rect row{{0, 570}, {800, 600}};
  std::function<void()> ui = [this] { search_bar(p.dc, row, tab, nullptr, true); };
};

TEST_F(SearchBarView, TypingRestartsTheSearchAndEscapeKeepsTheQuery) {
  tab.grid.search.query = "ab";
  p.settle(ui);
  EXPECT_FALSE(tab.grid.search.focus_request);
  EXPECT_TRUE(tab.grid.search.input_focused);
  tab.grid.search_changed = false;
  tab.grid.search_hit = grid::SearchHit{1, 1};
  // The cursor was put at the end of the existing text.
  p.type("\xc3\xa9", ui);
  EXPECT_EQ(tab.grid.search.query, "ab\xc3\xa9");
  EXPECT_TRUE(tab.grid.search_changed);
  EXPECT_FALSE(tab.grid.search_hit.has_value());
  p.key(SDL_SCANCODE_ESCAPE, ui);
  EXPECT_EQ(tab.grid.search.query, "ab\xc3\xa9");
}

TEST_F(SearchBarView, KeysTypedInTheFrameThatOpensTheBarReachTheField) {
  // The bar is on screen; the shortcut and the first keys arrive together:
  // the frame that asks for the focus already holds "pe", the next ones "a"
  // and "r".
  tab.grid.search.focus_request = false;
  p.settle(ui);
  tab.grid.search.focus_request = true;
  p.type("pe", ui);
  EXPECT_FALSE(tab.grid.search.focus_request);
  p.type("a", ui);
  p.type("r", ui);
  EXPECT_EQ(tab.grid.search.query, "pear");
  EXPECT_TRUE(tab.grid.search.input_focused);
  p.settle(ui);
  EXPECT_EQ(tab.grid.search.query, "pear");  // nothing typed twice
}

TEST_F(SearchBarView, TheCloseButtonOnlyClosesTheBar) {
  tab.grid.search.query = "a";
  p.settle(ui);
  p.click(row.max.x - 8 - 11, row.center().y, ui);
  EXPECT_FALSE(tab.grid.search.open);
  EXPECT_EQ(tab.grid.search.query, "a");
}

TEST_F(SearchBarView, EscapeClosesTheScopePopupAndLeavesTheBarOpen) {
  tab.grid.search.focus_request = false;
  p.settle(ui);
  // Ids are made in the window the bar draws in.
  kit::WidgetId button = 0, popup = 0;
  p.frame([&] {
    ui();
    button = panel_id("vl_search_scope", tab.tab_id);
    popup = panel_id("vl_search_scope_popup", tab.tab_id);
  });
  const kit::Response* scope = p.h.kit.responses().previous(button);
  ASSERT_NE(scope, nullptr);
  const Vec2 at = scope->rect.center();
  p.click(at.x, at.y, ui);
  p.frame(ui);
  ASSERT_TRUE(kit::is_popup_open(popup));
  p.key(SDL_SCANCODE_ESCAPE, ui);
  EXPECT_FALSE(kit::is_popup_open(popup));
  EXPECT_TRUE(tab.grid.search.open);
}

TEST_F(SearchBarView, GotoFaceEditsItsOwnText) {
  tab.grid.search.mode = grid::SearchMode::Goto;
  tab.grid.search.query = "keep";
  p.settle(ui);
  p.type("3", ui);
  EXPECT_EQ(tab.grid.search.goto_input, "3");
  EXPECT_EQ(tab.grid.search.query, "keep");
  EXPECT_FALSE(tab.grid.search_changed);
}

}  // namespace
}  // namespace velmora::ui
