// The selection handle, headless: a drag that starts on it moves the whole
// selection with the pointer instead of starting a new drag-select in the
// cell under it; a drag next to it still selects.

#include <optional>

#include <gtest/gtest.h>

#include "grid_harness.hpp"
#include "panel_logic/panel_fixture.hpp"
#include "view/column_settings.hpp"

namespace velmora::grid {
namespace {

class GridHandle : public testing::GridHarness {
 protected:
  void SetUp() override {
    GridHarness::SetUp();
    tab_ = ui::testing::make_tab({{"a"}, {"b", false}, {"c"}, {"d"}}, 30);
    view::reset_column_settings(tab_.view, 4);
    settle(tab_);
  }

  // The top-left corner of the cell at (row, data column), unscrolled.
  std::optional<ImVec2> cell_corner(std::uint64_t row, std::uint64_t col) {
    const std::optional<ImVec2> right = border_handle(tab_, col);
    const std::optional<float> w = stored_width(tab_, col);
    if (!right || !w || !tab_.grid.body_rect) return std::nullopt;
    return ImVec2(right->x - *w, tab_.grid.body_rect->min.y + 24.0f * static_cast<float>(row));
  }

  engine::TabDocument tab_;
};

// Each drag twice: with a frame between the last move and the release, and
// with the last move in the release's frame.
TEST_F(GridHandle, DraggingTheHandleMovesTheSelectionByTheCellsCrossed) {
  for (const bool last_move_with_release : {false, true}) {
    SCOPED_TRACE(last_move_with_release ? "last move with the release" : "released after");
    // Three columns by two rows, the cursor at its top-left cell: the handle
    // sits in that cell's top-left corner, 2 + 3.5 points in.
    tab_.grid.cursor = CellPos{1, 0};
    tab_.grid.selection = CellRect{1, 0, 2, 2};
    settle(tab_, 2);
    const std::optional<ImVec2> corner = cell_corner(1, 0);
    ASSERT_TRUE(corner);
    const ImVec2 handle(corner->x + 5.5f, corner->y + 5.5f);

    drag(tab_, handle, {handle.x, handle.y + 2 * 24.0f}, 6, last_move_with_release);
    settle(tab_, 2);
    ASSERT_TRUE(tab_.grid.selection && tab_.grid.cursor);
    EXPECT_EQ(*tab_.grid.selection, (CellRect{3, 0, 4, 2})) << "two rows down, same shape";
    EXPECT_EQ(*tab_.grid.cursor, (CellPos{3, 0}));
    EXPECT_FALSE(tab_.grid.drag_selecting);
    EXPECT_FALSE(tab_.grid.handle_dragging) << "released with the button";

    // Beside the handle, in the middle of the same cell, a drag selects anew.
    const std::optional<ImVec2> moved = cell_corner(3, 0);
    ASSERT_TRUE(moved);
    const ImVec2 mid(moved->x + 30.0f, moved->y + 12.0f);
    drag(tab_, mid, {mid.x, mid.y + 24.0f}, 4, last_move_with_release);
    ASSERT_TRUE(tab_.grid.selection);
    EXPECT_EQ(*tab_.grid.selection, (CellRect{3, 0, 4, 0}));
    EXPECT_FALSE(tab_.grid.drag_selecting);
  }
}

}  // namespace
}  // namespace velmora::grid
