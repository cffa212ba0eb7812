// A very wide table and a huge cell, headless: a frame draws and keeps what
// the cells on screen need, whatever the column count or the cell's length.
// Checked by what the frame leaves (draw vertices, stored widths, the text
// kept for a cell), not by its time.

#include <cstddef>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>
#include <imgui.h>

#include "buffer/cell_cache.hpp"
#include "frame/chunk.hpp"
#include "frame/column.hpp"
#include "frame/table.hpp"
#include "grid_harness.hpp"
#include "grid_model/auto_widths.hpp"
#include "grid_model/width_job.hpp"
#include "panel_logic/panel_fixture.hpp"
#include "view/column_settings.hpp"
#include "vl_table/memory.hpp"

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

// The widget's column list of the tab's table, as the last frame handed it.
const vl_table::ColumnSet* widget_set(const vl_table::TableMemory& tables, vl_table::Id table) {
  const vl_table::TableTemp* t = tables.find_temp(table);
  return t != nullptr ? t->edges.set.get() : nullptr;
}

TEST_F(GridWide, TheKeptColumnListFollowsEveryChangeAndOnlyThose) {
  engine::TabDocument tab = wide_tab(20000, 40);
  tab.tab_id = 11;
  engine::TabDocument other = wide_tab(30, 40);
  other.tab_id = 12;
  settle(tab, 4);
  const vl_table::ColumnSet* kept = widget_set(tables_, table_of(tab));
  ASSERT_NE(kept, nullptr);
  tab.grid.scroll_to_col = 12000;
  settle(tab, 4);
  ASSERT_TRUE(tab.table_viewport);
  EXPECT_GT(tab.table_viewport->col_begin, 11000u);
  EXPECT_EQ(widget_set(tables_, table_of(tab)), kept) << "scrolling builds no column list";

  // What the widget is handed must be what the view says now: the gutter,
  // then each visible column with its identity and the width the grid gives it.
  auto expect_current = [&](engine::TabDocument& t, const std::string& what) {
    SCOPED_TRACE(what);
    const vl_table::ColumnSet* set = widget_set(tables_, table_of(t));
    ASSERT_NE(set, nullptr);
    const std::vector<std::size_t> order =
        view::visible_column_order(t.view, t.buffer.column_count(), t.applied_group_keys);
    ASSERT_EQ(set->size(), order.size() + 1);
    const float ch = t.layout_cache.columns.key_ch;
    const float scale = t.layout_cache.columns.key_scale;
    for (std::size_t i = 0; i < order.size(); i += 97) {
      EXPECT_EQ(set->columns()[i + 1].id, column_width_id(order[i])) << i;
      EXPECT_FLOAT_EQ(set->columns()[i + 1].width,
                      column_width_points(order[i], t.view, t.fitted_widths, ch, scale))
          << i;
    }
  };
  const std::vector<std::pair<std::string, std::function<void()>>> edits = {
      {"reorder", [&] { std::swap(tab.view.col_order[12001], tab.view.col_order[5]); }},
      {"hide", [&] { tab.view.col_visible[12003] = false; }},
      {"resize",
       [&] {
         tab.view.col_widths[12004] = view::ColumnWidth{view::WidthSource::Manual, 0, 30};
       }},
      {"width menu",
       [&] {
         tab.view.col_widths[12006] = view::ColumnWidth{view::WidthSource::Minimum, 0, 0};
         tab.fitted_widths.reset();
       }},
      {"refit", [&] { tab.fitted_widths.reset(); }},
      {"text scale", [&] { prefs_.cell_font_scale = 1.4f; }},
  };
  for (const auto& [name, edit] : edits) {
    const vl_table::ColumnSet* before = widget_set(tables_, table_of(tab));
    edit();
    settle(tab, 3);
    EXPECT_NE(widget_set(tables_, table_of(tab)), before) << name;
    expect_current(tab, name);
  }
  EXPECT_FLOAT_EQ(tab.layout_cache.columns.key_scale, 1.4f);

  // A column more (a load that found one): the list grows.
  {
    std::vector<ColSpec> specs;
    for (std::size_t c = 0; c < 20001; ++c)
      specs.push_back({"c" + std::to_string(c), c % 3 != 0});
    engine::TabDocument grown = ui::testing::make_tab(specs, 40);
    tab.buffer = std::move(grown.buffer);
    view::reset_column_settings(tab.view, 20001);
    settle(tab, 3);
    expect_current(tab, "column added");
  }

  // Another tab in between: each table keeps its own list.
  settle(other, 3);
  expect_current(other, "other tab");
  settle(tab, 3);
  expect_current(tab, "back");
  EXPECT_EQ(widget_set(tables_, table_of(other))->size(), 31u);
}

TEST_F(GridWide, ATableTooWideToFitInAFrameIsMeasuredAndLaidOutByAJob) {
  engine::TabDocument tab = wide_tab(kWidthJobMinColumns, 5);
  tab.tab_id = 13;
  DeferredSpawner spawner;
  tab.gui_context.spawner = &spawner;
  settle(tab, 2);
  ASSERT_EQ(spawner.bodies.size(), 1u) << "one job builds the statistics and the fit";
  EXPECT_FALSE(tab.layout_cache.statistics) << "the frames sampled nothing";
  EXPECT_FALSE(tab.fitted_widths) << "and fitted nothing";
  EXPECT_EQ(widget_set(tables_, table_of(tab)), nullptr) << "nor laid out the columns";

  spawner.run_all();
  show(tab);
  ASSERT_TRUE(tab.layout_cache.statistics);
  GridLayoutCache own;
  ensure_width_statistics(own, tab.buffer);
  EXPECT_EQ(*tab.layout_cache.statistics, *own.statistics) << "as the frame would sample";
  ASSERT_TRUE(tab.fitted_widths);
  EXPECT_GT(outcome_.rows_drawn, 0u) << "drawn in the frame the result came";
  const ColumnLayout& layout = tab.layout_cache.columns;
  const vl_table::ColumnSet* set = widget_set(tables_, table_of(tab));
  ASSERT_NE(set, nullptr);
  ASSERT_EQ(set->size(), kWidthJobMinColumns + 1);
  for (std::size_t i = 0; i + 1 < set->size(); i += 997) {
    EXPECT_FLOAT_EQ(
        set->columns()[i + 1].width,
        column_width_points(i, tab.view, tab.fitted_widths, layout.key_ch, layout.key_scale))
        << i;
  }
  EXPECT_FALSE(tab.layout_cache.width_job.spare_columns) << "the job's list was used";

  // Column types changed (the end-of-load cast): the last widths stay on
  // screen until the new ones come.
  const std::vector<float> shown = layout.widths;
  const vl_table::TableColumn* storage = set->columns().data();
  tab.data_version += 1;
  tab.layout_cache.statistics.reset();
  tab.fitted_widths.reset();
  settle(tab, 2);
  ASSERT_EQ(spawner.bodies.size(), 1u);
  EXPECT_EQ(layout.widths, shown);
  EXPECT_EQ(widget_set(tables_, table_of(tab)), set) << "the same list";
  spawner.run_all();
  show(tab);
  ASSERT_TRUE(tab.fitted_widths);
  set = widget_set(tables_, table_of(tab));
  ASSERT_NE(set, nullptr);
  EXPECT_EQ(set->columns().data(), storage) << "the new list went into the old one's memory";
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
