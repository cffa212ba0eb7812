// Tables of many huge cells, headless: a frame over cells of 100 KB does the
// work of a frame over short cells. Checked by what a frame allocates (a
// copy of a big text per cell shows there), what it lays out and reads again,
// and by the layout of a text's start against that of the whole text, never
// by time.

#include <cstdint>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/alloc_count.hpp"
#include "frame/chunk.hpp"
#include "frame/column.hpp"
#include "frame/table.hpp"
#include "grid_harness.hpp"
#include "grid_model/cell_text_sections.hpp"
#include "grid_view/cell_text.hpp"
#include "kit/text_layout.hpp"
#include "kit/utf8.hpp"
#include "panel_logic/panel_fixture.hpp"
#include "view/column_settings.hpp"

namespace velmora::grid {
namespace {

constexpr std::size_t kCols = 6;
constexpr std::size_t kRows = 64;

// A text of `bytes` bytes of short words, its start telling the cell apart.
std::string cell_text_of(std::size_t row, std::size_t col, std::size_t bytes) {
  std::string s = "r" + std::to_string(row) + "c" + std::to_string(col) + " ";
  const char* words[] = {"alpha ", "be ", "gammadelta ", "e ", "zetaetatheta "};
  for (std::size_t i = 0; s.size() < bytes; ++i)
    s += words[(i + row + col) % 5];
  s.resize(bytes);
  return s;
}

engine::TabDocument cells_tab(std::size_t cell_bytes) {
  std::vector<ui::testing::ColSpec> specs;
  for (std::size_t c = 0; c < kCols; ++c)
    specs.push_back({"t" + std::to_string(c), false});
  engine::TabDocument tab = ui::testing::make_tab(specs, kRows);
  std::vector<frame::Column> columns;
  for (std::size_t c = 0; c < kCols; ++c) {
    frame::ChunkBuilder b(frame::DataType::Utf8);
    for (std::size_t r = 0; r < kRows; ++r)
      b.push_text(cell_text_of(r, c, cell_bytes));
    columns.push_back(frame::Column::from_chunk(b.finish()));
  }
  tab.buffer.frame = *frame::Table::make(tab.buffer.names, std::move(columns));
  view::reset_column_settings(tab.view, kCols);
  return tab;
}

class GridCells : public testing::GridHarness {
 protected:
  // Bytes allocated by `frames` frames of `tab`.
  std::uint64_t frame_bytes(engine::TabDocument& tab, int frames = 1) {
    return engine::testing::bytes_allocated_by([&] { settle(tab, frames); });
  }
  struct Work {
    std::uint64_t steady = 0;                            // a frame showing what the last one showed
    std::uint64_t scroll = 0;                            // the frames that scroll to new rows
    std::uint64_t scroll_layouts = 0, scroll_reads = 0;  // texts laid out, cells read
  };
  Work work_of(engine::TabDocument& tab) {
    settle(tab, 4);
    Work w;
    const std::uint64_t misses = kit_.layouts().misses();
    const std::uint64_t reads = tab.cell_cache.reads();
    w.steady = frame_bytes(tab, 2);
    EXPECT_EQ(kit_.layouts().misses(), misses) << "an unchanged frame lays nothing out again";
    EXPECT_EQ(tab.cell_cache.reads(), reads) << "and reads no cell again";
    tab.grid.scroll_to_row = kRows - 1;
    const std::uint64_t misses_before_scroll = kit_.layouts().misses();
    w.scroll = frame_bytes(tab, 6);
    EXPECT_GT(tab.cell_cache.reads(), reads) << "the scroll shows new cells";
    w.scroll_layouts = kit_.layouts().misses() - misses_before_scroll;
    w.scroll_reads = tab.cell_cache.reads() - reads;
    return w;
  }
};

TEST_F(GridCells, AFrameOverCellsOf100KBDoesTheWorkOfAFrameOverShortCells) {
  struct Case {
    const char* name;
    bool wrap;
    std::uint8_t row_lines;
  };
  const Case cases[] = {{"one line", false, 0}, {"wrapped over 3 lines", true, 3}};
  std::uint64_t id = 20;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Short cells still run past what a cell shows, so both are cut.
    engine::TabDocument shorter = cells_tab(600);
    engine::TabDocument huge = cells_tab(100'000);
    for (engine::TabDocument* t : {&shorter, &huge}) {
      t->tab_id = ++id;
      t->view.row_lines = c.row_lines;
      for (std::size_t k = 0; k < kCols; ++k)
        t->view.col_wrap[k] = c.wrap;
    }
    const Work base = work_of(shorter);
    const Work w = work_of(huge);
    ASSERT_TRUE(huge.table_viewport);
    EXPECT_GT(huge.table_viewport->row_begin, 0u) << "scrolled";
    // A copy of a big start of each cell (64 KiB of ~100 cells on screen)
    // would add megabytes; reading only what a cell shows adds nothing.
    EXPECT_LT(w.steady, base.steady * 2 + 16 * 1024) << "steady " << base.steady;
    EXPECT_LT(w.scroll, base.scroll * 2 + 64 * 1024) << "scroll " << base.scroll;
    // Each new cell is laid out once, not twice (its row adds labels of its
    // own): a text cut for certain skips the layout at word breaks.
    for (const Work* x : {&base, &w})
      EXPECT_LT(x->scroll_layouts, x->scroll_reads * 2)
          << x->scroll_layouts << " layouts for " << x->scroll_reads << " cells read";
  }
}

// What a cell lays out of a text, as the painter does: words first, then
// anywhere when that was cut.
// With `anywhere` only the second layout.
kit::Galley cell_galley(kit::FontMetrics& fonts, std::string_view text, float width,
                        std::uint64_t rows, bool anywhere = false) {
  const CellWrap wrap = multi_line_wrap(width, rows);
  kit::LayoutJob job = build_match_text_layout(text, {}, ui::Rgba{}, 12.0f, ui::Rgba{});
  job.wrap.max_width = wrap.width;
  job.wrap.max_rows = rows;
  job.wrap.break_anywhere = anywhere;
  kit::Galley g = kit::layout_text(job, fonts);
  if (g.elided && rows > 1) {
    job.wrap.break_anywhere = true;
    g = kit::layout_text(job, fonts);
  }
  return g;
}

TEST_F(GridCells, TheStartACellReadsOfATextDrawsAsTheWholeText) {
  const std::string words = cell_text_of(3, 1, 60'000);
  std::string kinds[] = {words, std::string(60'000, 'w'), "", ""};
  while (kinds[2].size() < 60'000)
    kinds[2] += "中文 wörter ";  // wide and two-byte characters
  while (kinds[3].size() < 60'000)
    kinds[3] += "tab\tand\nlines ";
  const float ch = kit::text_width(kit_.fonts(), "0", kit::Family::Monospace, 12.0f);
  for (const std::string& text : kinds) {
    for (float w : {13.0f, 60.0f, 300.0f, 1268.0f}) {
      for (std::uint64_t rows : {1u, 3u, 40u}) {
        SCOPED_TRACE(::testing::Message() << text.substr(0, 12) << " in " << w << " x " << rows);
        const std::string_view start =
            kit::utf8_prefix(text, cell_shown_chars(w, rows, 12.0f, ch) + 1);
        ASSERT_LT(start.size(), text.size());
        const kit::Galley whole = cell_galley(kit_.fonts(), text, w, rows);
        const kit::Galley part = cell_galley(kit_.fonts(), start, w, rows);
        EXPECT_EQ(part.shown_text(), whole.shown_text());
        EXPECT_TRUE(part.elided);
        EXPECT_EQ(part.rows.size(), whole.rows.size());
        // Cut for certain: the painter lays it out anywhere at once.
        if (rows > 1) {
          ASSERT_TRUE(cut_for_certain(start, multi_line_wrap(w, rows), 12.0f));
          EXPECT_EQ(cell_galley(kit_.fonts(), start, w, rows, true).shown_text(),
                    whole.shown_text());
        }
      }
    }
  }
}

}  // namespace
}  // namespace velmora::grid
