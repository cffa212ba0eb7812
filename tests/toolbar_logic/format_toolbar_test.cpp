// The format toolbar's Width box, Height box and wrap button decisions.

#include <limits>

#include <gtest/gtest.h>

#include "tab_fixture.hpp"
#include "toolbar_logic/format_toolbar.hpp"

namespace velmora::ui {
namespace {

using testing::rect;
using testing::sample_tab;
using Kind = SelectionScope::Kind;
// The largest row number, used to push the row arithmetic to its limit.
constexpr std::uint64_t kMax = std::numeric_limits<std::uint64_t>::max();

// A selection, the table's size in rows and visible columns, and the scope they must give. The
// rectangles are written as row, column, row, column of two opposite corners.
struct ScopeCase {
  std::optional<grid::CellRect> sel;
  std::uint64_t rows, cols;
  SelectionScope expected;
};

// Column scopes list positions, row scopes carry the first and last row, and a block carries
// neither. No selection, one cell and the full table share the default scope. Corners may come in
// either order: (9, 3) to (0, 1) is rows 0 to 9, columns 1 to 3. If the last row plus one wrapped,
// kMax + 1 would be 0 and a full column would look like a block.
TEST(SelectionWholeColumns, ClassifiesRectangles) {
  const ScopeCase cases[] = {
      {std::nullopt, 10, 5, {}},
      {rect(3, 2, 3, 2), 10, 5, {}},                                // one cell
      {rect(0, 0, 9, 4), 10, 5, {}},                                // everything
      {rect(0, 1, 9, 3), 10, 5, {Kind::Columns, {1, 2, 3}, 0, 0}},  // whole columns
      {rect(9, 3, 0, 1), 10, 5, {Kind::Columns, {1, 2, 3}, 0, 0}},  // dragged backwards
      {rect(2, 0, 4, 4), 10, 5, {Kind::Rows, {}, 2, 4}},            // whole rows
      {rect(2, 1, 2, 2), 10, 5, {Kind::Block, {}, 0, 0}},           // two cells in a row
      {rect(0, 1, kMax, 1), 10, 5, {Kind::Columns, {1}, 0, 0}},     // r2 + 1 saturates
      {rect(0, 0, 0, 4), 0, 5, {Kind::Rows, {}, 0, 0}},             // no rows: never all rows
      {rect(0, 1, 0, 2), 0, 5, {Kind::Block, {}, 0, 0}},
  };
  for (const ScopeCase& c : cases)
    EXPECT_EQ(selection_whole_columns(c.sel, c.rows, c.cols), c.expected);
}

// Selection rectangles count visible positions, not columns. With column 1 hidden, positions 1 and
// 2 are columns 2 and 3. A whole-table or whole-row scope yields the full visible order, while a
// block or a missing frame yields nothing.
TEST(WholeColumnSelectionState, MapsPositionsThroughTheVisibleOrder) {
  engine::TabDocument tab = sample_tab();
  tab.view.col_visible[1] = false;  // order: 0 2 3 4
  EXPECT_EQ(whole_column_selection_state(nullptr), std::vector<std::uint64_t>{});
  EXPECT_EQ(whole_column_selection_state(&tab), (std::vector<std::uint64_t>{0, 2, 3, 4}));
  tab.grid.selection = rect(0, 1, 3, 2);
  EXPECT_EQ(whole_column_selection_state(&tab), (std::vector<std::uint64_t>{2, 3}));
  tab.grid.selection = rect(1, 0, 2, 3);  // whole rows
  EXPECT_EQ(whole_column_selection_state(&tab).size(), 4u);
  tab.grid.selection = rect(1, 0, 2, 1);  // block
  EXPECT_TRUE(whole_column_selection_state(&tab).empty());
  tab.buffer.frame.reset();
  tab.grid.selection.reset();
  EXPECT_TRUE(whole_column_selection_state(&tab).empty());
}

// The Width box reads its columns every frame: as a part of the order, never
// a copy of a very wide table's column list.
TEST(WholeColumnSpan, IsThePartOfTheOrderTheStateLists) {
  engine::TabDocument tab = sample_tab();
  tab.view.col_visible[1] = false;
  // The spans below point into this vector, so it must outlive them and stay unmodified.
  const std::vector<std::size_t> order = tab_visible_order(tab);
  const std::optional<grid::CellRect> cases[] = {
      std::nullopt,     rect(2, 2, 2, 2), rect(0, 1, 3, 2), rect(0, 3, 3, 9),
      rect(0, 7, 3, 9), rect(1, 0, 2, 3), rect(1, 0, 2, 1),
  };
  // Two of the cases reach past the four visible positions, one partly and one completely; both
  // functions must agree there as well.
  for (const auto& sel : cases) {
    tab.grid.selection = sel;
    const SelectionScope scope = selection_whole_columns(sel, 4, order.size());
    const std::span<const std::size_t> span = whole_column_span(order, scope);
    EXPECT_EQ(std::vector<std::uint64_t>(span.begin(), span.end()),
              whole_column_selection_state(&tab));
    // An empty span need not point into the order, so only a filled one has its bounds checked.
    // Together the two checks show that it is a view and not a copy.
    if (!span.empty()) {
      EXPECT_GE(span.data(), order.data());
      EXPECT_LE(span.data() + span.size(), order.data() + order.size());
    }
  }
}

view::ColumnWidth manual(float ch) {
  return {view::WidthSource::Manual, 0, ch};
}

struct WidthTextCase {
  std::vector<std::optional<view::ColumnWidth>> widths;
  std::string text;
};

// Agreement is judged on the stored width, not on the text: 12.0 and 12.4 both read "12ch" alone,
// yet together they are "mixed". For fits only the source counts, so different fitted widths still
// read "fit". A huge value is clamped to the largest int, and NaN reads as 0 alone but differs
// even from another NaN.
TEST(WidthValueText, FirstColumnDecidesAndTheOthersMustAgree) {
  const view::ColumnWidth fit{view::WidthSource::Fit, 3, 9.0f};
  const view::ColumnWidth fit2{view::WidthSource::Fit, 8, 14.0f};
  const view::ColumnWidth min{view::WidthSource::Minimum, 0, 4.0f};
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const WidthTextCase cases[] = {
      {{std::nullopt, std::nullopt}, "auto"},
      {{fit, fit2}, "fit"},
      {{min, min}, "min"},
      {{manual(12.4f), manual(12.4f), manual(12.4f)}, "12ch"},
      {{manual(12.0f), manual(12.4f), manual(12.0f)}, "mixed"},
      {{manual(12.5f)}, "13ch"},  // halves away from zero
      {{manual(3e12f)}, "2147483647ch"},
      {{manual(nan)}, "0ch"},
      {{manual(nan), manual(nan)}, "mixed"},
      {{std::nullopt, fit}, "mixed"},
      {{fit, min}, "mixed"},
  };
  for (const WidthTextCase& c : cases) {
    view::ViewSpec v;
    v.col_widths = c.widths;
    std::vector<std::uint64_t> cols(c.widths.size());
    std::iota(cols.begin(), cols.end(), 0u);
    EXPECT_EQ(width_value_text(v, cols), c.text);
  }
  view::ViewSpec v;
  const std::uint64_t beyond[] = {5};
  EXPECT_EQ(width_value_text(v, beyond), "auto") << "a column past the list is automatic";
  // No columns at all gives no text, which is not the same as "auto".
  EXPECT_EQ(width_value_text(v, {}), "");
}

// Monospace: 6 points a character (bytes are fine for these ASCII texts).
float mono(std::string_view s) {
  return 6.0f * static_cast<float>(s.size());
}

// Padding brings short values up to six characters here, 4 + 2 for "auto" and 3 + 3 for "fit"; a
// longer value gets none. A font that measures 0 must give 0 spaces, since the count comes from
// dividing by the width of a space.
TEST(WidthBox, PadsValuesToTheWidestAndPicksTheHover) {
  EXPECT_EQ(width_padding_spaces("auto", mono), 2u);
  EXPECT_EQ(width_padding_spaces("fit", mono), 3u);
  EXPECT_EQ(width_padding_spaces("12345678ch", mono), 0u);
  EXPECT_EQ(width_padding_spaces("fit", [](std::string_view) { return 0.0f; }), 0u);

  engine::TabDocument tab = sample_tab();
  TestClock clock;
  WidthBox box = width_box(tab, false, clock.now(), mono);
  EXPECT_FALSE(box.disabled);
  EXPECT_EQ(box.value, "auto  ");
  EXPECT_EQ(box.hover, "Column Width Size");
  EXPECT_TRUE(std::holds_alternative<grid::highlight::None>(box.hint));

  tab.grid.selection = rect(3, 2, 3, 2);  // a single cell is no selection
  // Passing true as the second argument brings the accent label and the table highlight; with
  // false the hint stays None.
  box = width_box(tab, true, clock.now(), mono);
  EXPECT_EQ(box.label, TextRole::Accent);
  EXPECT_TRUE(std::holds_alternative<grid::highlight::WholeTable>(box.hint));

  tab.grid.selection = rect(0, 1, 3, 2);
  box = width_box(tab, true, clock.now(), mono);
  EXPECT_EQ(box.hint, grid::HighlightTarget(grid::highlight::Columns{{1, 2}}));

  // A partial block has no whole column to set a width for, so the box is disabled, and that
  // outranks the accent label and the hint even though the second argument is still true.
  tab.grid.selection = rect(1, 1, 1, 2);  // partial block
  box = width_box(tab, true, clock.now(), mono);
  EXPECT_TRUE(box.disabled);
  EXPECT_EQ(box.hover, "Select a whole column");
  EXPECT_EQ(box.label, TextRole::Faint);
  EXPECT_EQ(box.value_role, TextRole::Transparent);
  EXPECT_TRUE(std::holds_alternative<grid::highlight::None>(box.hint));

  // Outdated widths only change the colours and the hover text; the box must stay usable because
  // its Auto choice is the remedy.
  tab.grid.selection.reset();
  tab.widths_outdated = true;
  box = width_box(tab, false, clock.now(), mono);
  EXPECT_EQ(box.hover, "Widths are an estimate \u2014 click Auto to recompute.");
  EXPECT_EQ(box.label, TextRole::Warning);
  EXPECT_EQ(box.value_role, TextRole::Warning);

  tab.buffer.frame.reset();  // still loading: enabled, blank value
  tab.widths_outdated = false;
  box = width_box(tab, false, clock.now(), mono);
  EXPECT_FALSE(box.disabled);
  EXPECT_EQ(box.hover, "Column Width Size");
  EXPECT_EQ(box.value_role, TextRole::Transparent);
}

// Progress shows only when a fit has started, its queue is not empty, at least 500 ms have passed
// and there is a value text to cover. 499 ms is still too early and 500 ms is enough, so short
// fits do not flicker.
TEST(WidthBox, FitShowsAfterHalfASecondWhileWorkRemains) {
  engine::TabDocument tab = sample_tab();
  TestClock clock;
  EXPECT_FALSE(width_fit_in_progress(tab, "auto", clock.now()));
  tab.width_fit_started = clock.now();
  tab.width_fit_queue.push_back({});
  clock.advance(std::chrono::milliseconds(499));
  EXPECT_FALSE(width_fit_in_progress(tab, "auto", clock.now()));
  clock.advance(std::chrono::milliseconds(1));
  EXPECT_TRUE(width_fit_in_progress(tab, "auto", clock.now()));
  EXPECT_FALSE(width_fit_in_progress(tab, "", clock.now()));
  const WidthBox box = width_box(tab, false, clock.now(), mono);
  EXPECT_TRUE(box.fitting);
  EXPECT_EQ(box.hover, "Fitting columns to the data\u2026");
  EXPECT_EQ(box.value_role, TextRole::Transparent);

  // A start time ahead of the clock gives a negative elapsed time, which must count as not yet
  // due.
  tab.width_fit_started = clock.now() + std::chrono::seconds(5);  // in the future
  EXPECT_FALSE(width_fit_in_progress(tab, "auto", clock.now()));
  tab.width_fit_started = clock.now() - std::chrono::seconds(5);
  tab.width_fit_queue.clear();
  EXPECT_FALSE(width_fit_in_progress(tab, "auto", clock.now())) << "nothing left to do";
}

// The spinner's centre follows the text, 100 + 4 + 50 + 20 / 2 = 164, but stays 6.5 points inside
// either edge: 264 is pulled back to 193.5 and 80 is pushed up to 106.5.
TEST(WidthBox, SpinnerStaysInsideTheButton) {
  EXPECT_FLOAT_EQ(width_spinner_x(100, 200, 4, 50, 20), 164.0f);
  EXPECT_FLOAT_EQ(width_spinner_x(100, 200, 4, 150, 20), 193.5f);
  EXPECT_FLOAT_EQ(width_spinner_x(100, 200, -20, 0, 0), 106.5f);
}

struct HeightCase {
  std::uint8_t lines;
  bool uniform;
  const char* text;
  std::uint8_t up, down;
};

// 0 stands for "auto" and 255 for "fit"; the values between are line counts. Stepping stops at 0
// and 254, so the buttons cannot run into 255 by accident, and from "fit" both directions lead to
// "auto". The uniform mark changes only the text.
TEST(HeightBox, ValueTextAndSteps) {
  const HeightCase cases[] = {
      {0, false, "auto", 1, 0},        {255, false, "fit", 0, 0},
      {3, false, "3", 4, 2},           {254, false, "254", 254, 253},
      {253, false, "253", 254, 252},   {0, true, "auto\u00B7U", 1, 0},
      {255, true, "fit\u00B7U", 0, 0},
  };
  for (const HeightCase& c : cases) {
    EXPECT_EQ(height_value_text(c.lines, c.uniform), c.text);
    // The braces turn the byte into an int, as a std::uint8_t would be printed as a character.
    EXPECT_EQ(row_lines_up(c.lines), c.up) << int{c.lines};
    EXPECT_EQ(row_lines_down(c.lines), c.down) << int{c.lines};
  }
  // The middle dot takes two bytes in UTF-8, hence 4 + 2 + 1 = 7.
  EXPECT_FLOAT_EQ(height_value_reserve([](std::string_view s) { return float(s.size()); }), 7.0f)
      << "\"auto·U\" is the widest in bytes";
}

// A column's own setting comes first, then the fitted one, and with neither it does not wrap. The
// button offers the opposite of any_wraps, so a mixed table is clipped as a whole before it can be
// wrapped.
TEST(WrapButton, AnyWrappingColumnMakesTheClickClip) {
  view::ViewSpec v;
  v.col_wrap = {false, std::nullopt, false};
  std::optional<grid::FittedWidths> fitted;
  EXPECT_FALSE(wrap_button(v, fitted).any_wraps);
  EXPECT_TRUE(wrap_button(v, fitted).new_value);

  fitted = grid::FittedWidths{};
  fitted->wrap = {1, 1};  // column 0's own "clip" wins; column 1 is unset
  EXPECT_TRUE(column_wraps(v, fitted, 1));
  EXPECT_FALSE(column_wraps(v, fitted, 0));
  EXPECT_FALSE(column_wraps(v, fitted, 2)) << "past the fitted list";
  WrapButton b = wrap_button(v, fitted);
  EXPECT_TRUE(b.any_wraps);
  EXPECT_FALSE(b.new_value);
  // The value is written to each entry, the unset one included, so column 1 no longer follows the
  // fitted wrap.
  apply_wrap(v, b.new_value);
  EXPECT_EQ(v.col_wrap, (std::vector<std::optional<bool>>{false, false, false}));

  // An explicit wrap counts even when there are no fitted widths.
  v.col_wrap = {std::nullopt, true};
  EXPECT_TRUE(wrap_button(v, std::nullopt).any_wraps);
}

}  // namespace
}  // namespace velmora::ui
