// Copying the selection: the text of a rectangle of display rows and visible
// columns, and the copy command on the active tab.

#include <gtest/gtest.h>

#include "app_fixture.hpp"
#include "app_model/copy_selection.hpp"

namespace velmora::app {
namespace {

using testing::make_table;
using testing::text_col;

frame::Column int_col(std::vector<std::optional<std::int64_t>> cells) {
  frame::ChunkBuilder b(frame::DataType::Int64);
  for (auto c : cells)
    c ? b.push_i64(*c) : b.push_null();
  return frame::Column::from_chunk(b.finish());
}

frame::Column float_col(std::vector<double> cells) {
  frame::ChunkBuilder b(frame::DataType::Float64);
  for (double c : cells)
    b.push_f64(c);
  return frame::Column::from_chunk(b.finish());
}

// Three rows: name (one with quotes), qty (one null), note (with a tab and a
// line feed), price.
buffer::TableBuffer sample() {
  return make_table(
      {"name", "qty", "note", "price"},
      {text_col({"ann", "bob", "6\" \"x\""}), int_col({1500000, std::nullopt, 7}),
       text_col({"a\tb", "line1\r\nline2", std::nullopt}), float_col({1234567.5, 0.25, -3})});
}

struct FakeClipboard final : Clipboard {
  std::vector<std::string> copied;
  void copy_text(std::string text) override { copied.push_back(std::move(text)); }
};

TEST(SelectionText, JoinsCellsWithTabsAndRowsWithLineFeedsInDisplayOrder) {
  const buffer::TableBuffer t = sample();
  const std::vector<std::uint32_t> order{2, 0, 1};
  const std::vector<std::size_t> cols{0, 1, 2, 3};
  struct Case {
    const char* what;
    grid::CellRect rect;
    std::string text;
  };
  const Case cases[] = {
      {"one cell: no tab, no line feed", {1, 0, 1, 0}, "ann"},
      {"plain number forms, not the grid's compact display; a tab in a cell is quoted",
       {1, 1, 1, 3},
       "1500000\t\"a\tb\"\t1234567.5"},
      {"a null in the middle gives two adjacent tabs; quotes are doubled inside quotes",
       {0, 0, 1, 2},
       "\"6\"\" \"\"x\"\"\"\t7\t\nann\t1500000\t\"a\tb\""},
      {"line breaks inside a cell stay inside its quotes", {2, 2, 2, 2}, "\"line1\r\nline2\""},
      {"beyond the last row and column: only the part inside", {1, 3, 99, 99}, "1234567.5\n0.25"},
      {"a null cell alone", {0, 2, 0, 2}, ""},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(selection_text(t, order, cols, c.rect), c.text) << c.what;
    const grid::CellRect flipped{c.rect.r2, c.rect.c2, c.rect.r1, c.rect.c1};
    EXPECT_EQ(selection_text(t, order, cols, flipped), c.text) << c.what << ", dragged backwards";
  }
}

TEST(SelectionText, IsEmptyWithoutRowsColumnsOrTable) {
  const buffer::TableBuffer t = sample();
  const std::vector<std::uint32_t> order{0, 1};
  const std::vector<std::size_t> cols{0};
  const grid::CellRect all{0, 0, 9, 9};
  EXPECT_EQ(selection_text(t, {}, cols, all), "");
  EXPECT_EQ(selection_text(t, order, {}, all), "");
  EXPECT_EQ(selection_text(buffer::TableBuffer{}, order, cols, all), "");
}

// Cmd+A, Cmd+C on a huge table must not freeze the window or exhaust memory.
TEST(SelectionText, RefusesTextPastTheLimitBeforeOrWhileBuildingIt) {
  const buffer::TableBuffer t = sample();
  const std::vector<std::uint32_t> order{0, 1, 2};
  const std::vector<std::size_t> cols{0, 1, 2, 3};
  const grid::CellRect all{0, 0, 2, 3};
  const std::string full = selection_text(t, order, cols, all);
  EXPECT_EQ(selection_text_within(t, order, cols, all, full.size()), full);
  EXPECT_EQ(selection_text_within(t, order, cols, all, full.size() - 1), std::nullopt);
  EXPECT_EQ(selection_text_within(t, order, cols, all, 10), std::nullopt) << "12 cells need 11";
}

TEST(CopySelection, CopiesTheActiveTabsSelectionOverItsShownColumns) {
  AppState app;
  app.tabs.push_back(testing::fake_tab("/data/a.csv"));
  app.tabs.push_back(testing::fake_tab("/data/b.csv"));
  engine::TabDocument& tab = app.tabs[1];
  tab.buffer = sample();
  tab.display_rows = std::make_shared<compute::RowList>(compute::RowList{0, 1, 2});
  tab.view.col_visible = {true, true, false, true};  // note hidden
  tab.view.col_order = {0, 1, 2, 3};
  tab.applied_group_keys = {view::GroupKey{3, true}};  // the layout shown is grouped by price
  tab.view.group_by = {};                              // a recompute without it is pending
  tab.grid.selection = grid::CellRect{0, 0, 1, 99};    // whole rows
  app.split = SplitView{true, 1, {0, 1}};

  FakeClipboard clip;
  EXPECT_EQ(copy_selection(app, clip), CopyOutcome::Copied);
  ASSERT_EQ(clip.copied.size(), 1u);
  EXPECT_EQ(clip.copied[0], "1234567.5\tann\t1500000\n0.25\tbob\t");

  tab.grid.selection = grid::CellRect{1, 2, 1, 2};  // bob's null qty
  EXPECT_EQ(copy_selection(app, clip), CopyOutcome::Nothing);
  EXPECT_EQ(copy_selection(app, clip, 0), CopyOutcome::Nothing) << "an empty text is no copy";
  tab.grid.selection = grid::CellRect{0, 0, 2, 2};
  EXPECT_EQ(copy_selection(app, clip, 8), CopyOutcome::TooLarge);
  tab.grid.selection.reset();
  EXPECT_EQ(copy_selection(app, clip), CopyOutcome::Nothing);
  app.split.focused = 0;  // tab 0 has no selection
  tab.grid.selection = grid::CellRect{0, 0, 0, 0};
  EXPECT_EQ(copy_selection(app, clip), CopyOutcome::Nothing);
  EXPECT_EQ(clip.copied.size(), 1u) << "the clipboard kept its text";
  // The cell menu of the right pane copies its tab while the left has the focus.
  EXPECT_EQ(copy_tab_selection(app, 1, clip), CopyOutcome::Copied);
  EXPECT_EQ(clip.copied.back(), "1234567.5");
  EXPECT_EQ(copy_tab_selection(app, 7, clip), CopyOutcome::Nothing) << "past the tabs: the active";

  AppState empty;
  EXPECT_EQ(copy_selection(empty, clip), CopyOutcome::Nothing);
}

}  // namespace
}  // namespace velmora::app
