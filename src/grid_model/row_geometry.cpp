/*
 * Turns view settings, fitted widths and column types into the numbers that size grid rows. The
 * wrap flags come first; the line estimate and the wrap request both read them by visible
 * position, side by side with the widths, while fitted values are looked up by table column.
 * Nothing is kept between calls, so the flags must be rebuilt when their inputs change.
 */
#include "grid_model/row_geometry.hpp"

#include <algorithm>
#include <cmath>

#include "core/sat_cast.hpp"
#include "frame/types.hpp"

namespace velmora::grid {
namespace {

// In points and not scaled: at scale 1 with the 6 point pad, a one-line header would be 6 + 18 =
// 24 high, so this floor applies.
constexpr float kMinHeaderHeight = 26.0f;

bool numeric_column(const buffer::TableBuffer& table, std::size_t column) {
  if (!table.frame || column >= table.frame->width()) return false;
  return frame::is_numeric(table.frame->column(column).type());
}

// A missing width reads as 0, which both callers turn into one character per line.
float width_at(std::span<const float> widths, std::size_t i) {
  return i < widths.size() ? widths[i] : 0.0f;
}

}  // namespace

// Only the line height scales; the pad does not. At scale 1.5 without comfortable density, three
// lines take 6 + 3 x 27 = 87 points.
RowGeometry row_geometry(float scale, bool comfortable) {
  return RowGeometry{18.0f * scale, comfortable ? 16.0f : 6.0f};
}

float header_height(const RowGeometry& g, std::uint8_t header_lines) {
  return std::max(g.row_height(header_lines), kMinHeaderHeight);
}

void wrap_flags_into(std::vector<std::uint8_t>& out, const view::ViewSpec& view,
                     const buffer::TableBuffer& table, std::span<const std::size_t> visible,
                     const std::optional<FittedWidths>& fitted) {
  out.resize(visible.size());
  for (std::size_t i = 0; i < visible.size(); ++i) {
    const std::size_t col = visible[i];
    if (numeric_column(table, col)) {
      out[i] = 0;
    } else if (col < view.col_wrap.size() && view.col_wrap[col].has_value()) {
      // A setting that is present wins even when it is false; only an unset one falls through to
      // the fitted choice.
      out[i] = *view.col_wrap[col] ? 1 : 0;
    } else {
      const bool fit_wraps = fitted && col < fitted->wrap.size() && fitted->wrap[col] != 0;
      out[i] = fit_wraps ? 1 : 0;
    }
  }
}

std::vector<std::uint8_t> wrap_flags(const view::ViewSpec& view, const buffer::TableBuffer& table,
                                     std::span<const std::size_t> visible,
                                     const std::optional<FittedWidths>& fitted) {
  std::vector<std::uint8_t> out;
  wrap_flags_into(out, view, table, visible, fitted);
  return out;
}

std::uint8_t uniform_line_estimate(std::uint8_t row_lines, std::span<const std::uint8_t> wrap,
                                   std::span<const std::size_t> visible,
                                   std::span<const float> widths,
                                   const std::optional<FittedWidths>& fitted, float ch) {
  // Must come before the non-zero test: the fit value is 255, which would otherwise be returned as
  // a literal 255 lines.
  if (row_lines == kFitRowLines) return kAutoRowLines;
  if (row_lines != 0) return row_lines;
  std::uint8_t estimate = 1;
  const std::size_t n = std::min(wrap.size(), visible.size());
  for (std::size_t i = 0; i < n; ++i) {
    if (wrap[i] != 1) continue;
    const std::size_t col = visible[i];
    const double p75 =
        fitted && col < fitted->p75.size() ? static_cast<double>(fitted->p75[col]) : 0.0;
    const double w = width_at(widths, i);
    // Width 92 and digit width 8 give (92 - 12) / 8 = 10 characters per line; a fitted 25 then
    // needs ceil(2.5) = 3 lines, and 41 needs 5, capped to 3.
    double per_line = std::max(w - kCellTextPadding, static_cast<double>(ch)) / ch;
    if (!(per_line >= 1.0)) per_line = 1.0;  // NaN from a zero digit width counts as 1
    const std::uint64_t lines = sat_cast<std::uint64_t>(std::ceil(p75 / per_line));
    const std::uint8_t col_lines =
        lines == 0 ? 1 : static_cast<std::uint8_t>(std::min<std::uint64_t>(lines, kAutoRowLines));
    estimate = std::max(estimate, col_lines);
  }
  return estimate;
}

std::uint8_t max_line_count(std::uint8_t row_lines, bool resizing_column, float available_height,
                            const RowGeometry& g) {
  if (row_lines == kFitRowLines) {
    if (!resizing_column) return kMaxRowLines;
    // With 200 points available, pad 6 and line height 18, floor(194 / 18) allows 10 lines. A
    // region too short for one line still allows one.
    const double fit =
        std::floor((static_cast<double>(available_height) - g.row_pad) / g.line_height);
    const std::uint64_t lines = std::max<std::uint64_t>(1, sat_cast<std::uint64_t>(fit));
    return static_cast<std::uint8_t>(std::min<std::uint64_t>(lines, kMaxRowLines));
  }
  if (row_lines == 0) return kAutoRowLines;
  return row_lines;
}

void wrap_columns_into(std::vector<WrapColumn>& out, std::span<const std::uint8_t> wrap,
                       std::span<const std::size_t> visible, std::span<const float> widths,
                       float ch) {
  out.clear();
  const std::size_t n = std::min(wrap.size(), visible.size());
  for (std::size_t i = 0; i < n; ++i) {
    if (wrap[i] != 1) continue;
    const double room = std::max(static_cast<double>(width_at(widths, i)) - kCellTextPadding, 0.0);
    // Rounds down to whole characters, unlike the estimate: width 95 and digit width 8 give
    // floor(83 / 8) = 10. The clamp below keeps the count non-zero and within its 16-bit field.
    const std::uint64_t per_line = sat_cast<std::uint64_t>(std::floor(room / ch));
    out.push_back(WrapColumn{
        visible[i], static_cast<std::uint16_t>(std::clamp<std::uint64_t>(per_line, 1, 65535))});
  }
}

std::optional<WrapRequest> build_wrap_request(bool grouped, std::span<const std::uint8_t> wrap,
                                              std::span<const std::size_t> visible,
                                              std::span<const float> widths, float ch,
                                              std::uint8_t max_lines) {
  if (grouped) return std::nullopt;
  WrapRequest req;
  req.max_lines = max_lines;
  wrap_columns_into(req.columns, wrap, visible, widths, ch);
  // Without a request, upkeep_row_heights drops the measured window and gives every row the
  // estimate.
  if (req.columns.empty()) return std::nullopt;
  return req;
}

}  // namespace velmora::grid
