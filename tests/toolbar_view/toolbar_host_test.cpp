// The toolbar row and its drop-down panels in a headless toolkit context:
// buttons found by their widget ids, clicked through the toolkit's input,
// and the tab or application state they change checked afterwards. The
// placement and closing arithmetic is tested with the toolbar logic.

#include <gtest/gtest.h>

#include <SDL_scancode.h>

#include "kit/layers.hpp"
#include "panel_logic/panel_fixture.hpp"
#include "panels/panel_harness.hpp"
#include "toolbar/toolbar_row.hpp"
#include "toolbar/toolbar_views.hpp"
#include "view/column_settings.hpp"

namespace velmora::ui {
namespace {

using testing::make_tab;

class ToolbarHostTest : public ::testing::Test {
 protected:
  ToolbarHostTest() {
    // Wide enough that the format and rules groups do not run into each other.
    ImGui::GetIO().DisplaySize = ImVec2(1280, 800);
    app_.tabs.push_back(make_tab({{"n"}, {"t", false}, {"m"}}));
    view::rebuild_column_settings(app_.tabs.front().view, 3);
  }

  void draw() {
    toolbar_host(h_.dc, app_, row_, [&](float) { ++filter_drawn_; });
  }
  std::function<void()> ui() {
    return [this] { draw(); };
  }
  void settle() { h_.settle(ui()); }
  // The centre of widget `id` as drawn in the last frame.
  kit::Vec2 at(kit::WidgetId id) {
    const kit::Response* r = h_.h.kit.responses().current(id);
    if (!r) r = h_.h.kit.responses().previous(id);
    EXPECT_NE(r, nullptr) << "widget not drawn";
    return r ? r->rect.center() : kit::Vec2{-100, -100};
  }
  void click(kit::WidgetId id) {
    const kit::Vec2 p = at(id);
    h_.click(p.x, p.y, ui());
    h_.frame(ui());
  }
  engine::TabDocument& tab() { return app_.tabs.front(); }

  testing::PanelHarness h_;
  app::AppState app_;
  Rect row_{{10, 0}, {1270, 46}};
  int filter_drawn_ = 0;
};

TEST_F(ToolbarHostTest, WithoutATabEveryPanelClosesAndPlaceholdersDraw) {
  app_.tabs.clear();
  app_.filter_panel.open = app_.heat_panel.options_open = app_.row_height_panel_open = true;
  app_.convert_panel_open = app_.number_format_panel_open = true;
  settle();
  EXPECT_FALSE(app_.filter_panel.open);
  EXPECT_FALSE(app_.heat_panel.options_open);
  EXPECT_FALSE(app_.row_height_panel_open);
  EXPECT_FALSE(app_.convert_panel_open);
  EXPECT_FALSE(app_.number_format_panel_open);
  EXPECT_EQ(filter_drawn_, 0);
}

// Each toggle opens its panel, a second click on it closes it, a press
// outside closes it and Escape closes it.
TEST_F(ToolbarHostTest, PanelTogglesOpenAndTheCloseRulesApply) {
  struct Case {
    const char* name;
    kit::WidgetId button;
    bool app::AppState::*flag;
  };
  const Case cases[] = {
      {"number format", toolbar_id("vl_number_format_toggle"),
       &app::AppState::number_format_panel_open},
      {"convert", toolbar_id("vl_convert_toggle"), &app::AppState::convert_panel_open},
      {"row height", toolbar_id("vl_row_lines_menu", 7), &app::AppState::row_height_panel_open},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    settle();
    click(c.button);
    ASSERT_TRUE(app_.*c.flag);
    settle();
    EXPECT_TRUE(app_.*c.flag) << "stays open while nothing is pressed";
    click(c.button);
    EXPECT_FALSE(app_.*c.flag) << "a second click on its button closes it";
    click(c.button);
    ASSERT_TRUE(app_.*c.flag);
    h_.click(400, 580, ui());
    EXPECT_FALSE(app_.*c.flag) << "a press outside closes it";
    click(c.button);
    ASSERT_TRUE(app_.*c.flag);
    h_.key(SDL_SCANCODE_ESCAPE, ui());
    EXPECT_FALSE(app_.*c.flag) << "Escape closes it";
  }
}

TEST_F(ToolbarHostTest, EscapeClosesEveryOpenPanelAtOnce) {
  app_.number_format_panel_open = app_.convert_panel_open = true;
  settle();
  ASSERT_TRUE(app_.number_format_panel_open && app_.convert_panel_open);
  h_.key(SDL_SCANCODE_ESCAPE, ui());
  EXPECT_FALSE(app_.number_format_panel_open);
  EXPECT_FALSE(app_.convert_panel_open);
}

// The Columns menu closes like a default menu: on the next click anywhere,
// a click on one of its rows included, after the row has acted.
TEST_F(ToolbarHostTest, ColumnsMenuClosesOnTheNextClickARowClickIncluded) {
  const kit::WidgetId popup = toolbar_id("vl_columns_menu_popup");
  const kit::WidgetId button = toolbar_id("vl_columns_button");
  auto open = [&] {
    click(button);
    settle();
    ASSERT_TRUE(kit::is_popup_open(popup));
  };
  settle();
  open();
  click(toolbar_id("vl_columns_row", 7, 1));
  ASSERT_EQ(tab().view.col_visible.size(), 3u);
  EXPECT_FALSE(tab().view.col_visible[1]) << "the row acted before the menu closed";
  EXPECT_TRUE(tab().view.col_visible[0]);
  settle();
  EXPECT_FALSE(kit::is_popup_open(popup)) << "a row click closes the menu";

  open();
  click(button);
  settle();
  EXPECT_FALSE(kit::is_popup_open(popup)) << "the second click on the button closes it";

  open();
  h_.click(640, 600, ui());
  settle();
  EXPECT_FALSE(kit::is_popup_open(popup)) << "a click outside closes it";
  EXPECT_FALSE(tab().view.col_visible[1]) << "and changes nothing";
}

TEST_F(ToolbarHostTest, HeightArrowsAndWrapButtonWriteTheView) {
  settle();
  click(toolbar_id("up", 7));
  EXPECT_EQ(tab().view.row_lines, 1);
  click(toolbar_id("up", 7));
  click(toolbar_id("down", 7));
  EXPECT_EQ(tab().view.row_lines, 1);
  tab().view.row_lines = 255;
  click(toolbar_id("down", 7));
  EXPECT_EQ(tab().view.row_lines, 0) << "fit goes back to auto";

  ASSERT_EQ(tab().view.col_wrap.size(), 3u);
  click(toolbar_id("vl_wrap_button", 7));
  for (const auto& w : tab().view.col_wrap)
    EXPECT_EQ(w, std::optional<bool>(true));
  click(toolbar_id("vl_wrap_button", 7));
  for (const auto& w : tab().view.col_wrap)
    EXPECT_EQ(w, std::optional<bool>(false));
}

TEST_F(ToolbarHostTest, HeatmapMainPartTogglesNumericColumnsAndTheChevronOpensOptions) {
  settle();
  click(toolbar_id("vl_heat_main", 7));
  ASSERT_EQ(tab().view.heat.size(), 3u);
  EXPECT_TRUE(tab().view.heat[0].has_value());
  EXPECT_FALSE(tab().view.heat[1].has_value()) << "text column";
  EXPECT_TRUE(tab().view.heat[2].has_value());
  click(toolbar_id("vl_heat_chevron", 7));
  EXPECT_TRUE(app_.heat_panel.options_open);
  settle();  // the options panel draws
  click(toolbar_id("vl_heat_swatch", static_cast<std::uint64_t>(view::HeatColor::Green)));
  EXPECT_EQ(tab().view.heat[0]->color, view::HeatColor::Green);
  EXPECT_TRUE(app_.heat_panel.options_open) << "a click inside keeps the panel open";
  click(toolbar_id("vl_heat_main", 7));
  EXPECT_FALSE(tab().view.heat[0].has_value());
  EXPECT_FALSE(tab().view.heat[2].has_value());
}

TEST_F(ToolbarHostTest, NumberFormatPanelStoresTheChosenSeparators) {
  settle();
  click(toolbar_id("vl_number_format_toggle"));
  settle();
  click(toolbar_id("thousands", ','));
  EXPECT_TRUE(tab().grid.number_format_choice.has_thousands);
  EXPECT_EQ(tab().grid.number_format_choice.thousands, ',');
  click(toolbar_id("decimal", ','));
  EXPECT_EQ(tab().grid.number_format_choice.decimal, ',');
  EXPECT_FALSE(tab().grid.number_format_choice.has_thousands)
      << "grouping with the decimal's own character is turned off";
  EXPECT_TRUE(app_.number_format_panel_open);
}

TEST_F(ToolbarHostTest, ConvertPanelBadgeOpensTheColumnMenuAndASecondClickClosesIt) {
  settle();
  click(toolbar_id("vl_convert_toggle"));
  settle();
  // The menu hangs under its badge, over the rows below: move it upwards.
  click(toolbar_id("vl_convert_row_badge", 7, 2));
  EXPECT_EQ(tab().grid.convert_popup_column, std::optional<std::uint64_t>(2));
  settle();
  EXPECT_EQ(tab().grid.convert_popup_column, std::optional<std::uint64_t>(2));
  click(toolbar_id("vl_convert_row_badge", 7, 0));
  EXPECT_EQ(tab().grid.convert_popup_column, std::optional<std::uint64_t>(0));
  click(toolbar_id("vl_convert_row_badge", 7, 0));
  settle();
  EXPECT_FALSE(tab().grid.convert_popup_column.has_value());
  EXPECT_TRUE(app_.convert_panel_open);
}

TEST_F(ToolbarHostTest, InARowTooNarrowForBothGroupsTheRulesGroupStaysAndItsPanelStaysOpen) {
  row_ = Rect{{10, 0}, {500, 46}};
  app_.filter_panel.open = true;
  settle();
  EXPECT_TRUE(app_.filter_panel.open);
  EXPECT_GT(filter_drawn_, 0);
}

TEST_F(ToolbarHostTest, TheColumnsListShowsItsLastRowWholeInEveryDensity) {
  for (const Density density : {Density::Compact, Density::Comfortable}) {
    h_.h.kit.apply_theme(Theme::Dark, density);
    auto menu = [&] { columns_menu(h_.dc, app_); };
    h_.settle(menu);
    const kit::Response* list =
        h_.h.kit.responses().previous(toolbar_id("vl_columns_menu", 0x7363726f6c6c));
    const kit::Response* last =
        h_.h.kit.responses().previous(toolbar_id("vl_columns_row", tab().tab_id, 2));
    ASSERT_TRUE(list && last);
    // The list ends where its last row does: nothing cut, no empty band.
    EXPECT_LE(last->rect.max.y, list->rect.max.y) << "density " << static_cast<int>(density);
    EXPECT_GE(last->rect.max.y, list->rect.max.y - 1.0f);
  }
}

}  // namespace
}  // namespace velmora::ui
