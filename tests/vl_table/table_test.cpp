// The table in a headless ImGui frame: first show and measuring, growth to
// content, empty shapes, resize handles (drag, Alt, double click), and the
// persisted state.

#include <memory>

#include <gtest/gtest.h>

#include "harness.hpp"
#include "vl_table/columns.hpp"

namespace vl_table::testing {
namespace {

using TableShow = TableHarness;

float stored_width(const std::optional<TableState>& s, std::uint64_t column) {
  if (!s) return -1.0f;
  auto it = s->col_widths.find(column_index_id(column));
  return it == s->col_widths.end() ? -1.0f : it->second;
}

// The right edge of column `c` as the header row lays it out.
float right_edge(const Recorder& r, std::uint64_t c) {
  for (const Recorder::Header& h : r.headers)
    if (h.info.col_range == Range{c, c + 1}) return h.max.Max.x;
  ADD_FAILURE() << "no header cell for column " << c;
  return 0.0f;
}

TEST_F(TableShow, FirstShowMeasuresEveryColumnInAnInvisiblePassThenReruns) {
  TableConfig c = simple_config(3, 50);
  c.columns[2].resizable = false;
  Recorder r;
  r.content = {{0, 30.0f}, {1, 450.0f}, {2, 60.0f}};
  show(c, r);
  EXPECT_EQ(passes_, 2) << "the sizing pass is discarded and the frame runs again";
  ASSERT_GE(r.all_prepares.size(), 2u);
  EXPECT_EQ(r.all_prepares[0].visible_cols, (Range{0, 3})) << "a first show draws every column";
  EXPECT_GT(r.sizing_cells_total, 0);
  for (const Recorder::Cell& cell : r.cells)
    EXPECT_FALSE(cell.sizing) << "the rerun is an ordinary show";

  EXPECT_EQ(stored_width(state(), 0), 30.0f) << "the content's width";
  EXPECT_EQ(stored_width(state(), 1), 300.0f) << "clamped to width_max";
  EXPECT_EQ(stored_width(state(), 2), -1.0f) << "non-resizable columns store nothing";
  const std::string* text = widgets_.get(id_);
  ASSERT_NE(text, nullptr);
  EXPECT_EQ(*text, table_state_to_ron(*state()));

  // The runner's widget memory is read back by a new process.
  TableMemory reloaded(&widgets_);
  EXPECT_EQ(reloaded.load_table_state(id_), state());
}

TEST_F(TableShow, ContentWiderThanItsColumnGrowsItAndNeverShrinksIt) {
  TableConfig c = simple_config(2, 20);
  Recorder r;
  r.content = {{0, 50.0f}, {1, 50.0f}};
  show(c, r);
  r.content[0] = 120.0f;
  show(c, r);
  EXPECT_EQ(stored_width(state(), 0), 120.0f);
  r.content[0] = 10.0f;
  show(c, r);
  show(c, r);
  EXPECT_EQ(stored_width(state(), 0), 120.0f);
  // The layout follows the stored width at the next show.
  const Recorder::Cell& cell = r.cells.front();
  EXPECT_FLOAT_EQ(cell.max.GetWidth(), 120.0f);
}

TEST_F(TableShow, EmptyShapesDrawWithoutStopping) {
  Recorder r;
  {
    SCOPED_TRACE("no rows");
    TableConfig c = simple_config(3, 0);
    c.id_salt = 1;
    show(c, r);
    ASSERT_EQ(r.prepares.size(), 1u);
    EXPECT_TRUE(r.prepares[0].visible_rows.empty());
    EXPECT_EQ(r.prepares[0].visible_cols, (Range{0, 3}));
    EXPECT_TRUE(r.rows.empty());
    EXPECT_TRUE(r.cells.empty());
    EXPECT_EQ(state()->col_widths.size(), 3u) << "handles at the header bottom still record";
  }
  {
    SCOPED_TRACE("no columns, with requests from keyboard paging");
    TableConfig c;
    c.id_salt = 2;
    c.num_rows = 5;
    c.num_sticky_cols = 1;
    c.scroll_to_columns = ScrollToColumns{1, 1, ScrollAlign::MakeVisible};
    c.column_anchor = ColumnAnchor{1, 0.0f};
    c.headers.push_back(HeaderRow{20.0f, {}});
    show(c, r);
    ASSERT_EQ(r.prepares.size(), 1u);
    EXPECT_TRUE(r.prepares[0].visible_cols.empty());
    EXPECT_EQ(r.rows.size(), 10u) << "each row once in each body region";
    EXPECT_EQ(r.rows[0].rect.GetWidth(), 0.0f);
    EXPECT_TRUE(r.cells.empty());
  }
  {
    SCOPED_TRACE("zero-height body");
    TableConfig c = simple_config(2, 100);
    c.id_salt = 3;
    show(c, r, [] {
      Region host = Region::from_current_window(kHostRegion);
      ImVec2 at = host.cursor();
      return Region(kHostRegion, ImRect(at, ImVec2(at.x + 300, at.y)), host.clip_rect(),
                    ImGui::GetWindowDrawList());
    });
    ASSERT_EQ(r.prepares.size(), 1u);
    EXPECT_TRUE(r.prepares[0].visible_rows.empty());
    EXPECT_TRUE(r.rows.empty());
  }
}

TEST_F(TableShow, LastPinnedColumnIsInTheScrolledRangeAtScrollZero) {
  TableConfig c = simple_config(6, 100);
  c.num_sticky_cols = 2;
  Recorder r;
  show(c, r);
  show(c, r);
  ASSERT_EQ(r.prepares.size(), 1u);
  EXPECT_EQ(r.prepares[0].num_sticky_cols, 2u);
  EXPECT_EQ(r.prepares[0].visible_cols.start, 1u);
  // Pinned columns are drawn by the pinned strip too, over the same rows.
  int pinned_cells = 0;
  for (const Recorder::Cell& cell : r.cells)
    pinned_cells += cell.col < 2 && cell.row == 0;
  EXPECT_EQ(pinned_cells, 3) << "column 0 once, column 1 in both body regions";
}

TEST_F(TableShow, DraggingAHandleResizesAndItWinsOverTheCellUnderIt) {
  TableConfig c = simple_config(3, 30);
  Recorder r;
  r.content = {{0, 100.0f}, {1, 100.0f}, {2, 100.0f}};
  int cell_presses = 0;
  r.on_cell = [&](Region& cell, const CellInfo&) {
    // A cell that reacts to the pointer, as the grid's cells do.
    ImRect bb = intersect(cell.max_rect(), cell.clip_rect());
    if (ImGui::ItemAdd(bb, cell.imgui_id())) {
      bool hovered = false, held = false;
      if (ImGui::ButtonBehavior(bb, cell.imgui_id(), &hovered, &held,
                                ImGuiButtonFlags_PressedOnClick))
        ++cell_presses;
    }
  };
  show(c, r);
  show(c, r);
  ASSERT_EQ(stored_width(state(), 0), 100.0f);
  const int x = static_cast<int>(right_edge(r, 0));
  const int y = 120;

  push(motion_event(x, y));
  show(c, r);
  show(c, r);  // the hover takes effect the frame after the pointer arrives
  EXPECT_EQ(ImGui::GetMouseCursor(), ImGuiMouseCursor_ResizeEW);
  push(button_event(true, x, y));
  show(c, r);
  push(motion_event(x + 40, y));
  show(c, r);
  EXPECT_EQ(stored_width(state(), 0), 140.0f) << "the width follows the pointer at once";
  push(motion_event(x - 500, y));
  show(c, r);
  EXPECT_EQ(stored_width(state(), 0), 20.0f) << "never below width_min";
  // The last move comes in the release's frame.
  push(motion_event(x + 70, y));
  push(button_event(false, x + 70, y));
  show(c, r);
  show(c, r);
  EXPECT_EQ(stored_width(state(), 0), 170.0f) << "the width is where the pointer let go";
  EXPECT_EQ(cell_presses, 0);

  // With Alt held the handles do not react at all.
  push(key_event(true, SDL_SCANCODE_LALT, SDLK_LALT, KMOD_LALT));
  const int x2 = static_cast<int>(right_edge(r, 1));
  push(motion_event(x2, y));
  show(c, r);
  show(c, r);
  EXPECT_NE(ImGui::GetMouseCursor(), ImGuiMouseCursor_ResizeEW);
  push(button_event(true, x2, y));
  show(c, r);
  push(motion_event(x2 + 60, y));
  show(c, r);
  push(button_event(false, x2 + 60, y));
  show(c, r);
  EXPECT_EQ(stored_width(state(), 1), 100.0f);
}

TEST_F(TableShow, DoubleClickOnAHandleAutoSizesTheColumnInTheNextShow) {
  TableConfig c = simple_config(2, 30);
  Recorder r;
  r.content = {{0, 100.0f}, {1, 100.0f}};
  show(c, r);
  show(c, r);
  r.content[0] = 55.0f;  // narrower now: growth alone keeps 100
  show(c, r);
  ASSERT_EQ(stored_width(state(), 0), 100.0f);
  const int x = static_cast<int>(right_edge(r, 0)), y = 100;
  push(motion_event(x, y));
  show(c, r);
  show(c, r);
  for (int click = 1; click <= 2; ++click) {
    SDL_Event down = button_event(true, x, y), up = button_event(false, x, y);
    down.button.clicks = up.button.clicks = static_cast<Uint8>(click);
    push(down);
    show(c, r);
    push(up);
    show(c, r);
    if (click == 1) {
      EXPECT_EQ(passes_, 1);
    }
  }
  EXPECT_EQ(passes_, 2) << "auto-size asks for another pass";
  EXPECT_EQ(stored_width(state(), 0), 55.0f);
  EXPECT_EQ(stored_width(state(), 1), 100.0f);
}

TEST_F(TableShow, ScrollBarPredictionMatchesImGui) {
  // The scroll range is measured against the viewport without the bars, so
  // the prediction must agree with what ImGui then shows.
  const Vec2 contents[] = {{300, 200}, {390, 301}, {500, 295}, {390, 200}, {1000, 5000}};
  for (Vec2 content : contents) {
    ImGuiWindow* child = nullptr;
    for (int f = 0; f < 2; ++f) {  // a new window shows no bars in its first frame
      present([&](velmora::runner::Frame&) {
        ImGui::PushStyleVar(ImGuiStyleVar_WindowPadding, ImVec2(0, 0));
        ImGui::SetNextWindowContentSize(ImVec2(content.x, content.y));
        ImGui::BeginChild("probe", ImVec2(400, 300), false, ImGuiWindowFlags_HorizontalScrollbar);
        ImGui::PopStyleVar();
        child = ImGui::GetCurrentWindow();
        ImGui::EndChild();
      });
    }
    ScrollBars want =
        predict_scroll_bars({400, 300}, content, ImGui::GetStyle().ScrollbarSize, false);
    EXPECT_EQ(child->ScrollbarX, want.x) << content.x << "x" << content.y;
    EXPECT_EQ(child->ScrollbarY, want.y) << content.x << "x" << content.y;
  }
}

TEST_F(TableShow, RowsSeeTheVisibleBodyAndTheirCellsOnlyTheirRow) {
  // A delegate learns the visible body from its rows' clip (the grid sizes
  // keyboard scrolls by it); cells still paint inside their own row.
  TableConfig c = simple_config(3, 100);
  c.num_sticky_cols = 1;
  Recorder r;
  r.content = {{0, 80.0f}, {1, 80.0f}, {2, 80.0f}};  // the widths stay 80
  show(c, r);
  show(c, r);
  const float header_bottom = rect_.Min.y + 24.0f;
  std::optional<ImRect> body;
  for (const Recorder::Row& row : r.rows) {
    if (row.clip.GetWidth() <= 80.0f) continue;  // the pinned strip's copy of the row
    if (!body) body = row.clip;
    EXPECT_TRUE(row.clip.Min.x == body->Min.x && row.clip.Min.y == body->Min.y &&
                row.clip.Max.x == body->Max.x && row.clip.Max.y == body->Max.y)
        << "row " << row.row;
  }
  ASSERT_TRUE(body);
  EXPECT_EQ(body->Min.y, header_bottom);
  EXPECT_EQ(body->Max.y, rect_.Max.y) << "down to the table's bottom, not one row";
  EXPECT_EQ(body->Min.x, rect_.Min.x + 80.0f) << "right of the pinned column";
  for (const Recorder::Cell& cell : r.cells) {
    const Recorder::Row* row = r.find_row(cell.row);
    ASSERT_NE(row, nullptr);
    EXPECT_GE(cell.clip.Min.y, row->rect.Min.y) << "cell " << cell.row << "," << cell.col;
    EXPECT_LE(cell.clip.Max.y, row->rect.Max.y) << "cell " << cell.row << "," << cell.col;
  }
}

TEST_F(TableShow, AKeptColumnSetDrawsOnlyTheVisibleColumnsAndKeepsItsEdges) {
  constexpr std::size_t n = 100000;
  const TableConfig plain = simple_config(n, 200);
  TableConfig c = plain;
  c.columns.clear();
  c.column_set = std::make_shared<const ColumnSet>(plain.columns);
  c.num_sticky_cols = 1;
  Recorder r;
  // A caller that keeps the widths itself drops what the widget stored.
  auto show_kept = [&] {
    if (std::optional<TableState> s = state()) {
      s->col_widths.clear();
      memory_.save_table_state(id_, *s);
    }
    show(c, r);
  };
  show(simple_config(2, 200), r);  // the table's first show, which measures every column
  show_kept();
  const float* edges = memory_.temp(id_).edges.col_x.data();
  ASSERT_EQ(memory_.temp(id_).edges.col_x.size(), n + 1);
  memory_.temp(id_).scroll.area = velmora::runner::Vec2{80.0f * 50000, 0.0f};
  show_kept();
  show_kept();
  EXPECT_EQ(memory_.temp(id_).edges.col_x.data(), edges) << "the same set keeps its edges";
  EXPECT_EQ(memory_.temp(id_).edges.set, c.column_set);
  ASSERT_FALSE(r.prepares.empty());
  const Range cols = r.prepares.back().visible_cols;
  EXPECT_GE(cols.start, 49000u) << "scrolled far right";
  EXPECT_LE(cols.size(), 12u) << "800 points of 80-point columns";
  // Every call the delegate gets is for a column on screen (or the pinned one).
  std::size_t rows = r.rows.size();
  EXPECT_LE(r.cells.size(), rows * (cols.size() + 1));
  for (const Recorder::Cell& cell : r.cells)
    EXPECT_TRUE(cell.col == 0 || (cell.col >= cols.start && cell.col < cols.end)) << cell.col;
  EXPECT_LE(r.headers.size(), 2 * (cols.size() + 1));
  std::optional<TableState> s = state();
  ASSERT_TRUE(s);
  EXPECT_LE(s->col_widths.size(), cols.size() + 1) << "widths recorded for drawn columns only";

  // Another set of as many columns: its edges are written over the old ones.
  c.column_set = std::make_shared<const ColumnSet>(plain.columns, 2);
  show_kept();
  EXPECT_EQ(memory_.temp(id_).edges.set, c.column_set);
  EXPECT_EQ(memory_.temp(id_).edges.col_x.data(), edges) << "no new list of edges";
}

}  // namespace
}  // namespace vl_table::testing
