// The grid's automatic widths against what the table draws, headless: they
// are fitted again at a new text scale, they leave room for the vertical
// scroll bar, a number too wide for its cell offers its raw value on hover,
// and the auto-typed outline marks its column by index.

#include <algorithm>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <imgui_internal.h>

#include "frame/chunk.hpp"
#include "frame/column.hpp"
#include "frame/table.hpp"
#include "grid_harness.hpp"
#include "kit/imgui_util.hpp"
#include "panel_logic/panel_fixture.hpp"
#include "view/column_settings.hpp"

namespace velmora::grid {
namespace {

// A column of texts, or of integers when `integers` is set.
struct Col {
  std::string name;
  std::vector<std::string> texts;
  std::vector<std::int64_t> integers;
};

engine::TabDocument tab_of(std::uint64_t tab_id, const std::vector<Col>& cols) {
  std::vector<std::string> names;
  std::vector<frame::Column> columns;
  std::size_t rows = 0;
  for (const Col& c : cols) {
    names.push_back(c.name);
    const bool ints = !c.integers.empty();
    frame::ChunkBuilder b(ints ? frame::DataType::Int64 : frame::DataType::Utf8);
    for (std::int64_t v : c.integers)
      b.push_i64(v);
    for (const std::string& t : c.texts)
      b.push_text(t);
    rows = ints ? c.integers.size() : c.texts.size();
    columns.push_back(frame::Column::from_chunk(b.finish()));
  }
  engine::TabDocument tab = ui::testing::tab_of_columns(std::move(names), std::move(columns), rows);
  tab.tab_id = tab_id;
  view::reset_column_settings(tab.view, cols.size());
  return tab;
}

// Dates, versions and a long text: the last takes the leftover width, so
// the widths add up to the whole room.
std::vector<Col> dated_columns(std::size_t rows) {
  Col date{"date", {}, {}}, version{"version", {}, {}}, note{"notes", {}, {}};
  for (std::size_t r = 0; r < rows; ++r) {
    date.texts.push_back("2006-04-" + std::to_string(10 + r % 20) + " 12:00");
    version.texts.push_back("1." + std::to_string(r % 10) + ".0");
    note.texts.push_back(std::string(150 + r % 50, 'x'));
  }
  return {date, version, note};
}

class GridSizes : public testing::GridHarness {
 protected:
  std::vector<float> widths(const engine::TabDocument& tab) {
    std::vector<float> out;
    for (std::uint64_t c = 0; c < tab.buffer.names.size(); ++c)
      out.push_back(stored_width(tab, c).value_or(-1.0f));
    return out;
  }
};

// Text Size 150 % and back to 100 %: the widths are those a first show at
// 100 % gives, not the 150 % fit in digit widths of the smaller font.
TEST_F(GridSizes, WidthsAreFittedAgainAtEveryTextScale) {
  engine::TabDocument fresh = tab_of(11, dated_columns(20));
  settle(fresh);
  const std::vector<float> want = widths(fresh);

  engine::TabDocument tab = tab_of(12, dated_columns(20));
  for (float s : {1.5f, 0.9f, 1.2f, 1.0f}) {
    prefs_.cell_font_scale = s;
    settle(tab);
  }
  const std::vector<float> got = widths(tab);
  ASSERT_EQ(got.size(), want.size());
  for (std::size_t c = 0; c < got.size(); ++c)
    EXPECT_NEAR(got[c], want[c], 0.01f) << "column " << c;
}

// With more rows than the pane holds the table draws a vertical scroll bar;
// the columns end where it begins, so there is nothing to scroll sideways.
// With few rows they take the whole width.
TEST_F(GridSizes, TheFitLeavesRoomForTheVerticalScrollBarTheTableDraws) {
  const float bar = ImGui::GetStyle().ScrollbarSize;
  for (std::size_t rows : {5u, 400u}) {
    SCOPED_TRACE(rows);
    engine::TabDocument tab = tab_of(20 + rows, dated_columns(rows));
    settle(tab);
    const ImGuiWindow* area = scroll_area();
    ASSERT_NE(area, nullptr);
    EXPECT_EQ(area->ScrollbarY, rows > 5);
    EXPECT_FALSE(area->ScrollbarX);
    EXPECT_EQ(area->ScrollMax.x, 0.0f);
    float sum = rows > 99 ? 40.0f : 36.0f;  // the gutter: 8 per digit + 16, at least 36
    for (float w : widths(tab))
      sum += w;
    EXPECT_NEAR(sum, display_.x - (rows > 5 ? bar : 0.0f), 0.5f);
  }
}

// An integer column sampled from its first rows holds one digit; the row
// shown first holds twelve, more than the fitted column shows: the cell
// shows the overflow mark, and resting the pointer on it shows the number.
TEST_F(GridSizes, ANumberShownAsTheOverflowMarkOffersItsValueOnHover) {
  Col n{"n", {}, {}};
  constexpr std::size_t kRows = 10001;  // one past the sample of a single column
  for (std::size_t r = 0; r + 1 < kRows; ++r)
    n.integers.push_back(static_cast<std::int64_t>(r % 10));
  n.integers.push_back(123456789012);
  engine::TabDocument tab = tab_of(30, {n});
  auto order = std::make_shared<compute::RowList>();
  order->push_back(kRows - 1);
  for (std::uint32_t r = 0; r + 1 < kRows; ++r)
    order->push_back(r);
  tab.display_rows = std::move(order);
  settle(tab);
  ASSERT_TRUE(stored_width(tab, 0));
  ASSERT_LT(*stored_width(tab, 0), 12 * 7.0f) << "the column is narrower than the number";

  // Ten points into the first data column (after a gutter of five digits:
  // 56), in the first row.
  ASSERT_TRUE(tab.grid.body_rect);
  const int x = 56 + 10, y = static_cast<int>(tab.grid.body_rect->min.y + 6);
  push(testing::motion_event(x, y));
  bool shown = false;
  for (int i = 0; i < 60 && !shown; ++i) {  // one second of frames
    show(tab);
    const ImGuiWindow* tip = ImGui::FindWindowByName("##Tooltip_00");
    shown = tip != nullptr && tip->Active;
  }
  EXPECT_TRUE(shown) << "no hover text over the overflow mark";
}

// Two columns named alike; the second was auto-typed. The orange outline
// marks the second header, not the first of that name.
TEST_F(GridSizes, TheAutoTypedOutlineMarksItsColumnByIndex) {
  Col a{"amount", {}, {}}, b{"amount", {}, {}};
  for (int r = 0; r < 5; ++r) {
    a.texts.push_back("t" + std::to_string(r));
    b.integers.push_back(r);
  }
  engine::TabDocument tab = tab_of(40, {a, b});
  tab.auto_typed_columns = {"amount"};
  tab.auto_typed_column_indices = {1};
  settle(tab);
  const ImU32 orange = kit::to_im_color(ui::palette(ui::Theme::Dark)[ui::pal::kOrange]);
  float left = 1e9f;
  const ImDrawData* d = ImGui::GetDrawData();
  for (int l = 0; l < d->CmdListsCount; ++l)
    for (const ImDrawVert& v : d->CmdLists[l]->VtxBuffer)
      if (v.col == orange) left = std::min(left, v.pos.x);
  ASSERT_LT(left, 1e9f) << "no outline drawn";
  const float first_right = 36.0f + stored_width(tab, 0).value_or(0.0f);  // after the gutter
  EXPECT_GT(left, first_right - 2.0f) << "the outline starts on the first column";
}

// A change of row height keeps the row at the top of the view there:
// density, a row-lines setting, wrapping a long text column off, the text
// size and the UI size. (The view keeps its place in rows, not in points; a
// row top that a float offset cannot hold leaves no sliver of the row above.)
TEST_F(GridSizes, ARowHeightChangeKeepsTheFirstVisibleRow) {
  struct Case {
    const char* name;
    float text_before;
    std::function<void(engine::TabDocument&)> change;
  };
  const auto ui_size = [this](float s) {
    pixels_per_point_ = s;
    display_ = ImVec2(800 / s, 600 / s);
  };
  const Case cases[] = {
      {"density", 1.0f, [this](auto&) { prefs_.density = ui::Density::Comfortable; }},
      {"row lines", 1.0f, [](engine::TabDocument& t) { t.view.row_lines = 2; }},
      {"wrap off", 1.0f, [](engine::TabDocument& t) { t.view.col_wrap[2] = false; }},
      {"text 130 %", 1.0f, [this](auto&) { prefs_.cell_font_scale = 1.3f; }},
      {"text 130 % to 90 %", 1.3f, [this](auto&) { prefs_.cell_font_scale = 0.9f; }},
      {"UI 150 %", 1.0f, [&](auto&) { ui_size(1.5f); }},
      {"UI 125 % at text 130 %", 1.3f, [&](auto&) { ui_size(1.25f); }},
  };
  std::uint64_t id = 50;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    prefs_ = GridDisplayPrefs{};
    prefs_.cell_font_scale = c.text_before;
    ui_size(1.0f);
    engine::TabDocument tab = tab_of(id++, dated_columns(400));
    tab.grid.restore_scroll = RowAnchor{172, 0.0f};
    settle(tab);
    ASSERT_TRUE(tab.grid.top_anchor.has_value());
    EXPECT_EQ(tab.grid.top_anchor->row, 172u) << "restored";
    const float before = tab.grid.top_anchor->offset;
    c.change(tab);
    settle(tab, 6);
    ASSERT_TRUE(tab.grid.top_anchor.has_value());
    EXPECT_EQ(tab.grid.top_anchor->row, 172u);
    EXPECT_NEAR(tab.grid.top_anchor->offset, before, 1.0f);
  }
}

}  // namespace
}  // namespace velmora::grid
