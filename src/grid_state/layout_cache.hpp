#pragma once
// The grid's per-tab caches of automatic column widths. Plain data, main
// thread only; the grid fills them, and drops them when the data version
// moves on (column types change only with it).

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "core/job.hpp"
#include "grid_state/grid_state.hpp"
#include "grid_state/width_sample.hpp"
#include "view/column_width.hpp"
#include "view/visible_order.hpp"

namespace velmora::grid {

// How wide one data column wants to be, in characters.
struct ColumnProfile {
  float header_chars = 0.0f;
  float width_chars = 0.0f;
  float wide_chars = 0.0f;  // the widest values: max length for text, width_chars for numbers
  bool numeric = false;
  bool operator==(const ColumnProfile&) const = default;
};

// Digits of a numeric column; class 0 fractional numbers, 1 integers, 2 not numeric.
struct NumericShape {
  std::uint32_t int_digits = 0;
  std::uint32_t frac_digits = 0;
  std::uint8_t sign = 0;  // 1 when a negative value occurs
  std::uint8_t kind = 2;
  bool operator==(const NumericShape&) const = default;
};

// The statistics the automatic widths were fitted from, one entry per data column.
struct ColumnWidthStats {
  std::vector<ColumnProfile> profiles;
  std::vector<float> p75;
  std::vector<NumericShape> shapes;
  bool operator==(const ColumnWidthStats&) const = default;
};

// What the grid derives per visible column from the view rules, the fit and
// the text scale, kept until one of them changes: a frame over a very wide
// table then reads the columns it draws instead of walking all of them.
// `key_*` are what it was made from; the rest is derived.
struct ColumnLayout {
  std::uint64_t key_order = 0;  // serial of the visible order
  std::uint64_t key_fit = 0;    // serial of the fitted widths
  std::vector<std::optional<view::ColumnWidth>> key_widths;
  std::vector<std::optional<bool>> key_wrap;
  std::uint8_t key_row_lines = 0;
  float key_ch = 0.0f;
  float key_scale = 0.0f;
  float key_gutter = 0.0f;
  std::uint64_t key_data_version = 0;
  std::size_t key_data_columns = 0;  // columns of the table's data, 0 before any
  std::size_t key_names = 0;
  bool valid = false;

  std::vector<float> widths;       // points, per visible position
  std::vector<std::uint8_t> wrap;  // per visible position
  std::vector<WrapColumn> wrap_columns;
  std::uint64_t header_lines = 1;
  std::uint8_t line_estimate = 1;
  // Changes with every rebuild, never the same twice in the process: names
  // the widget's column list built from this layout.
  std::uint64_t serial = 0;
  bool operator==(const ColumnLayout&) const = default;
};

// The last automatic fit: widths in digit widths and one wrap flag per data
// column, with copies of the statistics it used. Absent: fit again.
struct FittedWidths {
  std::vector<float> widths;
  std::vector<std::uint8_t> wrap;
  std::vector<float> p75;
  std::vector<NumericShape> shapes;
  bool operator==(const FittedWidths&) const = default;
};

// The statistics and first fit of a table of very many columns, made on a
// job so that the frame neither samples nor fits all its columns. What they
// were made from comes back with them, so the frame can tell whether they
// still describe the tab.
struct WidthJobResult {
  std::uint64_t data_version = 0;
  std::size_t columns = 0;
  ColumnWidthStats statistics;
  FittedWidths fitted;
  // The measures the fit was made at (as the cache records them).
  float width = 0.0f;
  float text_scale = 0.0f;
  float pixels_per_point = 0.0f;
  float scroll_bar = 0.0f;
  bool compact_numbers = false;
  float ch = 0.0f;
  // The tab's head sample, lent to the job while it runs and handed back.
  std::vector<WidthSample> head;
  std::uint64_t head_rows = 0;
  // Lists of the column count, mapped and touched by the job, for the first
  // layout and widget column list to be written into: first touches of
  // megabytes cost the main thread tens of milliseconds.
  std::vector<float> widths;
  std::vector<std::uint8_t> wrap;
  std::vector<std::optional<view::ColumnWidth>> key_widths;
  std::vector<std::optional<bool>> key_wrap;
  std::vector<float> edges;
  // The widget's column list, made by the caller's step on the job (a type
  // of the widget, above this layer).
  std::shared_ptr<void> widget_columns;
};

// The slot of that job. A job in flight belongs to the tab that started it:
// a copy of the cache (a duplicated tab) starts without one, and the slot
// takes no part in comparing caches. Main thread only.
class WidthJob {
 public:
  WidthJob() = default;
  WidthJob(const WidthJob&) {}
  WidthJob& operator=(const WidthJob& o) {
    if (this != &o) slot.clear();
    return *this;
  }
  WidthJob(WidthJob&&) = default;
  WidthJob& operator=(WidthJob&&) = default;
  bool operator==(const WidthJob&) const { return true; }
  bool running() const { return !slot.empty(); }

  JobSlot<WidthJobResult> slot;
  // A job's lists for the widget (its column list and edges), until taken.
  std::shared_ptr<void> spare_columns;
  std::vector<float> spare_edges;
};

struct GridLayoutCache {
  std::optional<std::uint64_t> refit_anchor;     // widget column of the last refit scroll
  std::optional<std::uint64_t> marked_column;    // data column dragged below its minimum
  std::optional<std::uint64_t> gutter_estimate;  // row count the gutter is sized for while loading
  std::optional<ColumnWidthStats> statistics;    // absent: measure again
  // The data version the statistics and the fit were made for. Both hold
  // each column's numeric kind: a column turned to text under them would be
  // formatted as a number it no longer has, and show nothing.
  std::uint64_t statistics_data_version = 0;
  float width_at_fit = 0.0f;
  float width_last_frame = 0.0f;
  // What else the last fit was measured at: widths in digit widths do not
  // carry over to another text or interface scale (padding and header room
  // do not scale with the digit), nor to a table that gained or lost its
  // vertical scroll bar. Compact numbers are fitted for at most two
  // decimals: a column fitted with them on is too narrow for its numbers
  // once they are off.
  float text_scale_at_fit = 0.0f;
  float pixels_per_point_at_fit = 0.0f;
  float scroll_bar_at_fit = 0.0f;
  bool compact_at_fit = false;
  // The digit width ch of the last fit: a font of the size shown, baked after
  // the fit measured a stand-in, gives another ch and a refit.
  float ch_at_fit = 0.0f;
  // Names the fitted widths in force: set anew by every fit.
  std::uint64_t fit_serial = 0;
  // The display order with the view's own group-by rules (what the toolbar,
  // panels and copies read) and with those of the layout shown (the grid).
  // Readers of a const tab fill them too.
  mutable view::VisibleOrderCache own_order;
  mutable view::VisibleOrderCache shown_order;
  ColumnLayout columns;
  WidthJob width_job;
  bool operator==(const GridLayoutCache&) const = default;
};

}  // namespace velmora::grid
