/*
 * Checks the logic behind the filter editor by calling it directly on small in-memory tabs, with
 * no window involved. Rules stored in a tab's view are turned into rows of editable text, and a
 * row is parsed back into a rule when it is committed. The later tests play out whole frames:
 * rebuild the rows, start the frame, hand over one result per row, then compare the panel with the
 * tab's rules. The panel and the tab hold separate copies of the same information, so much of the
 * checking is about when the two may be out of step and what may be written then.
 */
#include <cmath>
#include <limits>

#include <gtest/gtest.h>

#include "compute/filter_mask.hpp"
#include "panel_fixture.hpp"
#include "panel_logic/filter_editor.hpp"
#include "view/rule_ops.hpp"

namespace velmora::ui {
namespace {

using numparse::ColumnKind;
using testing::make_tab;
using view::FilterOp;
using view::FilterRange;
using view::FilterRule;
using view::FilterValue;

// Column 0 numeric "price", column 1 text "city".
engine::TabDocument price_city_tab(std::vector<FilterRule> rules = {}) {
  // make_tab gives a numeric column unless told otherwise, fills four rows and sets tab id 7. Two
  // tabs made here therefore share an id until a test changes one.
  auto tab = make_tab({{"price"}, {"city", false}});
  tab.view.filters = std::move(rules);
  return tab;
}

// The enabled flag is a parameter so that tests can start from a switched-off rule and see that an
// edit leaves it off.
FilterRule num_rule(std::size_t col, FilterOp op, double v, bool enabled = true) {
  return FilterRule{col, op, v, enabled};
}
FilterRule str_rule(std::size_t col, FilterOp op, std::string v) {
  return FilterRule{col, op, std::move(v), true};
}

// A row stores its operator as a position in one of these tables, so the order checked here is
// what gives every number in the later tests its meaning. Position 2 is "is" for text but "<" for
// numbers.
TEST(FilterOps, TablesDefaultsAndKinds) {
  const char* text_labels[] = {"contains",    "does not contain", "is",      "is not",
                               "starts with", "ends with",        "is null", "is not null"};
  const char* num_labels[] = {">", ">=", "<", "<=", "=", "!=", "between", "is null", "is not null"};
  ASSERT_EQ(text_filter_ops().size(), 8u);
  ASSERT_EQ(numeric_filter_ops().size(), 9u);
  for (std::size_t i = 0; i < 8; ++i)
    EXPECT_EQ(text_filter_ops()[i].label, text_labels[i]);
  for (std::size_t i = 0; i < 9; ++i)
    EXPECT_EQ(numeric_filter_ops()[i].label, num_labels[i]);
  EXPECT_EQ(text_filter_ops()[1].op, FilterOp::NotContains);
  EXPECT_EQ(numeric_filter_ops()[6].op, FilterOp::Between);
  // The values field is the number of operands: two for "between", none for "is null".
  EXPECT_EQ(numeric_filter_ops()[6].values, 2);
  EXPECT_EQ(text_filter_ops()[6].values, 0);

  // The default is a position in the table, not a FilterOp; the two lines after the defaults
  // confirm that both positions hold Eq.
  EXPECT_EQ(default_filter_op(ColumnKind::Text), 2u);
  EXPECT_EQ(default_filter_op(ColumnKind::Number), 4u);
  EXPECT_EQ(text_filter_ops()[2].op, FilterOp::Eq);
  EXPECT_EQ(numeric_filter_ops()[4].op, FilterOp::Eq);

  const auto tab = price_city_tab();
  EXPECT_EQ(filter_column_kind(tab.buffer, 0), ColumnKind::Number);
  EXPECT_EQ(filter_column_kind(tab.buffer, 1), ColumnKind::Text);
  // The table has two columns, so index 2 is past its end and falls back to text instead of
  // failing.
  EXPECT_EQ(filter_column_kind(tab.buffer, 2), ColumnKind::Text);
  // A name alone does not make a column numeric: with no frame or ranges behind it, "price" reads
  // as text.
  buffer::TableBuffer names_only;
  names_only.names = {"price"};
  EXPECT_EQ(filter_column_kind(names_only, 0), ColumnKind::Text);
}

// A row can outlive the table it was filled for, so column and operator may both be out of range.
// The column has to be settled first, because it decides which operator table applies: {col 9, op
// 8} becomes column 0, which is numeric, and position 8 is then valid.
TEST(FilterRowLayout, ClampHintsAndWidths) {
  const auto tab = price_city_tab();
  struct Case {
    FilterEditRow in;
    std::uint64_t col, op;
  };
  const Case cases[] = {
      {{.col = 5, .op = 3}, 0, 3},  // column past the table: back to 0
      {{.col = 1, .op = 8}, 1, 0},  // position 8 is past the text table
      {{.col = 0, .op = 8}, 0, 8},  // but valid for numbers
      {{.col = 9, .op = 8}, 0, 8},  // the op is judged against the clamped column
      {{.col = 1, .op = 99}, 1, 0},
  };
  for (const auto& c : cases) {
    FilterEditRow row = c.in;
    clamp_filter_edit_row(tab.buffer, row);
    EXPECT_EQ(row.col, c.col);
    EXPECT_EQ(row.op, c.op);
  }
  // This row is not clamped beforehand; the lookup itself falls back to the first entry of the
  // text table.
  FilterEditRow stray{.col = 1, .op = 42};
  EXPECT_EQ(filter_row_op(tab.buffer, stray).label, "contains");

  // The flag changes how much is set aside beside the field: 300 - 24 = 276 with it, 300 - 60 =
  // 240 without. At 70 the subtraction would leave 46, so the floor of 60 applies.
  EXPECT_FLOAT_EQ(filter_value_field_width(300, true), 276);
  EXPECT_FLOAT_EQ(filter_value_field_width(300, false), 240);
  EXPECT_FLOAT_EQ(filter_value_field_width(70, true), 60);
  EXPECT_EQ(filter_value_hint(ColumnKind::Number), "value");
  EXPECT_EQ(filter_value_hint(ColumnKind::Text), "text");
}

// A "between" row in the 414 points inside the panel's margins: column list,
// operator list (104), both bounds, "to" (16) and the gaps (6) must end
// before the row's button: Remove (20) or Add (54).
TEST(FilterRowLayout, BetweenKeepsBothBoundsBeforeTheButton) {
  // The fixed parts take 104 + 16 + 4 * 6 = 144. The first case has room 333, leaving 189: two
  // bounds at 44 use 88 and the column gets 101. The second has 367, leaving 223: the column keeps
  // its full 120 and each bound gets 103 / 2 = 51.5. In the last, 150 leaves 6, so the column
  // stays at its floor of 60 and the bounds drop to 1.
  struct Case {
    float room;
    BetweenRowWidths want;
  };
  const Case cases[] = {
      {414 - 54 - 6 - 21, {101, 44}},    // the new row: the column list gives way
      {414 - 20 - 6 - 21, {120, 51.5}},  // a rule's row: only the bounds narrow
      {600, {120, 58}},                  // room for the full widths
      {150, {60, 1}},                    // nothing left for the bounds
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.room);
    const BetweenRowWidths w = between_row_widths(c.room, 16, 6);
    EXPECT_FLOAT_EQ(w.column, c.want.column);
    EXPECT_FLOAT_EQ(w.bound, c.want.bound);
  }
  // 292 is 144 for the fixed parts plus 60 for the column and 2 * 44 for the bounds. From there on
  // the row has to fit its room with neither bound under 44; the 1e-3 allows for float rounding.
  for (float room = 292; room <= 700; room += 7) {  // from the room both floors need
    const BetweenRowWidths w = between_row_widths(room, 16, 6);
    EXPECT_LE(w.column + 104 + 2 * w.bound + 16 + 4 * 6, room + 1e-3f) << room;
    EXPECT_GE(w.bound, 44.0f);
  }
}

// Text values are shown exactly as stored, outer spaces and quotes included. Whole numbers lose
// their decimal point and large ones are written out in digits, so 1e20 does not turn into
// exponent form in the field.
TEST(FilterRowText, FromRule) {
  const auto tab = price_city_tab();
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const double inf = std::numeric_limits<double>::infinity();
  struct Case {
    FilterRule rule;
    std::uint64_t op;
    const char* value;
    const char* value2;
  };
  const Case cases[] = {
      {str_rule(1, FilterOp::Contains, " a \"b\" "), 0, " a \"b\" ", ""},
      {str_rule(1, FilterOp::IsNotNull, ""), 7, "", ""},
      {num_rule(0, FilterOp::Gt, 3.0), 0, "3", ""},
      {num_rule(0, FilterOp::Eq, -2.5), 4, "-2.5", ""},
      {num_rule(0, FilterOp::Lte, 1e15), 3, "1000000000000000", ""},
      {num_rule(0, FilterOp::Lt, 999999999999999.0), 2, "999999999999999", ""},
      {num_rule(0, FilterOp::Lt, 1e20), 2, "100000000000000000000", ""},
      {num_rule(0, FilterOp::Lt, 0.1), 2, "0.1", ""},
      {num_rule(0, FilterOp::NotEq, nan), 5, "NaN", ""},
      {num_rule(0, FilterOp::NotEq, -inf), 5, "-inf", ""},
      {FilterRule{0, FilterOp::Between, FilterRange{5, 1.5}, true}, 6, "5", "1.5"},
      {FilterRule{0, FilterOp::IsNull, std::monostate{}, true}, 7, "", ""},
      // An operator the column's table lacks shows as position 0.
      {str_rule(0, FilterOp::Contains, "x"), 0, "x", ""},
      {num_rule(1, FilterOp::Gt, 4), 0, "4", ""},
  };
  // The column is copied from the rule as it is; what depends on the column's kind is the operator
  // position, so Gt on the text column ends up at 0.
  for (const auto& c : cases) {
    const FilterEditRow row = filter_edit_row_from_rule(tab.buffer, c.rule);
    EXPECT_EQ(row.col, c.rule.col);
    EXPECT_EQ(row.op, c.op) << c.value;
    EXPECT_EQ(row.value_text, c.value);
    EXPECT_EQ(row.value2_text, c.value2);
  }
}

// The row initialisers give the first text, the second text, the column and the operator position,
// in that order. The table covers trimming (Unicode spaces too), a single leading sign, infinities
// by name, and the refusals: hex, inner spaces, empty or non-numeric text on a numeric column.
// Null tests ignore both texts, so "x" and "y" do no harm there.
TEST(FilterRowText, ToValue) {
  const auto tab = price_city_tab();
  const double inf = std::numeric_limits<double>::infinity();
  struct Case {
    FilterEditRow row;
    std::optional<FilterValue> value;  // none: no rule
    FilterOp op = FilterOp::Eq;
  };
  const Case cases[] = {
      {{"5", "", 2, 4}, std::nullopt},  // no column 2
      {{" 12 ", "", 0, 4}, FilterValue{12.0}, FilterOp::Eq},
      {{"\u00a0\u3000-1.5e3\t", "", 0, 0}, FilterValue{-1500.0}, FilterOp::Gt},
      {{"+5", "", 0, 1}, FilterValue{5.0}, FilterOp::Gte},
      {{"INF", "", 0, 2}, FilterValue{inf}, FilterOp::Lt},
      {{"-Infinity", "", 0, 2}, FilterValue{-inf}, FilterOp::Lt},
      {{"+-5", "", 0, 4}, std::nullopt},
      {{"0x10", "", 0, 4}, std::nullopt},
      {{"5 5", "", 0, 4}, std::nullopt},
      {{"", "", 0, 4}, std::nullopt},
      {{"abc", "", 0, 4}, std::nullopt},
      {{" 1 ", "2", 0, 6}, FilterValue{FilterRange{1, 2}}, FilterOp::Between},
      {{"9", "-3", 0, 6}, FilterValue{FilterRange{9, -3}}, FilterOp::Between},  // not reordered
      {{"1", "", 0, 6}, std::nullopt},
      {{"x", "y", 0, 7}, FilterValue{std::monostate{}}, FilterOp::IsNull},
      {{"", "", 1, 7}, FilterValue{std::monostate{}}, FilterOp::IsNotNull},
      {{"  Paris ", "", 1, 2}, FilterValue{std::string("Paris")}, FilterOp::Eq},
      {{"", "", 1, 2}, FilterValue{std::string()}, FilterOp::Eq},  // empty "is" is a rule
      {{"12", "", 1, 0}, FilterValue{std::string("12")}, FilterOp::Contains},
      {{"a", "", 1, 30}, FilterValue{std::string("a")}, FilterOp::Contains},  // op past the table
  };
  for (const auto& c : cases) {
    const auto rule = filter_edit_row_to_value(tab.buffer, c.row);
    // This has to stop the test on a mismatch, since the comparison further down dereferences both
    // optionals.
    ASSERT_EQ(rule.has_value(), c.value.has_value()) << c.row.value_text;
    // The validity check for the new row must agree with the parser, or a row could be reported as
    // valid and then add no rule.
    EXPECT_EQ(new_filter_row_valid(tab.buffer, c.row), c.value.has_value());
    if (!rule) continue;
    EXPECT_EQ(rule->col, c.row.col);
    EXPECT_EQ(rule->op, c.op);
    EXPECT_EQ(rule->value, *c.value) << c.row.value_text;
    EXPECT_TRUE(rule->enabled);
  }
}

// "nan" in any letter case makes a rule, and the rule finds the NaN cells
// (the mask runs the filter worker's kernel over 1, NaN, null, 7).
TEST(FilterRowText, NanInAnyCaseFindsTheNanCells) {
  // The four values pushed below match the four rows make_tab produces, so the old "city" column
  // can be reused beside the new one.
  const double nan = std::numeric_limits<double>::quiet_NaN();
  frame::ChunkBuilder b(frame::DataType::Float64);
  b.push_f64(1.0);
  b.push_f64(nan);
  b.push_null();
  b.push_f64(7.0);
  auto tab = price_city_tab();
  tab.buffer.frame = *frame::Table::make(
      {"price", "city"}, {frame::Column::from_chunk(b.finish()), tab.buffer.frame->column(1)});
  struct Case {
    FilterEditRow row;
    const char* mask;  // rows 0..3 kept
  };
  // The masks show an order in which NaN equals itself and sits above every number, while null
  // fails each of these comparisons. So "<= NaN" keeps 1, NaN and 7 but drops the null, giving
  // 1101, and "!= NaN" keeps 1 and 7, giving 1001. A signed "-nan" parses as well.
  const Case cases[] = {
      {{"nan", "", 0, 4}, "0100"},     // =
      {{" NaN\t", "", 0, 4}, "0100"},  // = (white space trimmed)
      {{"NAN", "", 0, 5}, "1001"},     // !=
      {{"-nan", "", 0, 0}, "0000"},    // > : nothing lies above NaN
      {{"nAn", "", 0, 3}, "1101"},     // <=
      {{"1", "NaN", 0, 6}, "1101"},    // between 1 and NaN
  };
  for (const Case& c : cases) {
    const auto rule = filter_edit_row_to_value(tab.buffer, c.row);
    ASSERT_TRUE(rule) << c.row.value_text;
    EXPECT_TRUE(new_filter_row_valid(tab.buffer, c.row)) << c.row.value_text;
    // The kernel takes a span of rules, so the single rule is passed as a span of length one,
    // along with the row count of 4.
    const std::vector<std::uint8_t> mask =
        compute::filter_row_mask(*tab.buffer.frame, std::span(&*rule, 1), 4);
    std::string got;
    for (std::uint8_t m : mask)
      got += m ? '1' : '0';
    EXPECT_EQ(got, c.mask) << c.row.value_text;
  }
}

// The text in a row must carry enough digits to give back the same double. 0.1 + 0.2 is the
// telling case: shortened to "0.3" it would parse to a different number, and merely leaving the
// field would change the rule.
TEST(FilterRowText, RoundTripKeepsTheRule) {
  const auto tab = price_city_tab();
  const FilterRule rules[] = {
      num_rule(0, FilterOp::Gte, 0.1 + 0.2),
      num_rule(0, FilterOp::Lt, 1e20),
      num_rule(0, FilterOp::Lt, -1e-7),
      FilterRule{0, FilterOp::Between, FilterRange{-0.5, 1e15}, true},
      str_rule(1, FilterOp::EndsWith, "x"),
  };
  for (const auto& r : rules) {
    const auto back =
        filter_edit_row_to_value(tab.buffer, filter_edit_row_from_rule(tab.buffer, r));
    ASSERT_TRUE(back);
    EXPECT_FALSE(filter_rule_differs(*back, r));
  }
}

// This comparison decides whether a commit counts as a change. NaN has to match NaN here, although
// == says otherwise, or a NaN rule would look edited each time. The value's type counts too: text
// "1" differs from the number 1, and the range 1 to 1 differs from a single 1.
TEST(FilterRuleDiffers, ComparesColumnOperatorAndValue) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const FilterRule a = num_rule(0, FilterOp::Gt, 1);
  struct Case {
    FilterRule b;
    bool differs;
  };
  const Case cases[] = {
      {num_rule(0, FilterOp::Gt, 1, false), false},  // enabled is not compared
      {num_rule(1, FilterOp::Gt, 1), true},
      {num_rule(0, FilterOp::Gte, 1), true},
      {num_rule(0, FilterOp::Gt, 1.5), true},
      {str_rule(0, FilterOp::Gt, "1"), true},
      {FilterRule{0, FilterOp::Gt, FilterRange{1, 1}, true}, true},
  };
  for (const auto& c : cases)
    EXPECT_EQ(filter_rule_differs(a, c.b), c.differs);
  EXPECT_FALSE(
      filter_rule_differs(num_rule(0, FilterOp::Eq, 0.0), num_rule(0, FilterOp::Eq, -0.0)));
  EXPECT_FALSE(filter_rule_differs(num_rule(0, FilterOp::Eq, nan), num_rule(0, FilterOp::Eq, nan)));
  EXPECT_TRUE(filter_rule_differs(str_rule(1, FilterOp::Eq, "a"), str_rule(1, FilterOp::Eq, "A")));
  const FilterRule r1{0, FilterOp::Between, FilterRange{1, 2}, true};
  const FilterRule r2{0, FilterOp::Between, FilterRange{1, 3}, true};
  EXPECT_TRUE(filter_rule_differs(r1, r2));
}

TEST(FilterPanelOpen, RebuildAndDeferredActions) {
  auto tab = price_city_tab({num_rule(0, FilterOp::Gt, 3), str_rule(1, FilterOp::Eq, "x")});
  FilterPanelState panel;
  // Rows, new row, mode and selection all start from non-default values, so that what a rebuild
  // resets can be told from what it leaves alone.
  panel.new_row = {"typed", "", 1, 5};
  panel.mode = FilterPanelMode::SqlQuery;
  panel.selected = 1;
  rebuild_filter_edit_rows(panel, &tab);
  ASSERT_EQ(panel.rows.size(), 2u);
  EXPECT_EQ(panel.rows[0], (FilterEditRow{"3", "", 0, 0}));
  EXPECT_EQ(panel.rows[1], (FilterEditRow{"x", "", 1, 2}));
  EXPECT_EQ(panel.new_row, (FilterEditRow{"", "", 0, 4}));  // first column numeric: "="
  EXPECT_EQ(panel.selected, 1u);                            // untouched
  EXPECT_EQ(panel.mode, FilterPanelMode::SqlQuery);

  auto text_first = make_tab({{"city", false}, {"price"}});
  rebuild_filter_edit_rows(panel, &text_first);
  EXPECT_EQ(panel.new_row.op, 2u);
  // With no columns at all, column 0 is missing and counts as text, hence the text default 2.
  auto no_columns = make_tab({});
  rebuild_filter_edit_rows(panel, &no_columns);
  EXPECT_EQ(panel.new_row.op, 2u);
  // Set to a value that is no default, so that the 0 expected after the null tab can only come
  // from the rebuild.
  panel.new_row.op = 3;
  rebuild_filter_edit_rows(panel, nullptr);
  EXPECT_TRUE(panel.rows.empty());
  EXPECT_EQ(panel.new_row.op, 0u);

  // The rows were just emptied by the null tab, yet index 1 is accepted: opening goes by the rules
  // of the tab it is given.
  open_filter_editor(panel, &tab, 1);
  EXPECT_TRUE(panel.open);
  EXPECT_EQ(panel.mode, FilterPanelMode::Builder);
  EXPECT_EQ(panel.selected, 1u);
  open_filter_editor(panel, &tab, 2);  // beyond the rows
  EXPECT_FALSE(panel.selected);
  // A selection is put back first, so that the next check proves opening without an index clears
  // it.
  panel.selected = 0;
  open_filter_editor(panel, &tab, std::nullopt);
  EXPECT_FALSE(panel.selected);

  EXPECT_EQ(filter_body_kind(nullptr), FilterBody::NoTable);
  EXPECT_EQ(filter_body_kind(&no_columns), FilterBody::NoColumns);
  EXPECT_EQ(filter_body_kind(&tab), FilterBody::Rows);
  EXPECT_EQ(filter_body_message(FilterBody::NoTable), "No table open");
  EXPECT_EQ(filter_body_message(FilterBody::NoColumns), "No columns yet");
}

// Here the tab is the same and only the number of rules has changed, so the half-typed new row and
// the selection still make sense and are kept. A different tab id, tested next, discards both.
TEST(FilterBuilderFrame, CountMismatchRebuildsKeepingNewRowAndSelection) {
  auto tab = price_city_tab({num_rule(0, FilterOp::Gt, 3)});
  FilterPanelState panel;
  rebuild_filter_edit_rows(panel, &tab);
  panel.new_row.value_text = "half typed";
  panel.selected = 0;
  panel.text_focused = true;
  tab.view.filters.push_back(str_rule(1, FilterOp::Eq, "x"));  // added elsewhere
  begin_filter_builder_frame(panel, tab);
  // Focus is cleared at each frame start and set again by whichever row reports has_focus, so it
  // cannot linger after the field is gone.
  EXPECT_FALSE(panel.text_focused);
  ASSERT_EQ(panel.rows.size(), 2u);
  EXPECT_EQ(panel.rows[1].value_text, "x");
  EXPECT_EQ(panel.new_row.value_text, "half typed");
  EXPECT_EQ(panel.selected, 0u);
}

// The stale-row fault: rows built for one tab (or for rules since moved)
// must never be committed over a different rule.
TEST(FilterBuilderFrame, RowsOfAnotherTabAreNeverCommitted) {
  // Both tabs have exactly one rule, so comparing counts would not notice the switch; the tab id
  // set below is what tells them apart.
  auto a = price_city_tab({num_rule(0, FilterOp::Gt, 3)});
  auto b = price_city_tab({str_rule(1, FilterOp::Eq, "keep")});
  b.tab_id = 8;
  FilterPanelState panel;
  rebuild_filter_edit_rows(panel, &a);
  panel.rows[0].value_text = "7";  // typed while tab a was active

  // Handed to tab b without a new frame start: nothing is written.
  const FilterRowResult blur{.lost_focus = true};
  // Losing focus and pressing the button take different paths, commit and removal, and both must
  // refuse rows that belong to another tab.
  const FilterRowResult remove{.button = true};
  EXPECT_FALSE(commit_filter_row(panel, b, 0));
  apply_filter_rows(panel, b, std::span(&blur, 1));
  apply_filter_rows(panel, b, std::span(&remove, 1));
  // This row would be valid for tab b, with numeric column 0 and "= 5", so it is refused purely
  // because the panel still belongs to tab a.
  panel.new_row = {"5", "", 0, 4};
  apply_new_filter_row(panel, b, FilterRowResult{.button = true});
  ASSERT_EQ(b.view.filters.size(), 1u);
  EXPECT_EQ(b.view.filters[0], str_rule(1, FilterOp::Eq, "keep"));
  EXPECT_FALSE(b.grid.view_changed);

  // The frame start rebuilds everything for tab b, same rule count or not.
  panel.selected = 0;
  // The generation number grows when rows are refreshed, so comparing it before and after shows
  // whether a frame start replaced any text.
  const auto generation = panel.rows_generation;
  begin_filter_builder_frame(panel, b);
  EXPECT_EQ(panel.rows_tab_id, 8u);
  EXPECT_EQ(panel.rows[0], (FilterEditRow{"keep", "", 1, 2}));
  EXPECT_EQ(panel.new_row, (FilterEditRow{"", "", 0, 4}));
  EXPECT_FALSE(panel.selected);
  EXPECT_GT(panel.rows_generation, generation);
  // The "7" typed for tab a was never committed, so it is dropped with the old rows and the rule
  // keeps its 3.
  EXPECT_EQ(a.view.filters[0], num_rule(0, FilterOp::Gt, 3));
}

// Tab and rule count both stay the same here, so staleness has to be found row by row, by
// comparing each rule with the one its row was built from.
TEST(FilterBuilderFrame, RulesChangedElsewhereRefreshOnlyTheirRows) {
  auto tab = price_city_tab(
      {num_rule(0, FilterOp::Gt, 1), num_rule(0, FilterOp::Lt, 9), str_rule(1, FilterOp::Eq, "x")});
  FilterPanelState panel;
  rebuild_filter_edit_rows(panel, &tab);
  panel.rows[0].value_text = "2";  // being typed

  // The rules bar swaps rules 1 and 2 in the same frame, before the commit.
  view::move_filter_rule(tab.view, 2, 1, tab.grid.view_changed);
  // The move set this flag itself; it is cleared so that the check after the refused commit speaks
  // for the commit alone.
  tab.grid.view_changed = false;
  panel.rows[1].value_text = "8";  // row 1 was built for "< 9", now rule 1 is the text rule
  EXPECT_FALSE(commit_filter_row(panel, tab, 1));
  EXPECT_EQ(tab.view.filters[1], str_rule(1, FilterOp::Eq, "x"));
  EXPECT_FALSE(tab.grid.view_changed);

  // The next frame start brings the moved rows up to date; row 0's typing stays.
  const auto generation = panel.rows_generation;
  begin_filter_builder_frame(panel, tab);
  EXPECT_EQ(panel.rows[0].value_text, "2");
  EXPECT_EQ(panel.rows[1], (FilterEditRow{"x", "", 1, 2}));
  // The numeric rule "< 9" moved from index 1 to 2, and its row is rebuilt from the rule, so the
  // "8" typed at index 1 is gone.
  EXPECT_EQ(panel.rows[2], (FilterEditRow{"9", "", 0, 2}));
  EXPECT_GT(panel.rows_generation, generation);

  // A toggle elsewhere is no text change: nothing is refreshed.
  tab.view.filters[0].enabled = false;
  const auto g2 = panel.rows_generation;
  begin_filter_builder_frame(panel, tab);
  EXPECT_EQ(panel.rows_generation, g2);
  EXPECT_EQ(panel.rows[0].value_text, "2");
  EXPECT_TRUE(commit_filter_row(panel, tab, 0));
  // The parsed rule comes back enabled, so the commit has to carry over the flag of the stored
  // rule. Otherwise editing a switched-off rule would switch it on.
  EXPECT_EQ(tab.view.filters[0], num_rule(0, FilterOp::Gt, 2, false));
}

TEST(FilterBuilderRows, CommitsOnlyOnEnterBlurOrChoice) {
  auto tab = price_city_tab({num_rule(0, FilterOp::Gt, 3, false), str_rule(1, FilterOp::Eq, "x")});
  FilterPanelState panel;
  rebuild_filter_edit_rows(panel, &tab);
  begin_filter_builder_frame(panel, tab);

  panel.rows[0].value_text = " 4.0 ";
  // One result per row, in row order; a default result means nothing happened to that row in this
  // frame.
  std::vector<FilterRowResult> results(2);
  results[0].has_focus = true;  // typing only
  EXPECT_FALSE(apply_filter_rows(panel, tab, results).repaint);
  EXPECT_TRUE(panel.text_focused);
  EXPECT_EQ(tab.view.filters[0], num_rule(0, FilterOp::Gt, 3, false));

  // Assigning a fresh result also drops has_focus from the step before.
  results[0] = FilterRowResult{.submitted = true};
  EXPECT_TRUE(apply_filter_rows(panel, tab, results).repaint);
  EXPECT_EQ(tab.view.filters[0], num_rule(0, FilterOp::Gt, 4, false));  // enabled kept
  EXPECT_TRUE(tab.grid.view_changed);

  // The same value again changes nothing.
  tab.grid.view_changed = false;
  // The field still reads " 4.0 ", which parses to the stored 4, so losing focus finds no
  // difference and reports no change. This same result is reused for the "four" case below.
  results[0] = FilterRowResult{.lost_focus = true};
  EXPECT_FALSE(apply_filter_rows(panel, tab, results).repaint);
  EXPECT_FALSE(tab.grid.view_changed);

  // An unparsable value: the rule keeps its value, the text stays.
  panel.rows[0].value_text = "four";
  EXPECT_FALSE(apply_filter_rows(panel, tab, results).repaint);
  EXPECT_EQ(tab.view.filters[0], num_rule(0, FilterOp::Gt, 4, false));
  EXPECT_EQ(panel.rows[0].value_text, "four");

  // Choosing the numeric column in the text row: operator back to "=", the
  // text "x" makes no rule, so rule 1 stays.
  EXPECT_TRUE(choose_filter_column(tab.buffer, panel.rows[1], 0));
  EXPECT_EQ(panel.rows[1].op, 4u);
  // Picking the column already in use reports false, which lets the caller skip a commit.
  EXPECT_FALSE(choose_filter_column(tab.buffer, panel.rows[1], 0));
  results[0] = {};
  results[1] = FilterRowResult{.changed = true};
  // Numeric "=" with the text "x" does not parse, so the row shows the new column while rule 1
  // keeps the old one until a number is entered.
  apply_filter_rows(panel, tab, results);
  EXPECT_EQ(tab.view.filters[1], str_rule(1, FilterOp::Eq, "x"));
  // A column of the same kind still resets the operator.
  panel.rows[0].op = 6;
  auto two_numbers = make_tab({{"a"}, {"b"}});
  EXPECT_TRUE(choose_filter_column(two_numbers.buffer, panel.rows[0], 1));
  EXPECT_EQ(panel.rows[0].op, 4u);
  EXPECT_TRUE(choose_filter_op(panel.rows[0], 2));
  EXPECT_FALSE(choose_filter_op(panel.rows[0], 2));

  results[1] = FilterRowResult{.hovered_column = 1};
  // Hovering a column choice edits no rule; it points the grid's highlight at that column.
  apply_filter_rows(panel, tab, results);
  EXPECT_EQ(tab.grid.highlight_target, grid::HighlightTarget(grid::highlight::Columns{{1}}));
}

TEST(FilterBuilderRows, RemoveAndDrag) {
  const FilterRule r0 = num_rule(0, FilterOp::Gt, 0), r1 = num_rule(0, FilterOp::Gt, 1),
                   r2 = num_rule(0, FilterOp::Gt, 2);
  auto tab = price_city_tab({r0, r1, r2});
  FilterPanelState panel;
  rebuild_filter_edit_rows(panel, &tab);
  begin_filter_builder_frame(panel, tab);

  std::vector<FilterRowResult> results(3);
  // The result belongs to the row dropped onto, and its value is the index of the row being
  // dragged. Moving 0 to 2 turns r0, r1, r2 into r1, r2, r0, and the rows must be reordered with
  // the rules.
  results[2].dropped = 0;  // row 0 dragged onto row 2
  EXPECT_TRUE(apply_filter_rows(panel, tab, results).repaint);
  EXPECT_EQ(tab.view.filters, (std::vector<FilterRule>{r1, r2, r0}));
  ASSERT_EQ(panel.rows.size(), 3u);
  EXPECT_EQ(panel.rows[0].value_text, "1");
  EXPECT_EQ(panel.rows[1].value_text, "2");
  EXPECT_EQ(panel.rows[2].value_text, "0");
  EXPECT_TRUE(tab.grid.view_changed);

  // A drop from a stray index moves nothing but still reports the change.
  tab.grid.view_changed = false;
  results[2].dropped = 7;
  apply_filter_rows(panel, tab, results);
  EXPECT_EQ(tab.view.filters, (std::vector<FilterRule>{r1, r2, r0}));
  EXPECT_TRUE(tab.grid.view_changed);

  // Two remove clicks in one frame: the last wins.
  results = std::vector<FilterRowResult>(3);
  results[0].button = true;
  results[1].button = true;
  apply_filter_rows(panel, tab, results);
  // The rules were r1, r2, r0; removing just index 1 leaves r1 and r0. Had both clicks counted, r0
  // alone would remain.
  EXPECT_EQ(tab.view.filters, (std::vector<FilterRule>{r1, r0}));
  EXPECT_EQ(panel.rows.size(), 2u);
  // Rows and rules still line up: a commit lands on the right rule.
  panel.rows[1].value_text = "5";
  EXPECT_TRUE(commit_filter_row(panel, tab, 1));
  EXPECT_EQ(tab.view.filters[1], num_rule(0, FilterOp::Gt, 5));

  // The results are sized again to match the two rows left after the removal.
  results = std::vector<FilterRowResult>(2);
  results[0].button = true;
  apply_filter_rows(panel, tab, results);
  // Shrinking keeps the first result with its button still pressed, so the next call removes the
  // last rule too.
  results.resize(1);
  apply_filter_rows(panel, tab, results);
  EXPECT_TRUE(tab.view.filters.empty());
  EXPECT_TRUE(panel.rows.empty());
}

// The new row lives outside panel.rows. Adding appends a rule and its matching row in one step,
// then clears the typed text so that the next rule can be entered.
TEST(FilterBuilderNewRow, AddAppendsRuleAndRow) {
  auto tab = price_city_tab();
  FilterPanelState panel;
  rebuild_filter_edit_rows(panel, &tab);
  begin_filter_builder_frame(panel, tab);

  panel.new_row.value_text = "5.0";
  // Focus without a submit or button press is just typing: it is recorded in text_focused, but no
  // rule is added.
  EXPECT_FALSE(apply_new_filter_row(panel, tab, FilterRowResult{.has_focus = true}).repaint);
  EXPECT_TRUE(panel.text_focused);
  EXPECT_TRUE(tab.view.filters.empty());

  const auto out = apply_new_filter_row(panel, tab, FilterRowResult{.submitted = true});
  EXPECT_TRUE(out.repaint);
  EXPECT_TRUE(out.focus_new_row);
  ASSERT_EQ(tab.view.filters.size(), 1u);
  EXPECT_EQ(tab.view.filters[0], num_rule(0, FilterOp::Eq, 5));
  EXPECT_TRUE(tab.grid.view_changed);
  ASSERT_EQ(panel.rows.size(), 1u);
  EXPECT_EQ(panel.rows[0].value_text, "5");  // shown as the rule reads
  EXPECT_EQ(panel.new_row, (FilterEditRow{"", "", 0, 4}));

  // An invalid row adds nothing; an empty "is" on text adds an empty Str.
  panel.new_row.value_text = "x";
  // On numeric column 0 "x" does not parse, so pressing the button changes nothing.
  EXPECT_FALSE(apply_new_filter_row(panel, tab, FilterRowResult{.button = true}).repaint);
  EXPECT_EQ(tab.view.filters.size(), 1u);
  panel.new_row = {"", "", 1, 2};
  apply_new_filter_row(panel, tab, FilterRowResult{.button = true});
  ASSERT_EQ(tab.view.filters.size(), 2u);
  EXPECT_EQ(tab.view.filters[1], str_rule(1, FilterOp::Eq, ""));
  // The chosen column stays at 1 after the add instead of going back to the first; only the text
  // is emptied.
  EXPECT_EQ(panel.new_row, (FilterEditRow{"", "", 1, 2}));

  // The appended rows line up with their rules for later frames.
  begin_filter_builder_frame(panel, tab);
  // The frame start finds two rows for two rules and has nothing to rebuild.
  EXPECT_EQ(panel.rows.size(), 2u);
  EXPECT_EQ(panel.rows[0].value_text, "5");
}

}  // namespace
}  // namespace velmora::ui
