#pragma once
// Automatic column widths: statistics from a sample of rows, the fit of all
// columns to the available width and when it is redone, the widths handed to
// the table widget, each numeric column's number display and the header line
// count, and what dragging or double-clicking a column border does. Pure
// functions over the tab's records; main thread only.
//
// Lengths are points. ch is the advance of the digit "0" in the monospace
// family at 12 x text scale; many widths are kept in characters (points / ch).

#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "buffer/table_buffer.hpp"
#include "grid_model/number_display.hpp"
#include "grid_state/grid_state.hpp"
#include "grid_state/layout_cache.hpp"
#include "grid_state/width_sample.hpp"
#include "style/measurer.hpp"
#include "view/view_spec.hpp"

namespace velmora::grid {

using ui::Measurer;
using ui::TextFamily;
inline constexpr float kCellPadding = 12.0f;      // a cell's text is its width minus this
inline constexpr float kRefitThreshold = 24.0f;   // points W must move before a refit
inline constexpr float kSettledThreshold = 0.5f;  // W moved less than this: settled
// Widths from overrides are capped (a restored session may hold anything).
inline constexpr float kMaxWidthChars = 10000.0f;

// A usable text scale: NaN, infinities and values <= 0 become 1.
float finite_scale(float scale);

// The digit width ch; 0.6 x size when the font reports no positive advance.
float digit_advance_width(const Measurer& measure, float scale);

// m = 14 s + 6 + ch: no column is narrower.
float min_column_width(float scale, float ch);
// 34 s + 6: what a header cell needs besides its name.
float header_base_width(float scale);

// Profiles, P75 list and numeric shapes, one per column name of `table`,
// from the samples of compute::sample_column_widths (a column without a
// sample counts as all zeros).
ColumnWidthStats column_width_profiles(const buffer::TableBuffer& table,
                                       std::span<const WidthSample> samples);

// A sample of the table's first `rows` rows taken elsewhere (the load
// worker), one entry per column.
struct SampledHead {
  std::span<const WidthSample> samples;
  std::uint64_t rows = 0;
};

// The rows the statistics are sampled from now: the first
// min(compute::grid_sample_row_limit(column count), row count).
std::uint64_t statistics_sample_rows(const buffer::TableBuffer& table);

// Whether `head` is a sample of exactly those rows, one per column, so that
// statistics built from it equal those of sampling the table now.
bool head_sample_fits(const buffer::TableBuffer& table, const SampledHead& head);

// Whether the cache holds statistics made for the data of `data_version`.
bool statistics_current(const GridLayoutCache& cache, std::uint64_t data_version);

// Drops the statistics and the fit made for another data version than
// `data_version` and records it: every change of a column's type moves the
// version on (a late turn to text while loading as well as a conversion), so
// the next build describes the types the table has now.
void drop_statistics_of_other_data(GridLayoutCache& cache, std::optional<FittedWidths>& fitted,
                                   std::uint64_t data_version);

// Builds the cache's statistics from the first rows when it holds none:
// from `head` when it fits (head_sample_fits), else by sampling here.
void ensure_width_statistics(GridLayoutCache& cache, const buffer::TableBuffer& table,
                             std::optional<SampledHead> head = std::nullopt);

// I + s + (F + 1 when F > 0) + (floor((I - 1) / 3) when I >= 5); F capped at
// 2 for compact numbers.
float numeric_width_chars(const NumericShape& shape, bool compact);

struct FitParams {
  float available_width = 0.0f;  // W, the region's width
  float gutter_width = 0.0f;
  float ch = 0.0f;
  float scale = 1.0f;
  bool compact_numbers = false;
  bool auto_wrap = false;
  float pixels_per_point = 1.0f;  // the interface scale in force
  float scroll_bar = 0.0f;        // width of the vertical scroll bar the table draws
};

// A fit is due without fitted widths, or when W moved more than 24 points
// since the last fit and less than 0.5 since the last frame.
bool fit_due(const std::optional<FittedWidths>& fitted, const GridLayoutCache& cache,
             float available_width);

// Whether the text scale, the interface scale, the vertical scroll bar,
// compact numbers or the digit width differ from those of the last fit: a fit
// is due at once then. The digit width changes alone when the font of a new
// text size is baked: the frame before measured a neighbouring size scaled.
bool fit_measures_changed(const GridLayoutCache& cache, const FitParams& params);
// The digit width a fit with these parameters divides by.
float fit_digit_width(const FitParams& params);

// The fit itself: per-view widths between the minimum and a per-view
// maximum, then the leftover width handed out smallest need first. The
// width handed out is W less the gutter and the vertical scroll bar.
FittedWidths fit_columns(const ColumnWidthStats& stats, const FitParams& params);
// The same, written over `out`'s lists (their memory reused).
void fit_columns_into(FittedWidths& out, const ColumnWidthStats& stats, const FitParams& params);

// The widths step of a frame: fits when due or when its measures changed
// (recording W and them), asks for a scroll
// back to the top-left cell after a refit caused by a width change (or, in
// a view scrolled to the table's end, back to the last row at the bottom),
// and records W for the next frame's check. `viewport` is the range the
// widget reported last frame; `display_rows` the table's rows now;
// `visible_count` the visible column count now (column requests are clamped
// to it and dropped when it is 0). True when it fitted.
bool update_fitted_widths(std::optional<FittedWidths>& fitted, GridLayoutCache& cache,
                          GridState& grid, const std::optional<TableViewport>& viewport,
                          std::uint64_t display_rows, std::uint64_t visible_count,
                          const FitParams& params);

// The widths step of a frame that cannot fit yet (its statistics are being
// built): only W is recorded for the next frame's check.
void note_width_without_fit(GridLayoutCache& cache, const FitParams& params);

// The width of one data column as the widget gets it: the override's width
// when set, else the fitted width, never below the minimum.
float column_width_points(std::uint64_t column, const view::ViewSpec& view,
                          const std::optional<FittedWidths>& fitted, float ch, float scale);

// One entry per visible column: the width to store in the widget's state
// under the column's identifier before every show, so the widget starts from
// the grid's widths and a border drag changes only what it stores during it.
struct ColumnWidthEntry {
  std::uint64_t column = 0;  // data column index
  float width = 0.0f;        // points
  bool operator==(const ColumnWidthEntry&) const = default;
};
std::vector<ColumnWidthEntry> widget_column_widths(std::span<const std::size_t> visible,
                                                   const view::ViewSpec& view,
                                                   const std::optional<FittedWidths>& fitted,
                                                   float ch, float scale);

// How one visible column shows its numbers; no spec for text columns.
struct ColumnDisplayInfo {
  std::uint32_t int_digits = 0;
  std::uint32_t frac_digits = 0;
  std::uint8_t sign = 0;
  std::uint8_t kind = 2;  // 0 fractional numbers, 1 integers, 2 text
  std::optional<NumberDisplaySpec> spec;
  bool operator==(const ColumnDisplayInfo&) const = default;
};

// The most precise display that fits `room_chars` characters: fixed
// decimals from F down to 0 (separators when they fit and I >= 5), then
// compact, exponent, and the overflow marker.
NumberDisplaySpec choose_number_display(const NumericShape& shape, float room_chars);

ColumnDisplayInfo column_display_info(std::uint64_t column, float width_points,
                                      const std::optional<FittedWidths>& fitted, float ch);

// 2 when the header name of `name_chars` characters does not fit a column of
// `width_points` on one line, else 1. A narrow header shows no icons.
std::uint64_t header_lines_for(float width_points, std::size_t name_chars, float ch, float scale);

// The largest over the visible columns (parallel lists); 1 with none.
std::uint64_t header_line_count(std::span<const float> widths,
                                std::span<const std::size_t> name_chars, float ch, float scale);

// What the widget reported for one visible column's resize handle after the show.
struct BorderHandle {
  std::uint64_t column = 0;  // data column index
  bool double_clicked = false;
  bool dragged = false;
  std::optional<float> stored_width;  // the widget's stored width, points
  float handle_center_x = 0.0f;
};

// Applies the border interactions, visible columns in order: a double click
// returns the column to its automatic width, a drag makes the stored width a
// Manual override; raises resizing_column while any handle is dragged, and
// marks the column being dragged past its minimum width. Without a stored
// widget state nothing is applied and both flags clear. True when a repaint
// is wanted.
bool apply_border_handles(view::ViewSpec& view, GridState& grid, GridLayoutCache& cache,
                          bool has_table_state, std::span<const BorderHandle> handles,
                          std::optional<float> pointer_x, float ch, float scale);

}  // namespace velmora::grid
