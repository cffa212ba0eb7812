// A very wide table and a huge cell, headless: a frame draws and keeps what
// the cells on screen need, whatever the column count or the cell's length.
// Checked by what the frame leaves (draw vertices, stored widths, the text
// kept for a cell), not by its time.

#include <cstddef>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <imgui.h>

#include "buffer/cell_cache.hpp"
#include "frame/chunk.hpp"
#include "frame/column.hpp"
#include "frame/table.hpp"
#include "grid_harness.hpp"
#include "panel_logic/panel_fixture.hpp"
#include "view/column_settings.hpp"

namespace velmora::grid {
namespace {

using ui::testing::ColSpec;

engine::TabDocument wide_tab(std::size_t columns, std::size_t rows) {
  std::vector<ColSpec> specs;
  specs.reserve(columns);
  for (std::size_t c = 0; c < columns; ++c)
    specs.push_back({"c" + std::to_string(c), c % 3 != 0});
  engine::TabDocument tab = ui::testing::make_tab(specs, rows);
  view::reset_column_settings(tab.view, columns);
  return tab;
}

class GridWide : public testing::GridHarness {
 protected:
  struct Work {
    int vertices = 0;
    std::size_t stored_widths = 0;
  };
  // What the last of a few frames drew and what the widget's state holds.
  Work settled_work(engine::TabDocument& tab) {
    settle(tab, 4);
    Work w;
    w.vertices = ImGui::GetDrawData()->TotalVtxCount;
    if (auto s = tables_.load_table_state(table_of(tab))) w.stored_widths = s->col_widths.size();
    return w;
  }
};

TEST_F(GridWide, AFrameOfAVeryWideTableDoesTheWorkOfTheColumnsOnScreen) {
  engine::TabDocument narrow = wide_tab(12, 40);
  const Work base = settled_work(narrow);
  ASSERT_GT(base.vertices, 0);

  engine::TabDocument wide = wide_tab(20000, 40);
  wide.tab_id = 8;
  const Work start = settled_work(wide);
  // The same cells are on screen; a header strip or state entry per column
  // would multiply this by a thousand.
  EXPECT_LT(start.vertices, base.vertices * 2) << "at the left edge";
  EXPECT_LE(start.stored_widths, 40u) << "widths stored only for columns drawn";

  wide.grid.scroll_to_col = 19990;
  const Work far = settled_work(wide);
  ASSERT_TRUE(wide.table_viewport);
  EXPECT_GT(wide.table_viewport->col_begin, 19000u) << "scrolled to the right end";
  EXPECT_LT(far.vertices, base.vertices * 2) << "at the right edge";
  EXPECT_LE(far.stored_widths, 40u);
}

// Two text columns of `rows` rows; row 0 of column 0 holds `long_text`.
engine::TabDocument text_tab(const std::string& long_text, std::size_t rows) {
  engine::TabDocument tab = ui::testing::make_tab({{"a", false}, {"b", false}}, rows);
  std::vector<frame::Column> columns;
  for (std::size_t c = 0; c < 2; ++c) {
    frame::ChunkBuilder b(frame::DataType::Utf8);
    for (std::size_t r = 0; r < rows; ++r)
      b.push_text(c == 0 && r == 0 ? long_text : "short " + std::to_string(r));
    columns.push_back(frame::Column::from_chunk(b.finish()));
  }
  tab.buffer.frame = *frame::Table::make(tab.buffer.names, std::move(columns));
  view::reset_column_settings(tab.view, 2);
  return tab;
}

TEST_F(GridWide, AHugeCellIsDrawnFromItsStartAsAShortOneIs) {
  engine::TabDocument shorter = text_tab(std::string(300, 'x'), 30);
  const Work base = settled_work(shorter);

  std::string huge;
  while (huge.size() < (8u << 20))
    huge += "wörds and more words ";
  engine::TabDocument tab = text_tab(huge, 30);
  tab.tab_id = 9;
  const Work w = settled_work(tab);
  EXPECT_LT(w.vertices, base.vertices * 2) << "the cell shows one row either way";
  const buffer::CellContent& kept = tab.cell_cache.get(tab.buffer, 0, 0);
  EXPECT_LE(kept.text.size(), buffer::kCachedTextLimit) << "the frame keeps the cell's start";
  EXPECT_EQ(huge.compare(0, kept.text.size(), kept.text), 0) << "and exactly its start";
  EXPECT_EQ(buffer::cell_text(tab.buffer, 0, 0), huge) << "the table keeps it whole (for a copy)";

  // Wrapped over several lines, the measured row still reaches the cap.
  tab.view.col_wrap[0] = true;
  tab.view.row_lines = 6;
  settle(tab, 4);
  ASSERT_TRUE(tab.row_heights.window);
  ASSERT_FALSE(tab.row_heights.window->window_lines.empty());
  EXPECT_EQ(tab.row_heights.window->window_lines.front(), 6) << "a huge cell fills the cap";
}

}  // namespace
}  // namespace velmora::grid
