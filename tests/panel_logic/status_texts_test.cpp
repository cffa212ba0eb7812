/*
 * Checks the texts and chips of the status bar, which are computed from the state of a tab: row
 * and column counts, file format, encoding, delimiter, zoom, load state and column type. Notices
 * take the current time as an argument, so their expiry is tested without waiting. Most functions
 * only read the tab. The exception is the type popover, whose open flag is settled against the
 * current chip after each change of selection.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "compute/grouped_layout.hpp"
#include "panel_fixture.hpp"
#include "panel_logic/status_texts.hpp"

namespace velmora::ui {
namespace {

using testing::make_tab;
using testing::select_cols;

TEST(StatusRowsColumns, CountsAndStaleRule) {
  auto tab = make_tab({{"a"}, {"b"}, {"c"}, {"d"}, {"e"}}, 1000);
  EXPECT_EQ(rows_columns_chip_text(tab), "1000 rows × 5 cols");

  // The full row list is kept so that it can be put back after the ten-row list has shown the
  // "shown/total" form.
  const engine::DisplayRows all = tab.display_rows;
  tab.display_rows = std::make_shared<compute::RowList>(10);
  EXPECT_EQ(rows_columns_chip_text(tab), "10/1000 rows × 5 cols");
  tab.display_rows = all;

  tab.view.col_visible = {true, false, true, true, true};
  EXPECT_EQ(columns_text(tab), "4/5");
  tab.view.col_visible = {true, true};  // columns past the list count as shown
  EXPECT_EQ(columns_text(tab), "5");

  // A sort hides no rows, so the plain total is right as long as the displayed rows are up to
  // date.
  tab.view.sorts.push_back({0, view::SortDir::Asc, true});
  EXPECT_EQ(rows_text(tab), "1000");
  // When rules exist and the shown rows may lag behind them, both numbers appear even if they are
  // equal. Loading, a changed view and a pending recompute each cause this, so each is switched
  // off again before the next is tried.
  tab.load_status = engine::load_status::Loading{};
  EXPECT_EQ(rows_text(tab), "1000/1000");  // a sort while loading may be stale
  tab.load_status = engine::load_status::Done{};
  tab.grid.view_changed = true;
  EXPECT_EQ(rows_text(tab), "1000/1000");
  tab.grid.view_changed = false;
  tab.recompute_pending = true;
  EXPECT_EQ(rows_text(tab), "1000/1000");
  tab.recompute_pending = false;
  tab.view.sorts.clear();
  tab.grid.view_changed = true;
  EXPECT_EQ(rows_text(tab), "1000");  // no rules: nothing to be stale

  // A default document has no table at all and must still give a text.
  engine::TabDocument empty;
  EXPECT_EQ(rows_columns_chip_text(empty), "0 rows × 0 cols");
}

TEST(StatusRowsColumns, NestedCollapsedGroupsCountOnce) {
  auto tab = make_tab({{"a"}}, 100);
  // Outer group [0, 40) with an inner [0, 10), both collapsed; a second outer [40, 100).
  tab.group_headers = std::make_shared<const std::vector<compute::GroupHeader>>(
      std::vector<compute::GroupHeader>{{"x", 0, 40, compute::GroupHeader{}.parent, 0},
                                        {"y", 0, 10, 0, 1},
                                        {"z", 40, 100, compute::GroupHeader{}.parent, 0}});
  // The job pump rebuilds the layout whenever the headers or the set change.
  const auto collapse = [&](view::CollapsedSet set) {
    tab.view.collapsed = std::move(set);
    tab.grouped_layout = compute::build_grouped_layout(*tab.group_headers, tab.view.collapsed);
  };
  // Collapsing "x" hides 40 rows, and the 10 rows of "y" are already among them, so 100 - 40 = 60
  // remain. Subtracting both would give 50.
  collapse({{"x"}, {"x", "y"}});
  EXPECT_EQ(rows_text(tab), "60/100");
  // Only the inner group is closed now, which hides 10 rows.
  collapse({{"x", "y"}});
  EXPECT_EQ(rows_text(tab), "90/100");
  collapse({});
  EXPECT_EQ(rows_text(tab), "100");
}

TEST(StatusLabels, FileFormat) {
  // The last extension decides, in any letter case, and whatever is not TSV is labelled CSV. A
  // name that is only ".tsv" has no extension, as in std::filesystem.
  const std::pair<const char*, const char*> cases[] = {
      {"/d/Data.TSV", "TSV"},
      {"/d/data.tsv", "TSV"},
      {"/d/data.csv", "CSV"},
      {"/d/data.txt", "CSV"},
      {"/d/.tsv", "CSV"},
      {"/d/data", "CSV"},
      {"", "CSV"},
      {"/d/a.b.tsv", "TSV"},
  };
  for (const auto& [path, label] : cases)
    EXPECT_EQ(file_format_label(path), label) << path;
}

TEST(StatusLabels, EncodingDelimiterZoom) {
  using K = engine::SourceEncoding::Kind;
  EXPECT_EQ(encoding_label({K::Utf8, ""}), "UTF-8");
  EXPECT_EQ(encoding_label({K::Utf8Bom, ""}), "UTF-8 BOM");
  EXPECT_EQ(encoding_label({K::Utf16Le, ""}), "UTF-16 LE");
  EXPECT_EQ(encoding_label({K::Utf16Be, ""}), "UTF-16 BE");
  // The detected kind has no fixed label and shows the name stored with it.
  EXPECT_EQ(encoding_label({K::Detected, "windows-1252"}), "windows-1252");

  // With no delimiter known, the comma is shown. A tab would be invisible, so it appears as an
  // escape. A byte above 0x7F is taken as the code point of the same value and written as two
  // UTF-8 bytes, because the lone byte would not be valid text: 0xA7 becomes C2 A7.
  EXPECT_EQ(delimiter_label(std::nullopt), ",");
  EXPECT_EQ(delimiter_label('\t'), "\\t");
  EXPECT_EQ(delimiter_label(';'), ";");
  EXPECT_EQ(delimiter_label(static_cast<char>(0xA7)), "§");
  EXPECT_EQ(delimiter_label(static_cast<char>(0x80)), "\xC2\x80");

  const std::pair<float, const char*> zooms[] = {
      {1.0f, "100%"}, {0.6f, "60%"}, {1.25f, "125%"}, {2.0f, "200%"}, {0.8f, "80%"}};
  for (const auto& [s, t] : zooms)
    EXPECT_EQ(zoom_percent_text(s), t);
}

TEST(StatusLayout, RightPartCappedAtSixtyPercent) {
  const float items[] = {30, 40, 50};
  // The items add up to 120, and 16 and 22 on top give 158, well below the cap of 600. With 100
  // available the cap of 60 applies.
  EXPECT_FLOAT_EQ(status_right_width(items, 1000), 120 + 16 + 22);
  EXPECT_FLOAT_EQ(status_right_width(items, 100), 60);
  // A width that is not a number must not reach the layout, so the result falls back to the cap,
  // 60 percent of 200.
  const float bad[] = {std::nanf("")};
  EXPECT_FLOAT_EQ(status_right_width(bad, 200), 120);
}

TEST(StatusNotices, DroppedRulesLastSixSeconds) {
  auto tab = make_tab({{"a"}});
  const Instant t0{};
  EXPECT_FALSE(dropped_rules_notice(tab, t0).has_value());
  tab.dropped_notice_at = t0;
  tab.dropped_on_type_change = {"sort by a", "filter on a"};
  // One millisecond before the end the notice still shows. At exactly six seconds it is gone, so
  // the deadline itself is excluded.
  const auto n = dropped_rules_notice(tab, t0 + std::chrono::milliseconds(5999));
  ASSERT_TRUE(n.has_value());
  EXPECT_EQ(n->text, "Dropped on type change: sort by a, filter on a");
  EXPECT_EQ(n->expires, t0 + std::chrono::seconds(6));
  EXPECT_FALSE(dropped_rules_notice(tab, t0 + std::chrono::seconds(6)).has_value());
  // The time alone is not enough: with no dropped rules there is nothing to report.
  tab.dropped_on_type_change.clear();
  EXPECT_FALSE(dropped_rules_notice(tab, t0).has_value());
}

TEST(StatusNotices, AutoTypeHover) {
  auto tab = make_tab({{"a"}});
  tab.auto_typed_columns = {"price", "qty"};
  EXPECT_EQ(auto_type_hover_text(tab),
            "Numeric column(s) with recognized null placeholders (NULL, NA, -, …) cast "
            "automatically: price, qty");
  // A detected number format switches to the other wording. The format label only selects the text
  // and does not appear in it.
  tab.auto_type_format_label = "1.234,5";
  EXPECT_EQ(auto_type_hover_text(tab), "Read using the detected number format: price, qty");
}

TEST(StatusLoadChip, FailedWithoutRowsIsNotPartial) {
  auto tab = make_tab({{"a"}}, 3);
  EXPECT_FALSE(load_state_chip(tab).has_value()) << "done";
  tab.load_status = engine::load_status::ParseError{};
  EXPECT_EQ(load_state_chip(tab)->text, "paused");
  // The same failure reads "partial" when rows have arrived, because they can still be used, and
  // "failed" when there are none.
  tab.load_status = engine::load_status::Failed{"read error"};
  auto chip = load_state_chip(tab);
  EXPECT_EQ(chip->text, "partial");
  EXPECT_EQ(chip->hover, "The load did not complete \u00b7 read error");

  // This document has no buffer, which counts as having no rows.
  engine::TabDocument missing;
  missing.load_status =
      engine::load_status::Failed{"cannot open /x.csv: No such file or directory"};
  chip = load_state_chip(missing);
  EXPECT_EQ(chip->kind, LoadChipKind::Failed);
  EXPECT_EQ(chip->text, "failed");
  EXPECT_EQ(chip->hover,
            "The load did not complete \u00b7 cannot open /x.csv: No such file or directory");
  missing.buffer = make_tab({{"a"}}, 0).buffer;  // a header and no row
  EXPECT_EQ(load_state_chip(missing)->text, "failed");
}

TEST(StatusTypeChip, SingleVisibleColumnOnly) {
  auto tab = make_tab({{"price"}, {"city", false}});
  EXPECT_FALSE(type_chip(tab).has_value());
  // Neither an empty selection nor one that spans two columns gives a chip.
  select_cols(tab, 0, 1);
  EXPECT_FALSE(type_chip(tab).has_value());
  select_cols(tab, 0, 0);
  // The chip holds the column index and whether the column is text, so the numeric price gives
  // false and city gives true.
  EXPECT_EQ(type_chip(tab), (TypeChip{0, false}));
  select_cols(tab, 1, 1);
  EXPECT_EQ(type_chip(tab), (TypeChip{1, true}));
  // Column 2 is past the end of the table, so a selection left over from a wider table gives no
  // chip.
  select_cols(tab, 2, 2);
  EXPECT_FALSE(type_chip(tab).has_value());
}

TEST(StatusTypeChip, PopoverNeverReopensOnAnotherColumn) {
  auto tab = make_tab({{"price"}, {"qty"}});
  select_cols(tab, 0, 0);
  // Settling once before the popover opens ties it to column 0. The next call finds the same
  // column and leaves the popover open.
  settle_type_popover(tab.grid, type_chip(tab));
  tab.grid.type_popover_open = true;  // the chip was clicked
  settle_type_popover(tab.grid, type_chip(tab));
  EXPECT_TRUE(tab.grid.type_popover_open);
  select_cols(tab, 1, 1);  // straight to another single column
  settle_type_popover(tab.grid, type_chip(tab));
  EXPECT_FALSE(tab.grid.type_popover_open);
  tab.grid.type_popover_open = true;
  // Two selected columns give no chip, which closes the popover. Returning to a single column must
  // not bring it back, so the open flag has to be cleared and not just ignored.
  select_cols(tab, 0, 1);
  settle_type_popover(tab.grid, type_chip(tab));
  select_cols(tab, 1, 1);
  settle_type_popover(tab.grid, type_chip(tab));
  EXPECT_FALSE(tab.grid.type_popover_open);
}

}  // namespace
}  // namespace velmora::ui
