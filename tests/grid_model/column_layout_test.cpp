// The grid's per-column layout is made again exactly when something it is
// derived from changes: after each kind of edit it equals a layout built
// from scratch, and a refresh with nothing changed keeps it.

#include "grid_model/column_layout.hpp"

#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "frame/chunk.hpp"
#include "frame/table.hpp"
#include "view/column_settings.hpp"
#include "view/visible_order.hpp"

namespace velmora::grid {
namespace {

// Even columns hold integers, odd ones text; column 3 has a long name.
buffer::TableBuffer table_of(std::size_t n, std::size_t numeric_from = 0) {
  // A nonzero numeric_from makes the columns from that index on integers too: table_of(6, 5) turns
  // column 5 from text to integers and keeps the names and the count. 0 means no such limit.
  buffer::TableBuffer b;
  std::vector<frame::Column> columns;
  for (std::size_t c = 0; c < n; ++c) {
    b.names.own().push_back(c == 3 ? std::string(60, 'h') : "c" + std::to_string(c));
    const bool numeric = c % 2 == 0 || (numeric_from != 0 && c >= numeric_from);
    frame::ChunkBuilder chunk(numeric ? frame::DataType::Int64 : frame::DataType::Utf8);
    if (numeric) {
      chunk.push_i64(123456);
    } else {
      chunk.push_text("some text");
    }
    columns.push_back(frame::Column::from_chunk(chunk.finish()));
  }
  b.ranges.own().resize(n);
  b.frame = *frame::Table::make(b.names, std::move(columns));
  return b;
}

// Widths differ by column, 8 for column 0 up to 13 for column 5, so a value taken from the wrong
// column shows. Wrap flags and shapes follow the even and odd types of table_of.
FittedWidths fit_of(std::size_t n) {
  FittedWidths f;
  for (std::size_t c = 0; c < n; ++c) {
    f.widths.push_back(8.0f + static_cast<float>(c));
    f.wrap.push_back(c % 2 == 1 ? 1 : 0);
    f.p75.push_back(30.0f);
    f.shapes.push_back(c % 2 == 0 ? NumericShape{6, 0, 0, 1} : NumericShape{});
  }
  return f;
}

// The contents compared between a refreshed layout and a fresh one, floats without tolerance. The
// serial is left out because it marks a rebuild rather than what was built; the test checks it
// separately.
struct Derived {
  std::vector<float> widths;
  std::vector<std::uint8_t> wrap;
  std::vector<WrapColumn> wrap_columns;
  std::uint64_t header_lines = 0;
  std::uint8_t line_estimate = 0;
  bool operator==(const Derived&) const = default;
};

// Fills Derived by position, so the order here must follow its fields.
Derived derived(const ColumnLayout& l) {
  return {l.widths, l.wrap, l.wrap_columns, l.header_lines, l.line_estimate};
}

TEST(ColumnLayout, EachEditIsSeenAndARefreshWithoutOneKeepsTheLayout) {
  buffer::TableBuffer table = table_of(6);
  view::ViewSpec view;
  view::reset_column_settings(view, 6);
  std::optional<FittedWidths> fitted = fit_of(6);
  std::vector<view::GroupKey> groups;
  view::VisibleOrderCache order;
  ColumnLayoutInputs in;
  // A pointer to the optional itself, so a later refit or reset shows through without setting this
  // again.
  in.fitted = &fitted;
  in.fit_serial = view::next_cache_serial();
  in.data_version = 1;
  in.ch = 7.0f;
  in.scale = 1.0f;
  in.gutter_width = 40.0f;
  ColumnLayout layout;
  // The visible order and its serial are fetched together after an edit, so the layout gets a
  // matching pair.
  auto refresh = [&] {
    in.visible = order.get(view, table.column_count(), groups);
    in.order_serial = order.serial();
    return refresh_column_layout(layout, view, table, in);
  };
  // Uses the inputs as refresh() last left them, so it has to run after refresh() to see the
  // current order.
  auto from_scratch = [&] {
    ColumnLayout fresh;
    refresh_column_layout(fresh, view, table, in);
    return derived(fresh);
  };
  ASSERT_TRUE(refresh());
  const std::uint64_t first_serial = layout.serial;
  EXPECT_FALSE(refresh()) << "nothing changed";
  EXPECT_EQ(layout.serial, first_serial);

  // The edits pile up on one view, table and layout, so their order matters: "back to automatic"
  // undoes the width that "manual width" set.
  const std::vector<std::pair<std::string, std::function<void()>>> edits = {
      {"reorder", [&] { std::swap(view.col_order[0], view.col_order[3]); }},
      {"hide", [&] { view.col_visible[2] = false; }},
      {"manual width",
       [&] {
         view.col_widths[1] = view::ColumnWidth{view::WidthSource::Manual, 0, 40};
       }},
      {"minimum width",
       [&] {
         view.col_widths[4] = view::ColumnWidth{view::WidthSource::Minimum, 0, 0};
       }},
      {"back to automatic", [&] { view.col_widths[1].reset(); }},
      {"wrap off", [&] { view.col_wrap[1] = false; }},
      {"row lines", [&] { view.row_lines = 2; }},
      {"refit",
       [&] {
         // The fit changes in place, with the same address and size, so a new serial goes with it.
         fitted->widths[0] = 25.0f;
         fitted->wrap[5] = 0;
         in.fit_serial = view::next_cache_serial();
       }},
      {"text scale",
       [&] {
         // The character width follows the scale: 7 * 1.5 = 10.5.
         in.scale = 1.5f;
         in.ch = 10.5f;
       }},
      {"gutter", [&] { in.gutter_width = 64.0f; }},
      {"typed",
       [&] {
         // The column count and the fit stay as they were; the raised data_version goes with the
         // new type.
         table = table_of(6, 5);
         in.data_version += 1;
       }},
      {"column added",
       [&] {
         // Table, settings and fit grow in one edit, so no refresh sees them with different column
         // counts.
         table = table_of(7);
         view::reset_column_settings(view, 7);
         fitted = fit_of(7);
         in.fit_serial = view::next_cache_serial();
       }},
      {"grouped",
       [&] {
         // The keys reach the layout through order.get in refresh().
         groups = {view::GroupKey{5, true}};
       }},
  };
  for (const auto& [name, edit] : edits) {
    const std::uint64_t before = layout.serial;
    // These pointers are kept only to compare addresses and are not read after the edit, as a
    // rebuild may free the old storage. Hiding column 2 shrinks the list from six to five, so its
    // address must stay.
    const float* widths = layout.widths.data();
    const std::uint8_t* wrap = layout.wrap.data();
    const std::size_t count = layout.widths.size();
    const auto* key_widths = layout.key_widths.data();
    const std::size_t key_count = layout.key_widths.size();
    edit();
    EXPECT_TRUE(refresh()) << name;
    // A rebuild of no more columns than before writes over the old lists.
    if (layout.widths.size() <= count) {
      EXPECT_EQ(layout.widths.data(), widths) << name;
      EXPECT_EQ(layout.wrap.data(), wrap) << name;
    }
    if (layout.key_widths.size() <= key_count) {
      EXPECT_EQ(layout.key_widths.data(), key_widths) << name;
    }
    EXPECT_NE(layout.serial, before) << name;
    EXPECT_EQ(derived(layout), from_scratch()) << name;
    EXPECT_EQ(layout.widths.size(), in.visible.size()) << name;
    // The rebuild must have recorded the inputs it used, or this second refresh would build again.
    EXPECT_FALSE(refresh()) << name << ", then nothing";
  }
}

// While the widths are being built off the frame, a layout of the same
// visible columns stays as it is; another set of columns is laid out at once.
TEST(ColumnLayout, AHeldLayoutWaitsForTheWidthsButNotForOtherColumns) {
  buffer::TableBuffer table = table_of(6);
  view::ViewSpec view;
  view::reset_column_settings(view, 6);
  std::optional<FittedWidths> fitted = fit_of(6);
  view::VisibleOrderCache order;
  ColumnLayoutInputs in;
  in.fitted = &fitted;
  in.fit_serial = view::next_cache_serial();
  in.ch = 7.0f;
  in.visible = order.get(view, 6, {});
  in.order_serial = order.serial();
  ColumnLayout layout;
  // Hold is set before any layout exists, so the first refresh must build in spite of it.
  in.hold = true;
  ASSERT_TRUE(refresh_column_layout(layout, view, table, in)) << "nothing to hold yet";
  const std::vector<float> widths = layout.widths;

  // The fit is gone and the data version has moved on, yet the visible columns are the same, so
  // hold keeps the old widths.
  fitted.reset();
  in.fit_serial = 0;
  in.data_version += 1;
  EXPECT_FALSE(refresh_column_layout(layout, view, table, in));
  EXPECT_EQ(layout.widths, widths) << "the last widths stay on screen";

  // Five visible columns no longer match the six held widths, so the layout is made even though
  // the fit is still empty.
  view.col_visible[1] = false;
  in.visible = order.get(view, 6, {});
  in.order_serial = order.serial();
  EXPECT_TRUE(refresh_column_layout(layout, view, table, in));
  EXPECT_EQ(layout.widths.size(), 5u);
  // Releasing hold is no change by itself: the last build already used the empty fit and the
  // raised data version.
  in.hold = false;
  EXPECT_FALSE(refresh_column_layout(layout, view, table, in)) << "made from these inputs";
}

}  // namespace
}  // namespace velmora::grid
