// Copying the selection: the text of a rectangle of display rows and visible
// columns, and the copy command on the active tab.

#include <charconv>

#include <gtest/gtest.h>

#include "app_fixture.hpp"
#include "app_model/copy_selection.hpp"
#include "engine/pump.hpp"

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

// Three rows: name (quotes inside one, a leading quote in another), qty (one
// null), note (with a tab and a line feed), price.
buffer::TableBuffer sample() {
  return make_table(
      {"name", "qty", "note", "price"},
      {text_col({"ann", "say \"hi\"", "\"6\" x"}), int_col({1500000, std::nullopt, 7}),
       text_col({"a\tb", "line1\r\nline2", std::nullopt}), float_col({1234567.5, 0.25, -3})});
}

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
      {"a null in the middle gives two adjacent tabs; a leading quote is quoted, doubled",
       {0, 0, 1, 2},
       "\"\"\"6\"\" x\"\t7\t\nann\t1500000\t\"a\tb\""},
      {"quotes inside a cell are copied as they are", {2, 0, 2, 0}, "say \"hi\""},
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

TEST(SelectionText, FloatsCopyEveryDigitThatTheGridRounds) {
  const std::vector<double> values{52.5200066,      3.14159265,    0.1 + 0.2, -1.0 / 3.0,
                                   12345678.901234, 6.02214076e23, 1e-9,      2.0};
  const buffer::TableBuffer t = make_table({"f"}, {float_col(values)});
  std::vector<std::uint32_t> order(values.size());
  for (std::uint32_t i = 0; i < order.size(); ++i)
    order[i] = i;
  const std::string text =
      selection_text(t, order, std::vector<std::size_t>{0}, {0, 0, values.size() - 1, 0});
  std::vector<double> back;
  std::size_t from = 0;
  while (from <= text.size()) {
    std::size_t end = std::min(text.find('\n', from), text.size());
    double v = 0;
    const auto r = std::from_chars(text.data() + from, text.data() + end, v);
    EXPECT_EQ(r.ptr, text.data() + end) << text.substr(from, end - from);
    back.push_back(v);
    from = end + 1;
  }
  EXPECT_EQ(back, values) << text;
  EXPECT_EQ(text.substr(0, text.find('\n')), "52.5200066");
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

// The text of the rows [0, n) of `t` over `cols`, built the plain way.
std::string expected_text(const buffer::TableBuffer& t, std::size_t n,
                          std::span<const std::size_t> cols) {
  std::string out;
  for (std::size_t r = 0; r < n; ++r) {
    if (r) out += '\n';
    for (std::size_t c = 0; c < cols.size(); ++c) {
      if (c) out += '\t';
      out += buffer::cell_text(t, r, cols[c]);
    }
  }
  return out;
}

buffer::TableBuffer numbered_rows(std::size_t n) {
  std::vector<std::optional<std::string>> names;
  std::vector<std::optional<std::int64_t>> ids;
  for (std::size_t i = 0; i < n; ++i) {
    ids.push_back(static_cast<std::int64_t>(i));
    names.push_back(i % 7 == 0 ? std::nullopt
                               : std::optional<std::string>("row " + std::to_string(i)));
  }
  return make_table({"id", "name"}, {int_col(ids), text_col(names)});
}

// A whole large table is built in pieces on several threads; the pieces
// must join into exactly the one text, line feeds at their seams included.
TEST(SelectionText, LargeSelectionsJoinTheirPiecesSeamlessly) {
  const std::size_t n = 700000;  // several pieces of rows
  const buffer::TableBuffer t = numbered_rows(n);
  std::vector<std::uint32_t> order(n);
  for (std::size_t i = 0; i < n; ++i)
    order[i] = static_cast<std::uint32_t>(i);
  const std::vector<std::size_t> cols{1, 0};
  std::optional<engine::SelectionCopy> c =
      build_selection_copy(t, order, cols, {0, 0, n - 1, 1}, kMaxCopyBytes);
  ASSERT_TRUE(c && c->text);
  EXPECT_EQ(c->status, engine::SelectionCopy::Status::Copied);
  const std::string want = expected_text(t, n, cols);
  EXPECT_EQ(c->text->size(), want.size());
  EXPECT_TRUE(c->text->joined() == want);
  // Read by offset across the seams, as the clipboard serves it.
  std::string back(want.size(), '\0');
  std::size_t at = 0;
  while (at < want.size())
    at += c->text->read(at, back.data() + at, 999983);
  EXPECT_TRUE(back == want);
}

// Cmd+A, Cmd+C on a huge table must not freeze the window or exhaust
// memory: past the limit nothing is kept, before or while building.
TEST(SelectionText, RefusesTextPastTheLimitOrWhenCancelled) {
  using Status = engine::SelectionCopy::Status;
  const buffer::TableBuffer t = sample();
  const std::vector<std::uint32_t> order{0, 1, 2};
  const std::vector<std::size_t> cols{0, 1, 2, 3};
  const grid::CellRect all{0, 0, 2, 3};
  const std::string full = selection_text(t, order, cols, all);
  EXPECT_EQ(build_selection_copy(t, order, cols, all, full.size())->text->joined(), full);
  EXPECT_EQ(build_selection_copy(t, order, cols, all, full.size() - 1)->status, Status::TooLarge);
  auto early = build_selection_copy(t, order, cols, all, 10);  // 12 cells need 11
  EXPECT_EQ(early->status, Status::TooLarge);
  EXPECT_EQ(early->text, nullptr);

  const std::size_t n = 300000;
  const buffer::TableBuffer big = numbered_rows(n);
  std::vector<std::uint32_t> rows(n, 0);
  const std::vector<std::size_t> both{0, 1};
  auto late = build_selection_copy(big, rows, both, {0, 0, n - 1, 1}, 2 * n + 10);
  EXPECT_EQ(late->status, Status::TooLarge)
      << "2 n cells pass the first check; each row is '0\t' and a line feed";
  const std::atomic<bool> cancelled{true};
  EXPECT_EQ(build_selection_copy(big, rows, both, {0, 0, n - 1, 1}, kMaxCopyBytes, &cancelled),
            std::nullopt);
}

// Runs the copy jobs the deferred spawner holds, then the pump's copy step.
std::optional<std::string> finish_copies(AppState& app, DeferredSpawner& jobs) {
  jobs.run_all();
  for (engine::TabDocument& t : app.tabs)
    engine::poll_copy_job(t);
  std::optional<FinishedCopy> done = take_finished_copy(app);
  if (!done) return std::nullopt;
  return done->text ? done->text->joined() : "notice: " + done->notice.value_or("");
}

TEST(CopySelection, CopiesTheActiveTabsSelectionOverItsShownColumns) {
  DeferredSpawner jobs;
  AppState app;
  app.tabs.push_back(testing::fake_tab("/data/a.csv"));
  app.tabs.push_back(testing::fake_tab("/data/b.csv"));
  for (engine::TabDocument& t : app.tabs) {
    t.gui_context.spawner = &jobs;
    t.buffer = sample();
    t.display_rows = std::make_shared<compute::RowList>(compute::RowList{0, 1, 2});
  }
  engine::TabDocument& tab = app.tabs[1];
  tab.view.col_visible = {true, true, false, true};  // note hidden
  tab.view.col_order = {0, 1, 2, 3};
  tab.applied_group_keys = {view::GroupKey{3, true}};  // the layout shown is grouped by price
  tab.view.group_by = {};                              // a recompute without it is pending
  tab.grid.selection = grid::CellRect{0, 0, 1, 99};    // whole rows
  app.split = SplitView{true, 1, {0, 1}};

  EXPECT_EQ(copy_selection(app), CopyOutcome::Started);
  EXPECT_TRUE(copy_running(tab));
  EXPECT_EQ(finish_copies(app, jobs), "1234567.5\tann\t1500000\n0.25\tsay \"hi\"\t");
  EXPECT_FALSE(copy_running(tab));

  tab.grid.selection = grid::CellRect{1, 2, 1, 2};  // the second row's null qty
  EXPECT_EQ(copy_selection(app), CopyOutcome::Started);
  EXPECT_EQ(finish_copies(app, jobs), std::nullopt) << "an empty text is no copy";
  tab.grid.selection = grid::CellRect{0, 0, 2, 2};
  EXPECT_EQ(copy_selection(app, 7), CopyOutcome::TooLarge);  // 9 cells need 8
  EXPECT_TRUE(jobs.bodies.empty());
  EXPECT_EQ(copy_selection(app, 20), CopyOutcome::Started);
  EXPECT_EQ(finish_copies(app, jobs), std::string("notice: ") + kCopyTooLargeNotice);
  tab.grid.selection.reset();
  EXPECT_EQ(copy_selection(app), CopyOutcome::Nothing);

  // A new copy abandons the one still running, in any tab.
  app.tabs[0].grid.selection = grid::CellRect{0, 0, 0, 0};
  app.split.focused = 0;
  EXPECT_EQ(copy_selection(app), CopyOutcome::Started);
  tab.grid.selection = grid::CellRect{2, 2, 2, 2};
  app.split.focused = 1;
  EXPECT_EQ(copy_selection(app), CopyOutcome::Started);
  EXPECT_FALSE(copy_running(app.tabs[0]));
  EXPECT_EQ(finish_copies(app, jobs), "7");

  // The cell menu of the right pane copies its tab while the left has the focus.
  app.split.focused = 0;
  app.tabs[0].grid.selection.reset();
  tab.grid.selection = grid::CellRect{0, 0, 0, 0};
  EXPECT_EQ(copy_selection(app), CopyOutcome::Nothing);
  EXPECT_EQ(copy_pane_selection(app, 1), CopyOutcome::Started);
  EXPECT_EQ(finish_copies(app, jobs), "1234567.5");
  EXPECT_EQ(copy_pane_selection(app, 7), CopyOutcome::Nothing) << "past the tabs: the active";

  AppState empty;
  EXPECT_EQ(copy_selection(empty), CopyOutcome::Nothing);
}

}  // namespace
}  // namespace velmora::app
