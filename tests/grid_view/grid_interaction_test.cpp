// Pointer work on a tab's grid, headless: resizing a column by its border,
// auto-sizing it by a double click there, moving a column by its grip,
// panning the table with Alt held, the disk banner's Reload button and the
// column hint outline. Each checks the widths, order, scroll position,
// action or drawing it leaves behind.

#include <cmath>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "grid_harness.hpp"
#include "kit/imgui_util.hpp"
#include "kit/text_layout.hpp"
#include "panel_logic/panel_fixture.hpp"
#include "view/column_settings.hpp"

namespace velmora::grid {
namespace {

using ui::testing::ColSpec;

engine::TabDocument grid_tab(std::size_t columns, std::size_t rows,
                             const std::string& name = "col") {
  std::vector<ColSpec> specs;
  for (std::size_t c = 0; c < columns; ++c)
    specs.push_back({name + std::to_string(c), c % 2 == 0});
  engine::TabDocument tab = ui::testing::make_tab(specs, rows);
  view::reset_column_settings(tab.view, columns);
  return tab;
}

class GridInteraction : public testing::GridHarness {
 protected:
  void double_click(engine::TabDocument& tab, ImVec2 at) {
    const int x = static_cast<int>(at.x), y = static_cast<int>(at.y);
    push(testing::motion_event(x, y));
    show(tab);
    for (Uint8 clicks : {1, 2}) {
      SDL_Event down = testing::button_event(true, x, y);
      SDL_Event up = testing::button_event(false, x, y);
      down.button.clicks = up.button.clicks = clicks;
      push(down);
      show(tab);
      push(up);
      show(tab);
    }
    settle(tab, 3);
  }
};

// Each drag twice: with a frame between the last move and the release, and
// with the last move in the release's frame (a quick drag), which keeps the
// width where the pointer let go.
TEST_F(GridInteraction, DraggingABorderResizesAndADoubleClickThereSizesItAgain) {
  for (const bool last_move_with_release : {false, true}) {
    SCOPED_TRACE(last_move_with_release ? "last move with the release" : "released after");
    engine::TabDocument tab = grid_tab(3, 50);
    settle(tab);
    const std::optional<ImVec2> handle = border_handle(tab, 1);
    const std::optional<float> before = stored_width(tab, 1);
    ASSERT_TRUE(handle && before);
    const std::optional<float> neighbour = stored_width(tab, 2);

    drag(tab, *handle, {handle->x + 60.0f, handle->y}, 4, last_move_with_release);
    settle(tab, 2);
    const std::optional<float> after = stored_width(tab, 1);
    ASSERT_TRUE(after);
    EXPECT_NEAR(*after, *before + 60.0f, 1.5f);
    ASSERT_TRUE(tab.view.col_widths[1]);
    EXPECT_EQ(tab.view.col_widths[1]->source, view::WidthSource::Manual);
    EXPECT_FALSE(tab.view.col_widths[0] || tab.view.col_widths[2]) << "only the dragged column";
    EXPECT_EQ(stored_width(tab, 2), neighbour);
    EXPECT_FALSE(tab.grid.resizing_column) << "the drag ended with the button";
    EXPECT_FALSE(tab.grid.selection) << "a border drag selects nothing";

    // The wider column moved its border: the handle is found there.
    const std::optional<ImVec2> moved = border_handle(tab, 1);
    ASSERT_TRUE(moved);
    EXPECT_NEAR(moved->x, handle->x + 60.0f, 1.5f);
    double_click(tab, *moved);
    EXPECT_FALSE(tab.view.col_widths[1]) << "back to an automatic width";
    const std::optional<float> refit = stored_width(tab, 1);
    ASSERT_TRUE(refit);
    EXPECT_NEAR(*refit, *before, 1.5f);
  }
}

TEST_F(GridInteraction, DraggingAHeaderGripMovesTheColumnWhereItIsDropped) {
  // Names long enough for the wide header layout, whose grip is at the left.
  engine::TabDocument tab = grid_tab(4, 20, "quarterly_revenue_");
  settle(tab);
  const std::optional<ImVec2> left_of_1 = border_handle(tab, 0);
  const std::optional<ImVec2> right_of_2 = border_handle(tab, 2);
  const std::optional<ImVec2> right_of_3 = border_handle(tab, 3);
  ASSERT_TRUE(left_of_1 && right_of_2 && right_of_3);
  const float header_y = 10.0f;  // the header row starts at the top of the pane

  // Column 1 onto the right half of column 2: it goes after column 2.
  drag(tab, {left_of_1->x + 7.0f, header_y}, {right_of_2->x - 12.0f, header_y}, 6);
  EXPECT_EQ(tab.view.col_order, (std::vector<std::size_t>{0, 2, 1, 3}));
  EXPECT_TRUE(tab.grid.column_order_changed) << "the job pump is told to refresh the figures";

  // Column 3 onto the left half of the first column: it goes first.
  settle(tab, 2);
  const std::optional<ImVec2> left_of_3 = border_handle(tab, 1);  // 1 now stands before 3
  const std::optional<ImVec2> right_of_0 = border_handle(tab, 0);
  ASSERT_TRUE(left_of_3 && right_of_0);
  drag(tab, {left_of_3->x + 7.0f, header_y}, {right_of_0->x - 100.0f, header_y}, 6);
  EXPECT_EQ(tab.view.col_order, (std::vector<std::size_t>{3, 0, 2, 1}));
  EXPECT_FALSE(tab.grid.selection) << "moving a column selects nothing";
}

TEST_F(GridInteraction, AltDragPansTheTableWithoutSelecting) {
  engine::TabDocument tab = grid_tab(30, 2000);
  settle(tab);
  ASSERT_TRUE(tab.table_viewport);
  const TableViewport start = *tab.table_viewport;
  EXPECT_EQ(start.row_begin, 0u);

  push(testing::key_event(true, SDL_SCANCODE_LALT, SDLK_LALT, KMOD_LALT));
  push(testing::motion_event(600, 450));
  show(tab);
  push(testing::button_event(true, 600, 450));
  show(tab);
  for (int i = 1; i <= 8; ++i) {
    push(testing::motion_event(600 - 50 * i, 450 - 300 * i / 8));
    show(tab);
  }
  settle(tab, 30);  // held still: nothing is left to coast when the button goes up
  push(testing::button_event(false, 200, 150));
  push(testing::key_event(false, SDL_SCANCODE_LALT, SDLK_LALT));
  settle(tab, 30);
  ASSERT_TRUE(tab.table_viewport);
  const TableViewport& now = *tab.table_viewport;
  // 300 points up is more than ten rows of the compact density.
  EXPECT_GE(now.row_begin, 10u);
  EXPECT_LE(now.row_begin, 20u);
  EXPECT_GT(now.col_begin, start.col_begin) << "400 points left scrolls columns";
  EXPECT_FALSE(tab.grid.selection);

  // Without Alt the same drag selects instead and leaves the scroll alone.
  const TableViewport panned = *tab.table_viewport;
  drag(tab, {300, 300}, {310, 320}, 2);
  EXPECT_TRUE(tab.grid.selection);
  EXPECT_EQ(tab.table_viewport->row_begin, panned.row_begin);
}

// Whether any vertex drawn this frame inside `r` has colour `c`.
bool drawn_in(const kit::Rect& r, ImU32 c) {
  const ImDrawData* d = ImGui::GetDrawData();
  for (int l = 0; d && l < d->CmdListsCount; ++l)
    for (const ImDrawVert& v : d->CmdLists[l]->VtxBuffer)
      if (v.col == c && r.contains({v.pos.x, v.pos.y})) return true;
  return false;
}

TEST_F(GridInteraction, TheChangedBannerOffersAnAccentReloadButtonEightPointsAfterItsText) {
  engine::TabDocument tab = grid_tab(3, 20);
  tab.title = "fruit.csv";
  tab.watch_banner = WatchBanner::Changed;
  settle(tab);
  const float text_w = kit::text_width(kit_.fonts(), "\"fruit.csv\" changed on disk.",
                                       kit::Family::Proportional, 12.5f);
  const float button_x = 10.0f + text_w + 8.0f;
  const ui::Palette& pal = ui::palette(ui::Theme::Dark);
  const ImU32 accent = kit::to_im_color(pal[ui::pal::kAccent]);
  EXPECT_TRUE(drawn_in({{button_x, 0}, {button_x + 80.0f, 28.0f}}, accent));
  EXPECT_FALSE(drawn_in({{0, 0}, {button_x - 0.5f, 28.0f}}, accent));

  bool reload = false;
  const int x = static_cast<int>(button_x + 2.0f);
  push(testing::motion_event(x, 14));
  show(tab);
  push(testing::button_event(true, x, 14));
  show(tab);
  push(testing::button_event(false, x, 14));
  show(tab);
  reload = outcome_.banner == BannerAction::Reload;
  show(tab);
  reload = reload || outcome_.banner == BannerAction::Reload;
  EXPECT_TRUE(reload);
}

TEST_F(GridInteraction, AColumnHintOutlineRunsDownToTheLastRow) {
  engine::TabDocument tab = grid_tab(3, 10);
  tab.grid.highlight_target = highlight::Columns{{1}};
  settle(tab);
  const ImU32 cyan = kit::to_im_color(ui::with_alpha(ui::Rgba{34, 211, 238, 255}, 200));
  float top = 1e9f, bottom = -1e9f;
  const ImDrawData* d = ImGui::GetDrawData();
  for (int l = 0; l < d->CmdListsCount; ++l)
    for (const ImDrawVert& v : d->CmdLists[l]->VtxBuffer)
      if (v.col == cyan) {
        top = std::min(top, v.pos.y);
        bottom = std::max(bottom, v.pos.y);
      }
  ASSERT_LT(top, bottom) << "no outline drawn";
  // Ten rows of at least 20 points each, all laid out in a 600-point pane.
  EXPECT_GT(bottom - top, 10 * 20.0f);
  EXPECT_LT(bottom, 600.0f);
}

}  // namespace
}  // namespace velmora::grid
