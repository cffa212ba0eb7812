/*
 * Turns sampled text lengths into column widths in characters, and those into points for the table
 * widget. The statistics come first and are cached per data version; a fit reads them, writes
 * FittedWidths and records in GridLayoutCache the measures it used, which later frames compare to
 * decide on a refit. Overrides in the ViewSpec win when a width is read, so a fit neither reads
 * nor changes them. Statistics of other data have to be dropped before new ones are ensured,
 * because ensuring keeps whatever the cache holds.
 */
#include "grid_model/auto_widths.hpp"

#include <algorithm>
#include <cmath>
#include <numeric>

#include "compute/width_sampling.hpp"
#include "core/unicode.hpp"
#include "frame/types.hpp"
#include "view/visible_order.hpp"

namespace velmora::grid {
namespace {

constexpr float kNumberViewChars = 67.0f;  // characters of one column in a numeric per-view count
constexpr float kTextViewChars = 100.0f;
constexpr float kMaxHeaderWidening = 120.0f;
constexpr float kHeaderWideningShare = 0.12f;

// A finite value, or `fallback`.
float finite_or(float v, float fallback) {
  return std::isfinite(v) ? v : fallback;
}

// The digit width the fit divides by: never 0, never NaN.
float usable_ch(float ch, float scale) {
  return std::isfinite(ch) && ch > 0.0f ? ch : 0.6f * 12.0f * finite_scale(scale);
}

// The codes match ColumnDisplayInfo::kind. Bool, Utf8 and Null columns share 2 and are laid out as
// text.
std::uint8_t numeric_kind(frame::DataType t) {
  if (t == frame::DataType::Int64) return 1;
  if (t == frame::DataType::Float64) return 0;
  return 2;
}

// Separators start at five digits: 4 digits add 0, 5 add (5 - 1) / 3 = 1 and 7 add 2. The division
// is done on integers, before the cast, to round down.
float grouping_chars(std::uint32_t int_digits) {
  return int_digits >= 5 ? static_cast<float>((int_digits - 1) / 3) : 0.0f;
}

// Per-view count: round(A / (chars x ch)) clamped to 1..64; 1 when not finite.
float per_view_count(float available, float chars, float ch) {
  // With ch 7.2, 67 characters take 482.4 points, so 1000 points give round(2.07) = 2 columns per
  // view. The lower bound of 1 keeps callers from dividing by 0.
  const double q = static_cast<double>(available) / (static_cast<double>(chars) * ch);
  if (!std::isfinite(q)) return 1.0f;
  return static_cast<float>(std::clamp(std::round(q), 1.0, 64.0));
}

}  // namespace

float finite_scale(float scale) {
  return std::isfinite(scale) && scale > 0.0f ? scale : 1.0f;
}

float digit_advance_width(const Measurer& measure, float scale) {
  const float size = 12.0f * finite_scale(scale);
  // Without a measurer the advance counts as 0 and takes the same fallback as a bad font reading:
  // 7.2 points at scale 1.
  const float advance = measure ? measure(TextFamily::Monospace, size, "0") : 0.0f;
  return std::isfinite(advance) && advance > 0.0f ? advance : 0.6f * size;
}

float min_column_width(float scale, float ch) {
  return 14.0f * finite_scale(scale) + 6.0f + usable_ch(ch, scale);
}

float header_base_width(float scale) {
  return 34.0f * finite_scale(scale) + 6.0f;
}

// The 1 added along with decimals is the decimal point. Seven integer digits, a sign and three
// decimals need 7 + 1 + 4 + 2 = 14 characters, or 13 when compact.
float numeric_width_chars(const NumericShape& s, bool compact) {
  const std::uint32_t f = compact ? std::min(s.frac_digits, 2u) : s.frac_digits;
  return static_cast<float>(s.int_digits) + static_cast<float>(s.sign) +
         (f > 0 ? static_cast<float>(f) + 1.0f : 0.0f) + grouping_chars(s.int_digits);
}

// Fills three lists in step, one entry per column name, so that the fit can pair them by index.
ColumnWidthStats column_width_profiles(const buffer::TableBuffer& table,
                                       std::span<const WidthSample> samples) {
  ColumnWidthStats stats;
  const std::size_t n = table.names.size();
  stats.profiles.reserve(n);
  stats.p75.reserve(n);
  stats.shapes.reserve(n);
  for (std::size_t c = 0; c < n; ++c) {
    const WidthSample sample = c < samples.size() ? samples[c] : WidthSample{};
    NumericShape shape;
    if (table.frame && c < table.frame->width())
      shape.kind = numeric_kind(table.frame->column(c).type());
    // Digit counts are taken over only for numeric columns that have a sample; the other shapes
    // keep their defaults.
    if (shape.kind != 2 && c < samples.size()) {
      shape.int_digits = sample.int_digits;
      shape.frac_digits = sample.frac_digits;
      shape.sign = sample.negative ? 1 : 0;
    }
    ColumnProfile p;
    p.header_chars = static_cast<float>(scalar_count(table.names[c]));
    p.numeric = shape.kind != 2;
    if (p.numeric) {
      p.width_chars = p.wide_chars = numeric_width_chars(shape, false);
    } else {
      const std::uint32_t max = sample.max_len;
      // Capping at the maximum comes first: the subtraction below is unsigned and would wrap if
      // p95 were the larger.
      const std::uint32_t p95 = std::min(sample.p95_len, max);
      // One extreme text must not set the width. A maximum of 30 with p95 22 is close enough and
      // gives 30; a maximum of 80 gives 22, and 80 stays as the wide size that only leftover space
      // may fill.
      p.width_chars = static_cast<float>(max - p95 <= 10 ? max : p95);
      p.wide_chars = static_cast<float>(max);
    }
    stats.profiles.push_back(p);
    stats.p75.push_back(static_cast<float>(sample.p75_len));
    stats.shapes.push_back(shape);
  }
  return stats;
}

std::uint64_t statistics_sample_rows(const buffer::TableBuffer& table) {
  return std::min<std::uint64_t>(compute::grid_sample_row_limit(table.names.size()),
                                 table.row_count());
}

bool head_sample_fits(const buffer::TableBuffer& table, const SampledHead& head) {
  const std::size_t width = table.frame ? table.frame->width() : 0;
  // The row test compares with the table as it is now: a head of 500 rows is refused once 800 rows
  // are there and the limit admits them. A head of no rows never fits.
  return head.rows > 0 && head.rows == statistics_sample_rows(table) &&
         width == table.names.size() && head.samples.size() == width;
}

bool statistics_current(const GridLayoutCache& cache, std::uint64_t data_version) {
  return cache.statistics && cache.statistics_data_version == data_version;
}

void drop_statistics_of_other_data(GridLayoutCache& cache, std::optional<FittedWidths>& fitted,
                                   std::uint64_t data_version) {
  if (cache.statistics_data_version == data_version) return;
  cache.statistics.reset();
  fitted.reset();
  // ensure_width_statistics is not told the version, so it is recorded here; whatever it builds
  // next then counts as current in statistics_current.
  cache.statistics_data_version = data_version;
}

void ensure_width_statistics(GridLayoutCache& cache, const buffer::TableBuffer& table,
                             std::optional<SampledHead> head) {
  if (cache.statistics) return;
  if (head && head_sample_fits(table, *head)) {
    cache.statistics = column_width_profiles(table, head->samples);
    return;
  }
  cache.statistics = column_width_profiles(table, compute::sample_grid_head(table).samples);
}

bool fit_due(const std::optional<FittedWidths>& fitted, const GridLayoutCache& cache,
             float available_width) {
  if (!fitted) return true;
  const float w = finite_or(available_width, 0.0f);
  // The second test holds the refit back while the region is still being resized. After a fit at
  // 800, a width of 830 in two frames running is due: 30 > 24 and 0 < 0.5.
  return std::abs(w - cache.width_at_fit) > kRefitThreshold &&
         std::abs(w - cache.width_last_frame) < kSettledThreshold;
}

bool fit_measures_changed(const GridLayoutCache& cache, const FitParams& params) {
  // Both sides must be normalised in the same way, here and where update_fitted_widths stores
  // them. A raw NaN would differ from itself and force a fit in every frame.
  return cache.text_scale_at_fit != finite_scale(params.scale) ||
         cache.pixels_per_point_at_fit != finite_scale(params.pixels_per_point) ||
         cache.scroll_bar_at_fit != std::max(finite_or(params.scroll_bar, 0.0f), 0.0f) ||
         cache.compact_at_fit != params.compact_numbers ||
         cache.ch_at_fit != fit_digit_width(params);
}

float fit_digit_width(const FitParams& params) {
  return usable_ch(params.ch, finite_scale(params.scale));
}

void fit_columns_into(FittedWidths& out, const ColumnWidthStats& stats, const FitParams& params) {
  const float s = finite_scale(params.scale);
  const float ch = usable_ch(params.ch, s);
  // At least 1 point remains even when the gutter and scroll bar take everything, so the divisions
  // and limits below stay positive.
  const float a =
      std::max(finite_or(params.available_width, 0.0f) - finite_or(params.gutter_width, 0.0f) -
                   std::max(finite_or(params.scroll_bar, 0.0f), 0.0f),
               1.0f);
  const float m = min_column_width(s, ch);
  const float hb = header_base_width(s);
  const std::size_t k = std::min(stats.profiles.size(), stats.shapes.size());

  // The profile a column is fitted by: compact numbers show at most two decimals.
  const auto chars_of = [&](std::size_t i) {
    const ColumnProfile& p = stats.profiles[i];
    if (params.compact_numbers && p.numeric) {
      const float c = numeric_width_chars(stats.shapes[i], true);
      return std::pair{c, c};
    }
    return std::pair{p.width_chars, p.wide_chars};
  };

  // Never below m, because std::clamp needs its upper bound to be no smaller than its lower one.
  const float max_width = std::max(a / per_view_count(a, kNumberViewChars, ch), m);
  // The 12 % share applies up to a = 1000 points, where it reaches the cap of 120.
  const float widening = std::min(kHeaderWideningShare * a, kMaxHeaderWidening);
  // Points while fitting, characters at the end; written over the last
  // fit's lists so that a refit of a wide table maps no new memory.
  std::vector<float>& widths = out.widths;
  widths.resize(k);
  for (std::size_t i = 0; i < k; ++i) {
    const float natural = kCellPadding + chars_of(i).first * ch;
    // A long name may widen a column past its cells, but only by `widening`. With a = 500 that is
    // 60, so cells needing 60 points under a header wanting 200 get 120.
    const float wanted = std::min(hb + stats.profiles[i].header_chars * ch, natural + widening);
    widths[i] = std::clamp(std::max(natural, wanted), m, max_width);
  }

  // Leftover: the columns that want more get it, the smallest need first;
  // once a need exceeds an even share, every remaining column gets that share.
  float left = a - std::accumulate(widths.begin(), widths.end(), 0.0f);
  if (left > 1.0f) {
    const float cap = std::max(a / per_view_count(a, kTextViewChars, ch), m);
    std::vector<std::pair<float, std::size_t>> rooms;
    for (std::size_t i = 0; i < k; ++i) {
      float target = kCellPadding + chars_of(i).second * ch;
      // Only numeric columns are capped here. A text column may go beyond max_width, up to its
      // longest sampled text, if the leftover lasts.
      if (stats.profiles[i].numeric) target = std::min(target, cap);
      const float room = std::max(0.0f, target - widths[i]);
      if (room > 0.0f) rooms.emplace_back(room, i);
    }
    std::stable_sort(rooms.begin(), rooms.end(),
                     [](const auto& x, const auto& y) { return x.first < y.first; });
    for (std::size_t j = 0; j < rooms.size(); ++j) {
      // With 100 points left and needs of 10, 50 and 80, the first share is 33.3 and the 10 is met
      // in full; the next is 90 / 2 = 45, less than 50, so both remaining columns get 45.
      const float share = left / static_cast<float>(rooms.size() - j);
      if (rooms[j].first > share) {
        for (std::size_t r = j; r < rooms.size(); ++r)
          widths[rooms[r].second] += share;
        break;
      }
      widths[rooms[j].second] += rooms[j].first;
      left -= rooms[j].first;
    }
  }

  out.wrap.resize(k);
  for (std::size_t i = 0; i < k; ++i) {
    const float chars = widths[i] / ch;
    // From here the list holds characters, so column_width_points can scale it by the digit width
    // of the frame that reads it.
    widths[i] = chars;
    const bool wrap = params.auto_wrap && stats.shapes[i].kind == 2 && chars_of(i).first > chars;
    out.wrap[i] = wrap ? 1 : 0;
  }
  out.p75.assign(stats.p75.begin(), stats.p75.end());
  out.shapes.assign(stats.shapes.begin(), stats.shapes.end());
}

FittedWidths fit_columns(const ColumnWidthStats& stats, const FitParams& params) {
  FittedWidths out;
  fit_columns_into(out, stats, params);
  return out;
}

bool update_fitted_widths(std::optional<FittedWidths>& fitted, GridLayoutCache& cache,
                          GridState& grid, const std::optional<TableViewport>& viewport,
                          std::uint64_t display_rows, std::uint64_t visible_count,
                          const FitParams& params) {
  const float w = finite_or(params.available_width, 0.0f);
  const bool due = fit_due(fitted, cache, w) || fit_measures_changed(cache, params);
  if (due) {
    // Read before the emplace below. The first fit has no earlier layout to return to and asks for
    // no scroll; any later one does, including a fit caused by a new text scale.
    const bool width_change = fitted.has_value();
    const ColumnWidthStats empty;
    if (!fitted) fitted.emplace();
    // Without statistics the fit leaves empty lists, and column_width_points then gives the
    // minimum width to columns that have no override.
    fit_columns_into(*fitted, cache.statistics ? *cache.statistics : empty, params);
    cache.width_at_fit = w;
    cache.fit_serial = view::next_cache_serial();
    cache.text_scale_at_fit = finite_scale(params.scale);
    cache.pixels_per_point_at_fit = finite_scale(params.pixels_per_point);
    cache.scroll_bar_at_fit = std::max(finite_or(params.scroll_bar, 0.0f), 0.0f);
    cache.compact_at_fit = params.compact_numbers;
    cache.ch_at_fit = fit_digit_width(params);
    if (width_change && viewport) {
      // A scroll already asked for this frame (a restored row, a key) wins
      // over keeping the current top row.
      if (!grid.scroll_to_row) {
        // A view that ends with the table's last row and has its top row
        // partly above the body (the scroll clamped at the end) keeps the
        // end: the top row at the top would cut the last row.
        const bool at_end = display_rows > 0 && viewport->row_end >= display_rows &&
                            grid.top_anchor && grid.top_anchor->row == viewport->row_begin &&
                            grid.top_anchor->offset < 0.0f;
        if (at_end) {
          grid.scroll_to_row = display_rows - 1;
          grid.align_bottom = true;
        } else {
          grid.scroll_to_row = viewport->shown_top_row();
          grid.align_top = true;  // at the very top, also over pinned group headers
        }
      }
      // A column whose right edge lies on the left edge counts as visible:
      // keep the anchor one to the right instead of creeping left.
      const std::uint64_t c = viewport->col_begin;
      // After a scroll to column 4 the widget may report 3, whose right edge lies on the left
      // edge. The remembered anchor equals 3 + 1, so 4 is kept; without it repeated refits would
      // drift to 3 and further left.
      std::uint64_t anchor = cache.refit_anchor == c + 1 ? c + 1 : c;
      // Handled apart because a clamp to 1..0 would have its bounds reversed, which std::clamp
      // does not allow.
      if (visible_count == 0) {
        cache.refit_anchor.reset();
      } else {
        anchor = std::clamp<std::uint64_t>(anchor, 1, visible_count);
        grid.scroll_to_col = anchor;
        cache.refit_anchor = anchor;
      }
    }
  }
  // Recorded with or without a fit, since the settled test in fit_due compares successive frames.
  // Frames that skip this function need note_width_without_fit for the same reason.
  cache.width_last_frame = w;
  return due;
}

void note_width_without_fit(GridLayoutCache& cache, const FitParams& params) {
  cache.width_last_frame = finite_or(params.available_width, 0.0f);
}

float column_width_points(std::uint64_t column, const view::ViewSpec& view,
                          const std::optional<FittedWidths>& fitted, float ch, float scale) {
  const float s = finite_scale(scale);
  const float c = usable_ch(ch, s);
  float w = 0.0f;
  // The override is looked up first and a fitted width only in its absence. With neither, w stays
  // 0 and the result is the minimum.
  if (column < view.col_widths.size() && view.col_widths[column]) {
    w = view.col_widths[column]->ch;
  } else if (fitted && column < fitted->widths.size()) {
    w = fitted->widths[column];
  }
  // NaN, negative or huge widths come only from damaged saved state.
  if (!std::isfinite(w) || w < 0.0f) w = 0.0f;
  w = std::min(w, kMaxWidthChars);
  // The minimum is applied in points after scaling, so it also holds for overrides stored as
  // narrower, such as those apply_border_handles writes.
  return std::max(w * c, min_column_width(s, c));
}

std::vector<ColumnWidthEntry> widget_column_widths(std::span<const std::size_t> visible,
                                                   const view::ViewSpec& view,
                                                   const std::optional<FittedWidths>& fitted,
                                                   float ch, float scale) {
  std::vector<ColumnWidthEntry> out;
  out.reserve(visible.size());
  // Entries follow the order of `visible`, while each carries its data column index.
  for (std::size_t d : visible)
    out.push_back({d, column_width_points(d, view, fitted, ch, scale)});
  return out;
}

NumberDisplaySpec choose_number_display(const NumericShape& shape, float room_chars) {
  const double room = std::isfinite(room_chars) ? room_chars : 1.0;
  const double base = static_cast<double>(shape.int_digits) + shape.sign;
  // The same limit of five digits as in grouping_chars. Below it `grouped` equals `base`, so the
  // first test in the loop returns without separators.
  const bool separators = shape.int_digits >= 5;
  const double grouped = base + grouping_chars(shape.int_digits);
  const std::uint32_t top =
      std::min<std::uint32_t>(shape.frac_digits, NumberDisplaySpec::kMaxDecimals);
  // Counts from `top` down to 0; decrementing inside the test lets the unsigned counter end after
  // 0 instead of wrapping into another round.
  for (std::uint32_t d = top + 1; d-- > 0;) {
    const double f = d > 0 ? d + 1.0 : 0.0;
    const auto decimals = static_cast<std::int32_t>(d);
    if (room >= grouped + f) return {decimals, NumberFormatKind::Default, separators};
    // Decimals outrank separators. Seven integer digits with two decimals need 12 characters
    // grouped and 10 plain, so a room of 10 keeps both decimals and drops the separators.
    if (room >= base + f) return {decimals, NumberFormatKind::Default, false};
  }
  if (room >= 6.0 + shape.sign) return {1, NumberFormatKind::Compact, false};
  if (room >= 8.0 + shape.sign) return {1, NumberFormatKind::Exponent, false};
  return {0, NumberFormatKind::Overflow, false};
}

ColumnDisplayInfo column_display_info(std::uint64_t column, float width_points,
                                      const std::optional<FittedWidths>& fitted, float ch) {
  ColumnDisplayInfo info;
  // Text columns and columns the fit does not cover return the defaults, with no spec.
  if (!fitted || column >= fitted->shapes.size() || fitted->shapes[column].kind == 2) return info;
  const NumericShape& s = fitted->shapes[column];
  info.int_digits = s.int_digits;
  info.frac_digits = s.frac_digits;
  info.sign = s.sign;
  info.kind = s.kind;
  const float c = usable_ch(ch, 1.0f);
  // Padding comes off before dividing: 92 points at ch 8 leave 80 / 8 = 10 characters. A width
  // smaller than the padding still counts as one character.
  const float room = std::max((finite_or(width_points, 0.0f) - kCellPadding) / c, 1.0f);
  info.spec = choose_number_display(s, room);
  return info;
}

std::uint64_t header_lines_for(float width_points, std::size_t name_chars, float ch, float scale) {
  const float s = finite_scale(scale);
  const float c = usable_ch(ch, s);
  const float w = finite_or(width_points, 0.0f);
  const float hb = header_base_width(s);
  // Narrow columns reserve less beside the name. At scale 1 and ch 8 the limit is 40 + 24 = 64
  // points: a width of 60 leaves (60 - 20) / 8 = 5 characters, while 100 leaves 7.5.
  const float b = w < hb + 3.0f * c ? 14.0f * s + 6.0f : hb;
  const float room = std::max((w - b) / c, 0.0f);
  // With room for less than one character the answer is 1, however long the name is.
  return room >= 1.0f && static_cast<float>(name_chars) > room ? 2 : 1;
}

std::uint64_t header_line_count(std::span<const float> widths,
                                std::span<const std::size_t> name_chars, float ch, float scale) {
  std::uint64_t lines = 1;
  const std::size_t n = std::min(widths.size(), name_chars.size());
  for (std::size_t i = 0; i < n; ++i)
    lines = std::max(lines, header_lines_for(widths[i], name_chars[i], ch, scale));
  return lines;
}

bool apply_border_handles(view::ViewSpec& view, GridState& grid, GridLayoutCache& cache,
                          bool has_table_state, std::span<const BorderHandle> handles,
                          std::optional<float> pointer_x, float ch, float scale) {
  if (!has_table_state) {
    grid.resizing_column = false;
    cache.marked_column.reset();
    return false;
  }
  const float s = finite_scale(scale);
  const float c = usable_ch(ch, s);
  bool repaint = false;
  bool resizing = false;
  for (const BorderHandle& h : handles) {
    // A double click takes precedence over a drag reported for the same handle, so the override is
    // cleared and not written again.
    if (h.double_clicked) {
      if (h.column < view.col_widths.size()) view.col_widths[h.column].reset();
      repaint = true;
    } else if (h.dragged) {
      // Set before the stored width is checked: the column counts as being resized even when there
      // is no usable width to save.
      resizing = true;
      if (h.stored_width && std::isfinite(*h.stored_width) && h.column < view.col_widths.size()) {
        // Starting from the existing override keeps any of its fields that are not set below.
        view::ColumnWidth w = view.col_widths[h.column].value_or(view::ColumnWidth{});
        w.source = view::WidthSource::Manual;
        // Kept in characters, so a manual width grows and shrinks with the text scale like a
        // fitted one.
        w.ch = std::clamp(*h.stored_width / c, 0.0f, kMaxWidthChars);
        view.col_widths[h.column] = w;
      }
    }
  }
  // Assigned on every call, so the first call without a dragged handle ends the resizing state.
  grid.resizing_column = resizing;

  cache.marked_column.reset();
  if (pointer_x && std::isfinite(*pointer_x)) {
    // The half point of slack lets a width that rounding left just above the minimum still count
    // as being at it.
    const float limit = min_column_width(s, c) + 0.5f;
    for (const BorderHandle& h : handles) {
      if (!h.dragged) continue;
      const bool at_minimum = h.stored_width && *h.stored_width <= limit;
      // The pointer has to be more than 1 point left of the handle, meaning the drag went on after
      // the column stopped shrinking. The first such handle in list order is marked.
      if (at_minimum && h.handle_center_x - 1.0f > *pointer_x) {
        cache.marked_column = h.column;
        break;
      }
    }
  }
  return repaint;
}

}  // namespace velmora::grid
