// The filter editor's rows driven by the keyboard: a row picked through
// EditFilter takes the focus with its cursor at the end, and Enter commits
// what was typed onto that rule.

#include <gtest/gtest.h>

#include "app_model/app_state.hpp"
#include "panel_harness.hpp"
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

}  // namespace
}  // namespace velmora::ui
