// The toolbar row and its drop-down panels in a headless toolkit context:
// buttons found by their widget ids, clicked through the toolkit's input,
// and the tab or application state they change checked afterwards. The
// placement and closing arithmetic is tested with the toolbar logic.

#include <gtest/gtest.h>

#include <SDL_scancode.h>
#include <imgui_internal.h>

#include "kit/imgui_util.hpp"
#include "kit/layers.hpp"
#include "panel_logic/filter_editor.hpp"
#include "panel_logic/panel_fixture.hpp"
#include "panels/filter_panel_view.hpp"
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

// The filter panel holding a combo box whose list of 30 entries reaches far
// below the panel, and a menu bar drawn before the toolbar, as the top bar is.
class PanelPopupsTest : public ToolbarHostTest {
 protected:
  void draw_with_popups() {
    // A menu bar's title opens its menu on the press.
    ImGui::SetNextWindowPos(ImVec2(0, 290));
    ImGui::SetNextWindowSize(ImVec2(300, 40));
    ImGui::Begin("bar", nullptr, ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_MenuBar);
    if (ImGui::BeginMenuBar()) {
      if (ImGui::BeginMenu("Title")) {
        if (ImGui::MenuItem("Item")) ++menu_items_;
        ImGui::EndMenu();
      }
      ImGui::EndMenuBar();
    }
    ImGui::End();
    toolbar_host(h_.dc, app_, row_, [&](float) {
      if (ImGui::BeginCombo("##list", "entry 0")) {
        combo_window_ = ImGui::GetCurrentWindow();
        for (int i = 0; i < 30; ++i) {
          ImGui::PushID(i);
          if (ImGui::Selectable("entry")) picked_ = i;
          ImGui::PopID();
        }
        ImGui::EndCombo();
      }
      combo_rect_ =
          Rect{kit::from_im(ImGui::GetItemRectMin()), kit::from_im(ImGui::GetItemRectMax())};
      ImGui::Dummy(ImVec2(100, 20));
      panel_bottom_ = ImGui::GetCurrentWindow()->Pos.y + ImGui::GetCurrentWindow()->Size.y;
    });
  }
  std::function<void()> popups_ui() {
    return [this] { draw_with_popups(); };
  }
  void open_list() {
    h_.settle(popups_ui());
    ASSERT_TRUE(app_.filter_panel.open);
    h_.click(combo_rect_.center().x, combo_rect_.center().y, popups_ui());
    h_.settle(popups_ui());
    ASSERT_TRUE(kit::any_popup_open()) << "the list is open";
    ASSERT_NE(combo_window_, nullptr);
  }

  ImGuiWindow* combo_window_ = nullptr;
  Rect combo_rect_;
  float panel_bottom_ = 0;
  int picked_ = -1;
  int menu_items_ = 0;
};

TEST_F(PanelPopupsTest, EscapeClosesThePanelAndTheListOpenOverItInOneFrame) {
  app_.filter_panel.open = true;
  open_list();
  h_.h.key(SDL_SCANCODE_ESCAPE, true);
  h_.frame(popups_ui());
  EXPECT_FALSE(app_.filter_panel.open) << "the first Escape closes the panel";
  h_.h.key(SDL_SCANCODE_ESCAPE, false);
  h_.settle(popups_ui());
  EXPECT_FALSE(kit::any_popup_open()) << "and the list over it";
}

TEST_F(PanelPopupsTest, APressInThePanelsListKeepsItOpenAPressInAnotherPopupDoesNot) {
  app_.filter_panel.open = true;
  open_list();
  // An entry of the list well below the panel's bottom edge.
  const ImVec2 p = combo_window_->Pos;
  const float y = panel_bottom_ + 60;
  ASSERT_LT(y, p.y + combo_window_->Size.y);
  h_.click(p.x + 20, y, popups_ui());
  EXPECT_GE(picked_, 0) << "the entry took the click";
  EXPECT_TRUE(app_.filter_panel.open) << "the panel's own list is part of it";

  // The menu open and the panel opened under it: a press on the menu's item
  // lands in a popup, but not in one of the panel's.
  app_.filter_panel.open = false;
  h_.settle(popups_ui());
  h_.click(22, 299, popups_ui());
  h_.settle(popups_ui());
  app_.filter_panel.open = true;
  h_.settle(popups_ui());
  ASSERT_TRUE(app_.filter_panel.open);
  ImGuiWindow* menu = GImGui->OpenPopupStack.empty() ? nullptr : GImGui->OpenPopupStack[0].Window;
  ASSERT_NE(menu, nullptr) << "the menu is open";
  h_.click(menu->Pos.x + 15, menu->Pos.y + 12, popups_ui());
  EXPECT_EQ(menu_items_, 1);
  EXPECT_FALSE(app_.filter_panel.open);
}

TEST_F(PanelPopupsTest, APressOnAMenuTitleClosesTheOpenPanelAndOpensTheMenu) {
  app_.filter_panel.open = true;
  h_.settle(popups_ui());
  ASSERT_TRUE(app_.filter_panel.open);
  h_.h.pointer(22, 299);
  h_.frame(popups_ui());
  h_.h.button(true);
  h_.frame(popups_ui());
  EXPECT_FALSE(app_.filter_panel.open);
  h_.h.button(false);
  h_.settle(popups_ui());
  EXPECT_TRUE(kit::any_popup_open()) << "the menu opened";
}

// The editor opened from the second rule's pill highlights that row and
// focuses its value field; the first click afterwards acts wherever it lands,
// also on a control drawn before that field.
TEST_F(ToolbarHostTest, TheFirstClickAfterAPillOpenedTheEditorActs) {
  struct Case {
    const char* name;
    bool remove;  // else the SQL query tab
    std::size_t rules_after;
    FilterPanelMode mode_after;
  };
  const Case cases[] = {
      {"the first rule's remove glyph", true, 1, FilterPanelMode::Builder},
      {"the SQL query tab", false, 2, FilterPanelMode::SqlQuery},
  };
  kit::WidgetId target = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    tab().view.filters = {view::FilterRule{1, view::FilterOp::Eq, std::string("a0")},
                          view::FilterRule{1, view::FilterOp::Eq, std::string("a1")}};
    app_.filter_panel.mode = FilterPanelMode::Builder;
    open_filter_editor(app_.filter_panel, &tab(), 1);
    app_.filter_panel.open = true;
    // The ids as the panel's window and the rows' id scope make them.
    auto content = [&](float w) {
      filter_panel(h_.dc, app_, w);
      ImGui::PushID(static_cast<int>(app_.filter_panel.rows_generation));
      const kit::WidgetId remove = panel_id("vl_fp_remove", 0);
      ImGui::PopID();
      target = c.remove ? remove : panel_id("vl_fp_sql");
    };
    auto ui = [&] { toolbar_host(h_.dc, app_, row_, content); };
    h_.settle(ui);
    h_.settle(ui);
    ASSERT_TRUE(app_.filter_panel.text_focused) << "the picked row has the keyboard";
    const kit::Response* r = h_.h.kit.responses().previous(target);
    ASSERT_NE(r, nullptr);
    const kit::Vec2 at = r->rect.center();
    h_.click(at.x, at.y, ui);
    h_.settle(ui);
    EXPECT_EQ(tab().view.filters.size(), c.rules_after);
    EXPECT_EQ(app_.filter_panel.mode, c.mode_after);
    EXPECT_FALSE(app_.filter_panel.selected) << "the press ended the highlight";
    EXPECT_TRUE(app_.filter_panel.open);
    h_.key(SDL_SCANCODE_ESCAPE, ui);
  }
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
