// Automatic column widths: statistics, the fit check and the fit, widths in
// points, number display per column, header lines and border interactions.

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "frame/chunk.hpp"
#include "grid_model/auto_widths.hpp"
#include "view/column_settings.hpp"

namespace velmora::grid {
namespace {

constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();

// "txt": twenty values of 5 characters and one of 80; "num": -1234567.25 and
// 12.5 (Float64); "int": integers; "é": header of one character, all nulls.
buffer::TableBuffer sample_table() {
  frame::ChunkBuilder t(frame::DataType::Utf8);
  frame::ChunkBuilder f(frame::DataType::Float64);
  frame::ChunkBuilder i(frame::DataType::Int64);
  frame::ChunkBuilder n(frame::DataType::Utf8);
  for (int r = 0; r < 21; ++r) {
    t.push_text(r == 7 ? std::string(80, 'x') : "abcde");
    f.push_f64(r == 0 ? -1234567.25 : 12.5);
    i.push_i64(r * 1000);
    n.push_null();
  }
  buffer::TableBuffer b;
  b.names = {"txt", "num", "int", "é"};
  b.ranges.own().resize(4);
  b.frame = *frame::Table::make(
      b.names, {frame::Column::from_chunk(t.finish()), frame::Column::from_chunk(f.finish()),
                frame::Column::from_chunk(i.finish()), frame::Column::from_chunk(n.finish())});
  return b;
}

TEST(WidthStatistics, ProfilesFromTheFirstRows) {
  GridLayoutCache cache;
  ensure_width_statistics(cache, sample_table());
  ASSERT_TRUE(cache.statistics);
  const ColumnWidthStats& s = *cache.statistics;
  ASSERT_EQ(s.profiles.size(), 4u);
  // One long value far above P95 (80 - 5 > 10): fitted to P95, wide chars keep 80.
  EXPECT_EQ(s.profiles[0], (ColumnProfile{3, 5, 80, false}));
  EXPECT_EQ(s.shapes[0], (NumericShape{0, 0, 0, 2}));
  // I = 7, F = 2, a minus sign: 7 + 1 + 3 + 2 = 13.
  EXPECT_EQ(s.shapes[1], (NumericShape{7, 2, 1, 0}));
  EXPECT_EQ(s.profiles[1], (ColumnProfile{3, 13, 13, true}));
  EXPECT_EQ(s.shapes[2].kind, 1);
  EXPECT_EQ(s.shapes[2].int_digits, 5u);
  EXPECT_EQ(s.profiles[2].width_chars, 5 + 1);  // 20000: grouped as 20,000
  EXPECT_EQ(s.profiles[3], (ColumnProfile{1, 0, 0, false}));
  EXPECT_EQ(s.p75[0], 5.0f);

  // Kept until discarded.
  cache.statistics->p75[0] = 99.0f;
  ensure_width_statistics(cache, sample_table());
  EXPECT_EQ(cache.statistics->p75[0], 99.0f);
}

// A sample of the first rows taken elsewhere stands in for the grid's own
// only when it covers exactly the rows the grid would sample, one per column.
TEST(WidthStatistics, AHeadSampleIsUsedOnlyWhenItCoversTheRowsTheGridWouldSample) {
  const buffer::TableBuffer b = sample_table();  // 21 rows, under the limit
  // Recognisable: the text column's maximum is 33 here, 80 in the table.
  std::vector<WidthSample> marked(4);
  marked[0] = WidthSample{33, 33, 33, 0, 0, false};
  struct Case {
    const char* name;
    std::size_t samples;
    std::uint64_t rows;
    bool used;
  };
  const std::vector<Case> cases = {
      {"every row the grid samples", 4, 21, true},
      {"fewer rows", 4, 20, false},
      {"no rows", 4, 0, false},
      {"a column short", 3, 21, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    GridLayoutCache cache;
    ensure_width_statistics(
        cache, b, SampledHead{std::span<const WidthSample>(marked.data(), c.samples), c.rows});
    ASSERT_TRUE(cache.statistics);
    EXPECT_EQ(cache.statistics->profiles[0].wide_chars, c.used ? 33.0f : 80.0f);
  }
}

TEST(WidthStatistics, TextWithinTenOfP95UsesTheMaximumAndMissingSamplesAreZero) {
  buffer::TableBuffer b = sample_table();
  std::vector<WidthSample> samples(2);
  samples[0] = WidthSample{15, 5, 4, 9, 9, true};  // text: digits ignored
  samples[1] = WidthSample{7, 7, 7, 3, 0, false};
  const ColumnWidthStats s = column_width_profiles(b, samples);
  EXPECT_EQ(s.profiles[0].width_chars, 15.0f);
  EXPECT_EQ(s.shapes[0], (NumericShape{0, 0, 0, 2}));
  EXPECT_EQ(s.profiles[1].width_chars, 3.0f);
  // The integer column has no sample: numeric class, no digits.
  EXPECT_EQ(s.shapes[2], (NumericShape{0, 0, 0, 1}));
  EXPECT_EQ(s.profiles[2], (ColumnProfile{3, 0, 0, true}));
}

TEST(DigitAdvance, MeasuresTheZeroAndFallsBack) {
  TextFamily family = TextFamily::Proportional;
  float size = 0;
  const Measurer fixed = [&](TextFamily f, float s, std::string_view text) {
    family = f;
    size = s;
    return text == "0" ? 0.6f * s + 0.5f : 0.0f;
  };
  EXPECT_FLOAT_EQ(digit_advance_width(fixed, 1.5f), 0.6f * 18.0f + 0.5f);
  EXPECT_EQ(family, TextFamily::Monospace);
  EXPECT_EQ(size, 18.0f);
  for (float bad : {0.0f, -1.0f, kNaN}) {
    const Measurer m = [bad](TextFamily, float, std::string_view) { return bad; };
    EXPECT_FLOAT_EQ(digit_advance_width(m, 1.0f), 7.2f);
  }
  EXPECT_FLOAT_EQ(digit_advance_width(fixed, kNaN), 7.2f + 0.5f);  // NaN scale counts as 1
}

struct DueCase {
  const char* name;
  bool fitted;
  float at_fit, last_frame, now;
  bool due;
};

class FitCheck : public ::testing::TestWithParam<DueCase> {};

TEST_P(FitCheck, RefitsOnlyAfterABigChangeThatSettled) {
  const DueCase& c = GetParam();
  GridLayoutCache cache;
  cache.width_at_fit = c.at_fit;
  cache.width_last_frame = c.last_frame;
  std::optional<FittedWidths> fitted;
  if (c.fitted) fitted.emplace();
  EXPECT_EQ(fit_due(fitted, cache, c.now), c.due);
}

INSTANTIATE_TEST_SUITE_P(Cases, FitCheck,
                         ::testing::Values(DueCase{"no_fit_yet", false, 800, 800, 800, true},
                                           DueCase{"settled_after_30", true, 800, 830, 830, true},
                                           DueCase{"still_moving", true, 800, 829, 830, false},
                                           DueCase{"small_change", true, 800, 820, 820, false},
                                           DueCase{"shrunk_settled", true, 800, 770.2f, 770, true},
                                           DueCase{"nan_width", true, 800, 800, kNaN, false}),
                         [](const auto& p) { return std::string(p.param.name); });

ColumnWidthStats stats_of(std::vector<ColumnProfile> profiles, std::vector<NumericShape> shapes) {
  ColumnWidthStats s;
  s.p75.assign(profiles.size(), 0.0f);
  s.profiles = std::move(profiles);
  s.shapes = std::move(shapes);
  return s;
}

constexpr NumericShape kText{0, 0, 0, 2};

float total(const FittedWidths& f, float ch) {
  float sum = 0;
  for (float w : f.widths)
    sum += w * ch;
  return sum;
}

TEST(Fit, LeftoverGoesToTheSmallestNeedFirstThenEvenShares) {
  // ch 10, scale 1: m = 30, header base 40; A = 1000 gives one column per view (M = 1000).
  const ColumnWidthStats s =
      stats_of({{0, 2, 2, false}, {0, 3, 10, false}, {0, 3, 100, false}, {0, 5, 5, true}},
               {kText, kText, kText, NumericShape{5, 0, 0, 1}});
  const FittedWidths f = fit_columns(s, {1036, 36, 10, 1, false, false});
  // Widths before the leftover: 40 (header base), 42, 42, 62; leftover 814.
  // Rooms 0, 70, 970, 0: the 70 is served, the 970 gets the remaining 744.
  ASSERT_EQ(f.widths.size(), 4u);
  EXPECT_FLOAT_EQ(f.widths[0], 4.0f);
  EXPECT_FLOAT_EQ(f.widths[1], 11.2f);
  EXPECT_FLOAT_EQ(f.widths[2], 78.6f);
  EXPECT_FLOAT_EQ(f.widths[3], 6.2f);
  EXPECT_NEAR(total(f, 10), 1000.0f, 1e-3);
  EXPECT_EQ(f.shapes, s.shapes);
  EXPECT_EQ(f.p75, s.p75);
}

TEST(Fit, ARefitWritesOverTheLastFitAndEqualsAFreshOne) {
  // Many columns (no leftover) and few (a leftover walk), compact numbers on and off.
  std::vector<ColumnProfile> profiles;
  std::vector<NumericShape> shapes;
  for (int c = 0; c < 300; ++c) {
    const bool numeric = c % 2 == 0;
    profiles.push_back({3, numeric ? 9.0f : 4.0f + c % 9, numeric ? 9.0f : 30.0f, numeric});
    shapes.push_back(numeric ? NumericShape{3, 5, 1, 0} : kText);
  }
  const ColumnWidthStats many = stats_of(profiles, shapes);
  profiles.resize(4);
  shapes.resize(4);
  const ColumnWidthStats few = stats_of(profiles, shapes);
  for (const ColumnWidthStats* s : {&many, &few}) {
    FittedWidths f = fit_columns(*s, {1000, 40, 7, 1, false, true});
    const float* widths = f.widths.data();
    const std::uint8_t* wrap = f.wrap.data();
    const NumericShape* kept_shapes = f.shapes.data();
    for (const FitParams& p :
         {FitParams{1400, 40, 7, 1, true, true}, FitParams{600, 40, 9, 1.3f}}) {
      fit_columns_into(f, *s, p);
      EXPECT_EQ(f, fit_columns(*s, p)) << s->profiles.size();
      EXPECT_EQ(f.widths.data(), widths) << "no new list";
      EXPECT_EQ(f.wrap.data(), wrap);
      EXPECT_EQ(f.shapes.data(), kept_shapes);
    }
  }
}

TEST(Fit, EqualRoomsShareEvenlyAndHeadersWidenAtMost12Percent) {
  const ColumnWidthStats two = stats_of({{0, 3, 100, false}, {0, 3, 100, false}}, {kText, kText});
  const FittedWidths f = fit_columns(two, {200, 0, 10, 1, false, false});
  EXPECT_FLOAT_EQ(f.widths[0], 10.0f);
  EXPECT_FLOAT_EQ(f.widths[1], 10.0f);

  // A 30-character header over 2-character values: natural 32 + min(0.12 x A, 120).
  const ColumnWidthStats header =
      stats_of({{30, 2, 2, false}, {0, 200, 200, false}}, {kText, kText});
  EXPECT_FLOAT_EQ(fit_columns(header, {500, 0, 10, 1, false, false}).widths[0], (32 + 60) / 10.0f);
  // With a 2000-point width the widening stops at 120 points; the wide text
  // column takes all of the leftover.
  EXPECT_FLOAT_EQ(fit_columns(header, {2000, 0, 10, 1, false, false}).widths[0],
                  (32 + 120) / 10.0f);
}

TEST(Fit, NarrowWindowKeepsEveryColumnWithinTheWholeWidth) {
  // A = 264 < 67 ch: one column per view, so M = A.
  const ColumnWidthStats s =
      stats_of({{0, 100, 100, false}, {0, 100, 100, true}}, {kText, NumericShape{100, 0, 0, 1}});
  const FittedWidths f = fit_columns(s, {300, 36, 8, 1, false, false});
  for (float w : f.widths)
    EXPECT_FLOAT_EQ(w * 8, 264.0f);
  // Nothing left at all (A at its floor of 1): every column at the minimum.
  const FittedWidths tiny = fit_columns(s, {10, 36, 8, 1, false, false});
  for (float w : tiny.widths)
    EXPECT_FLOAT_EQ(w * 8, 28.0f);
}

TEST(Fit, CompactNumbersAndWrapFlags) {
  const NumericShape six{1, 6, 0, 0};
  const ColumnWidthStats s = stats_of({{0, 8, 8, true}, {0, 300, 300, false}}, {six, kText});
  // Compact: fitted for 2 decimals, 1 + 3 = 4 characters -> 12 + 40 points.
  const FittedWidths compact = fit_columns(s, {600, 0, 10, 1, true, true});
  EXPECT_FLOAT_EQ(compact.widths[0], 5.2f);
  const FittedWidths plain = fit_columns(s, {600, 0, 10, 1, false, true});
  EXPECT_FLOAT_EQ(plain.widths[0], 9.2f);
  // The text column cannot get 300 characters: it wraps; numbers never do.
  EXPECT_EQ(plain.wrap, (std::vector<std::uint8_t>{0, 1}));
  EXPECT_EQ(fit_columns(s, {600, 0, 10, 1, false, false}).wrap, (std::vector<std::uint8_t>{0, 0}));
}

TEST(Fit, EmptyTableAndUnusableInputs) {
  const FittedWidths empty = fit_columns(ColumnWidthStats{}, {800, 36, 8, 1, false, true});
  EXPECT_TRUE(empty.widths.empty());
  const ColumnWidthStats s = stats_of({{3, 4, 4, false}}, {kText});
  for (const FitParams& p :
       {FitParams{kNaN, 36, 8, 1, false, false}, FitParams{800, kNaN, 8, 1, false, false},
        FitParams{800, 36, 0, 1, false, false}, FitParams{800, 36, kNaN, kNaN, false, false}}) {
    const FittedWidths f = fit_columns(s, p);
    ASSERT_EQ(f.widths.size(), 1u);
    EXPECT_TRUE(std::isfinite(f.widths[0]));
    EXPECT_GT(f.widths[0], 0.0f);
  }
}

TEST(Refit, WaitsForTheWidthToSettleThenScrollsBackToTheTopLeftCell) {
  GridLayoutCache cache;
  cache.statistics = stats_of({{0, 5, 5, false}}, {kText});
  std::optional<FittedWidths> fitted;
  GridState grid;
  const std::optional<TableViewport> vp = TableViewport{1, 1, 3, 6, 40, 70};
  auto frame = [&](float w) {
    return update_fitted_widths(fitted, cache, grid, vp, 1000, 8, {w, 36, 8, 1, false, false});
  };
  EXPECT_TRUE(frame(800));  // first fit: no scroll request
  EXPECT_FALSE(grid.scroll_to_row);
  EXPECT_FALSE(frame(815));  // dragging the window: 30 points over three frames
  EXPECT_FALSE(frame(830));
  EXPECT_FALSE(grid.scroll_to_row);
  EXPECT_TRUE(frame(830));  // settled
  EXPECT_EQ(cache.width_at_fit, 830.0f);
  EXPECT_EQ(grid.scroll_to_row, 40u);
  EXPECT_EQ(grid.scroll_to_col, 3u);
  EXPECT_EQ(cache.refit_anchor, 3u);
  EXPECT_FALSE(frame(830));

  // The widget now reports the anchor's left neighbour as first visible: the
  // anchor stays instead of creeping left.
  const std::optional<TableViewport> left = TableViewport{1, 1, 2, 6, 40, 70};
  EXPECT_FALSE(
      update_fitted_widths(fitted, cache, grid, left, 1000, 8, {870, 36, 8, 1, false, false}));
  EXPECT_TRUE(
      update_fitted_widths(fitted, cache, grid, left, 1000, 8, {870, 36, 8, 1, false, false}));
  EXPECT_EQ(grid.scroll_to_col, 3u);
}

// A restored row put at the top in a table taller than the float scroll range
// leaves a sliver of the row above in view: the refit that follows (the full
// width scan ending after the restore) keeps the row shown at the top, not
// the sliver's row.
TEST(Refit, KeepsTheRowShownAtTheTopNotASliverAboveIt) {
  struct Case {
    std::optional<std::uint64_t> top_row;
    std::uint64_t kept;
  };
  for (const Case c : {Case{21, 21}, Case{20, 20}, Case{std::nullopt, 20}}) {
    GridLayoutCache cache;
    std::optional<FittedWidths> fitted = FittedWidths{};
    cache.width_at_fit = 800;
    cache.width_last_frame = 900;
    TableViewport v{1, 1, 1, 2, 20, 50};
    v.top_row = c.top_row;
    GridState grid;
    ASSERT_TRUE(
        update_fitted_widths(fitted, cache, grid, v, 600000, 2, {900, 36, 8, 1, false, false}));
    EXPECT_EQ(grid.scroll_to_row, c.kept);
    EXPECT_TRUE(grid.align_top);
  }
}

TEST(Refit, ColumnRequestIsClampedToTheColumnsShownNow) {
  GridLayoutCache cache;
  std::optional<FittedWidths> fitted = FittedWidths{};
  GridState grid;
  cache.width_at_fit = 800;
  cache.width_last_frame = 900;
  // Last frame's first column 6 no longer exists (two visible columns now).
  const std::optional<TableViewport> vp = TableViewport{1, 1, 6, 7, 0, 10};
  ASSERT_TRUE(
      update_fitted_widths(fitted, cache, grid, vp, 1000, 2, {900, 36, 8, 1, false, false}));
  EXPECT_EQ(grid.scroll_to_col, 2u);
  // No visible column: no column request at all.
  GridState none;
  cache.width_last_frame = 1000;
  ASSERT_TRUE(
      update_fitted_widths(fitted, cache, none, vp, 1000, 0, {1000, 36, 8, 1, false, false}));
  EXPECT_FALSE(none.scroll_to_col);
  EXPECT_EQ(none.scroll_to_row, 0u);
  EXPECT_FALSE(cache.refit_anchor);
}

// Widths kept in digit widths carry padding and header room that do not
// scale with the digit: any change of the text scale, the interface scale
// or the vertical scroll bar fits again at once, to what a first fit at the
// new measures gives, and keeps the view's top-left cell. So does compact
// display, which fits a number of six decimals for two.
TEST(Refit, AChangedScaleScrollBarOrDigitWidthFitsAgainAtOnce) {
  const ColumnWidthStats stats =
      stats_of({{7, 10, 10, false}, {0, 11, 11, true}, {12, 3, 60, false}},
               {kText, NumericShape{4, 6, 0, 0}, kText});
  const FitParams base{900, 36, 7.2f, 1.0f, false, false, 1.0f, 0.0f};
  struct Case {
    const char* name;
    FitParams now;
  };
  const Case cases[] = {
      {"text_scale", {900, 36, 10.8f, 1.5f, false, false, 1.0f, 0.0f}},
      {"interface_scale", {900, 36, 7.2f, 1.0f, false, false, 1.25f, 0.0f}},
      {"scroll_bar_appears", {900, 36, 7.2f, 1.0f, false, false, 1.0f, 12.0f}},
      {"compact_numbers", {900, 36, 7.2f, 1.0f, true, false, 1.0f, 0.0f}},
      // The font of the size shown is baked: its own "0" replaces the
      // neighbouring size's scaled advance the first frame measured.
      {"digit_width", {900, 36, 7.25f, 1.0f, false, false, 1.0f, 0.0f}},
  };
  const std::optional<TableViewport> vp = TableViewport{1, 1, 2, 4, 30, 60};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    GridLayoutCache cache;
    cache.statistics = stats;
    std::optional<FittedWidths> fitted;
    GridState grid;
    ASSERT_TRUE(update_fitted_widths(fitted, cache, grid, vp, 1000, 3, base));
    EXPECT_FALSE(update_fitted_widths(fitted, cache, grid, vp, 1000, 3, base));
    EXPECT_TRUE(update_fitted_widths(fitted, cache, grid, vp, 1000, 3, c.now))
        << "same width, new measures";
    EXPECT_EQ(*fitted, fit_columns(stats, c.now));
    EXPECT_EQ(grid.scroll_to_row, 30u);
    EXPECT_EQ(grid.scroll_to_col, 2u);
    EXPECT_FALSE(update_fitted_widths(fitted, cache, grid, vp, 1000, 3, c.now));
    // And back.
    EXPECT_TRUE(update_fitted_widths(fitted, cache, grid, vp, 1000, 3, base));
    EXPECT_EQ(*fitted, fit_columns(stats, base));
  }
}

TEST(Fit, LeavesRoomForTheVerticalScrollBar) {
  // A wide text column takes all the leftover: the widths add up to W less
  // the gutter, less the bar when the table draws one.
  const ColumnWidthStats s = stats_of({{0, 4, 4, false}, {0, 10, 500, false}}, {kText, kText});
  for (float bar : {0.0f, 12.0f}) {
    const FittedWidths f = fit_columns(s, {1000, 40, 10, 1, false, false, 1.0f, bar});
    EXPECT_NEAR(total(f, 10), 1000.0f - 40.0f - bar, 1e-3) << "bar " << bar;
  }
}

TEST(WidgetWidths, OverrideThenFittedThenMinimum) {
  view::ViewSpec v;
  view::rebuild_column_settings(v, 5);
  v.col_widths[0] = view::ColumnWidth{view::WidthSource::Manual, 0, 20.0f};
  v.col_widths[2] = view::ColumnWidth{view::WidthSource::Fit, 7, 1.0f};     // below the minimum
  v.col_widths[3] = view::ColumnWidth{view::WidthSource::Manual, 0, kNaN};  // damaged session
  v.col_widths[4] = view::ColumnWidth{view::WidthSource::Manual, 0, 1e30f};
  const std::optional<FittedWidths> fitted = FittedWidths{{5, 12, 5, 5}, {}, {}, {}};
  const std::vector<std::size_t> visible{4, 3, 2, 1, 0};
  const std::vector<ColumnWidthEntry> got = widget_column_widths(visible, v, fitted, 8, 1);
  // m = 14 + 6 + 8 = 28; a huge override is capped; column 9 has neither an
  // override nor a fitted width.
  const std::vector<ColumnWidthEntry> want{
      {4, kMaxWidthChars * 8}, {3, 28}, {2, 28}, {1, 96}, {0, 160}};
  EXPECT_EQ(got, want);
  EXPECT_EQ(column_width_points(9, v, std::nullopt, 8, 1), 28.0f);
}

struct DisplayCase {
  const char* name;
  NumericShape shape;
  float room;
  NumberDisplaySpec want;
};

class NumberDisplayChoice : public ::testing::TestWithParam<DisplayCase> {};

TEST_P(NumberDisplayChoice, MostPreciseThatFits) {
  const DisplayCase& c = GetParam();
  EXPECT_EQ(choose_number_display(c.shape, c.room), c.want);
  // Through the column's width in points: room = (w - 12) / ch.
  const std::optional<FittedWidths> fitted = FittedWidths{{}, {}, {}, {c.shape}};
  const ColumnDisplayInfo info = column_display_info(0, 12 + c.room * 8, fitted, 8);
  EXPECT_EQ(info.spec, c.want);
  EXPECT_EQ(info.kind, c.shape.kind);
}

using K = NumberFormatKind;
INSTANTIATE_TEST_SUITE_P(
    Cases, NumberDisplayChoice,
    ::testing::Values(
        DisplayCase{"plain_when_grouped_is_too_wide", {7, 0, 0, 1}, 8, {0, K::Default, false}},
        DisplayCase{"grouped", {7, 0, 0, 1}, 9, {0, K::Default, true}},
        DisplayCase{"all_decimals", {3, 2, 0, 0}, 6, {2, K::Default, false}},
        DisplayCase{"fewer_decimals", {3, 2, 0, 0}, 5, {1, K::Default, false}},
        DisplayCase{"no_decimals", {3, 2, 1, 0}, 4, {0, K::Default, false}},
        DisplayCase{"grouped_with_decimals", {7, 2, 1, 0}, 13, {2, K::Default, true}},
        DisplayCase{"compact", {7, 0, 0, 1}, 6, {1, K::Compact, false}},
        DisplayCase{"overflow", {7, 0, 1, 1}, 6, {0, K::Overflow, false}},
        DisplayCase{"decimals_capped", {1, 100000, 0, 0}, 1e9f, {65535, K::Default, false}}),
    [](const auto& p) { return std::string(p.param.name); });

TEST(NumberDisplayChoiceInfo, TextAndUnknownColumnsGetNoSpec) {
  const std::optional<FittedWidths> fitted = FittedWidths{{}, {}, {}, {kText}};
  EXPECT_EQ(column_display_info(0, 100, fitted, 8), ColumnDisplayInfo{});
  EXPECT_EQ(column_display_info(1, 100, fitted, 8), ColumnDisplayInfo{});
  EXPECT_EQ(column_display_info(0, 100, std::nullopt, 8), ColumnDisplayInfo{});
  // A width below the padding still leaves room for one character.
  const std::optional<FittedWidths> one = FittedWidths{{}, {}, {}, {NumericShape{1, 0, 0, 1}}};
  EXPECT_EQ(column_display_info(0, 0, one, 8).spec, (NumberDisplaySpec{0, K::Default, false}));
}

TEST(HeaderLines, TwoWhenTheNameDoesNotFit) {
  // ch 8, scale 1: header base 40; below 64 points the header shows no icons (b = 20).
  EXPECT_EQ(header_lines_for(100, 10, 8, 1), 2u);  // room 7.5
  EXPECT_EQ(header_lines_for(100, 7, 8, 1), 1u);
  EXPECT_EQ(header_lines_for(50, 4, 8, 1), 2u);  // room 3.75
  EXPECT_EQ(header_lines_for(50, 3, 8, 1), 1u);
  EXPECT_EQ(header_lines_for(20, 50, 8, 1), 1u);  // no room at all: one line
  const std::vector<float> widths{100, 50};
  const std::vector<std::size_t> names{3, 4};
  EXPECT_EQ(header_line_count(widths, names, 8, 1), 2u);
  EXPECT_EQ(header_line_count({}, {}, 8, 1), 1u);
}

TEST(BorderHandles, DoubleClickResetsDragSetsManualAndMarksBelowMinimum) {
  view::ViewSpec v;
  view::rebuild_column_settings(v, 3);
  v.col_widths[0] = view::ColumnWidth{view::WidthSource::Fit, 12, 9.0f};
  GridState grid;
  GridLayoutCache cache;
  const std::vector<BorderHandle> handles{
      {0, true, false, 100.0f, 50},
      {1, false, true, 80.0f, 150},
      {2, false, true, 28.0f, 200},  // m = 28: at the minimum
  };
  EXPECT_TRUE(apply_border_handles(v, grid, cache, true, handles, 120.0f, 8, 1));
  EXPECT_FALSE(v.col_widths[0]);
  ASSERT_TRUE(v.col_widths[1]);
  EXPECT_EQ(v.col_widths[1]->source, view::WidthSource::Manual);
  EXPECT_FLOAT_EQ(v.col_widths[1]->ch, 10.0f);
  EXPECT_TRUE(grid.resizing_column);
  EXPECT_EQ(cache.marked_column, 2u);

  // The pointer back right of the handle: not marked; no pointer: not marked.
  apply_border_handles(v, grid, cache, true, handles, 250.0f, 8, 1);
  EXPECT_FALSE(cache.marked_column);
  apply_border_handles(v, grid, cache, true, handles, std::nullopt, 8, 1);
  EXPECT_FALSE(cache.marked_column);

  // A drag without a stored width changes no override but still counts as resizing.
  const std::vector<BorderHandle> unstored{{2, false, true, std::nullopt, 200}};
  view::ViewSpec before = v;
  EXPECT_FALSE(apply_border_handles(v, grid, cache, true, unstored, 10.0f, 8, 1));
  EXPECT_EQ(v, before);
  EXPECT_TRUE(grid.resizing_column);
  EXPECT_FALSE(cache.marked_column);  // absent width counts as infinitely wide

  // Without the widget's state nothing applies and the flags clear.
  cache.marked_column = 1;
  EXPECT_FALSE(apply_border_handles(v, grid, cache, false, handles, 120.0f, 8, 1));
  EXPECT_FALSE(grid.resizing_column);
  EXPECT_FALSE(cache.marked_column);
  EXPECT_EQ(v, before);
}

}  // namespace
}  // namespace velmora::grid
