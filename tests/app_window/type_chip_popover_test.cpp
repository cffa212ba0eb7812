// The type chip's popover drawn headless: a click on the chip opens it, a
// choice converts the column and closes it, Escape and a press outside close
// it, and a second click on the chip closes it too.

#include "app_window/type_chip_popover.hpp"

#include <gtest/gtest.h>

#include "panel_logic/panel_fixture.hpp"
#include "panels/panel_harness.hpp"
#include "view/column_settings.hpp"

namespace velmora::app::window {
namespace {

TEST(TypeChipPopover, OpensOnTheChipConvertsAndClosesEveryWayItShould) {
  ui::testing::PanelHarness ph;
  engine::TabDocument tab = ui::testing::make_tab({{"price"}, {"city", false}}, 3);
  view::reset_column_settings(tab.view, 2);
  const kit::Rect chip{{100, 560}, {130, 575}};  // in the status bar, at the bottom
  bool clicked = false;
  auto draw = [&] {
    type_chip_popover(ph.dc, tab, 0, chip, clicked);
    clicked = false;
  };
  auto click_chip = [&] {
    clicked = true;
    ph.frame(draw);
  };

  click_chip();
  EXPECT_TRUE(tab.grid.type_popover_open);
  ph.settle(draw);
  EXPECT_TRUE(tab.grid.type_popover_open) << "stays open while nothing happens";
  // It hangs above the chip; "Text" is its last row.
  ph.click(chip.min.x + 40, chip.min.y - 21, draw);
  EXPECT_FALSE(tab.grid.type_popover_open) << "a choice closes it";
  EXPECT_EQ(tab.to_text_columns, (std::vector<std::uint64_t>{0}));
  ASSERT_TRUE(tab.view.col_type[0]);
  EXPECT_TRUE(std::holds_alternative<view::ColTypeText>(*tab.view.col_type[0]));

  click_chip();
  ph.settle(draw);
  ph.key(SDL_SCANCODE_ESCAPE, draw);
  EXPECT_FALSE(tab.grid.type_popover_open) << "Escape closes it";

  click_chip();
  ph.settle(draw);
  ph.click(600, 100, draw);
  EXPECT_FALSE(tab.grid.type_popover_open) << "a press outside closes it";

  click_chip();
  ph.settle(draw);
  click_chip();
  EXPECT_FALSE(tab.grid.type_popover_open) << "the chip toggles it";
  EXPECT_EQ(tab.to_text_columns.size(), 1u) << "nothing else was converted";
}

}  // namespace
}  // namespace velmora::app::window
