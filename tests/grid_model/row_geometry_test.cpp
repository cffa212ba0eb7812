/*
 * Checks the arithmetic that turns text scale and column widths into row heights, wrap flags and
 * line counts. The wrap flags say which visible columns break their text; the line estimate and
 * the wrap request both take such flags, with the widths in the same visible order. Each test
 * feeds literal inputs to one step, so a failure points at that step alone.
 */
#include "grid_model/row_geometry.hpp"

#include <limits>
#include <vector>

#include <gtest/gtest.h>

#include "frame/chunk.hpp"
#include "frame/table.hpp"

namespace velmora::grid {
namespace {

// Column 0 numeric, column 1 text.
buffer::TableBuffer mixed_table() {
  frame::ChunkBuilder num(frame::DataType::Int64);
  num.push_i64(7);
  frame::ChunkBuilder txt(frame::DataType::Utf8);
  txt.push_text("x");
  buffer::TableBuffer b;
  b.names = {"n", "t"};
  b.ranges.own().resize(2);
  // Columns go in the same order as the names, so index 0 is the numeric one the wrap tests rely
  // on.
  b.frame = *frame::Table::make(
      b.names, {frame::Column::from_chunk(num.finish()), frame::Column::from_chunk(txt.finish())});
  return b;
}

TEST(RowGeometry, LineHeightPadAndHeader) {
  const RowGeometry compact = row_geometry(1.5f, false);
  EXPECT_EQ(compact.line_height, 27.0f);
  EXPECT_EQ(compact.row_pad, 6.0f);
  EXPECT_EQ(row_geometry(1.0f, true).row_pad, 16.0f);
  // Padding counts once per row, not per line: 2 * 27 + 6 = 60.
  EXPECT_EQ(compact.row_height(2), 60.0f);
  // Unclamped this would be 0.6 * 18 + 6 = 16.8.
  EXPECT_EQ(header_height(row_geometry(0.6f, false), 1), 26.0f);  // never below 26
  EXPECT_EQ(header_height(row_geometry(1.0f, true), 2), 52.0f);
}

TEST(WrapFlags, NumericColumnsNeverWrapAndUnsetFollowsTheFit) {
  const buffer::TableBuffer table = mixed_table();
  view::ViewSpec v;
  v.col_wrap = {true, std::nullopt};
  const std::vector<std::size_t> visible{0, 1};
  FittedWidths fit;
  fit.wrap = {1, 1};
  // The explicit true on column 0 loses to its numeric type, while unset column 1 takes the fit's
  // 1.
  EXPECT_EQ(wrap_flags(v, table, visible, fit), (std::vector<std::uint8_t>{0, 1}));
  fit.wrap = {1, 0};
  EXPECT_EQ(wrap_flags(v, table, visible, fit), (std::vector<std::uint8_t>{0, 0}));
  v.col_wrap = {true, false};
  fit.wrap = {1, 1};
  // An explicit false beats a fit that wants wrapping.
  EXPECT_EQ(wrap_flags(v, table, visible, fit), (std::vector<std::uint8_t>{0, 0}));
  v.col_wrap = {};  // no byte at all: the fit decides; no fit: no wrap
  // The result has one flag per visible column, not per table column.
  EXPECT_EQ(wrap_flags(v, table, std::vector<std::size_t>{1}, std::nullopt),
            (std::vector<std::uint8_t>{0}));
}

TEST(UniformLineEstimate, FromRowLinesAndP75) {
  const float ch = 10.0f;
  FittedWidths fit;
  fit.p75 = {50.0f};
  const std::vector<std::size_t> visible{0};
  const std::vector<std::uint8_t> wraps{1};
  struct Case {
    std::uint8_t row_lines;
    float width;  // points
    std::uint8_t want;
  };
  // The expected counts leave 12 points of each width out of the text: (212 - 12) / 10 = 20
  // characters.
  for (const Case c : {Case{0, 212.0f, 3},  // 20 chars per line: ceil(50 / 20) = 3
                       Case{0, 612.0f, 1},  // 60 chars per line
                       Case{0, 22.0f, 3},   // 1 char per line: capped at 3
                       Case{255, 612.0f, 3}, Case{7, 612.0f, 7}}) {
    const std::vector<float> widths{c.width};
    EXPECT_EQ(uniform_line_estimate(c.row_lines, wraps, visible, widths, fit, ch), c.want)
        << int(c.row_lines) << " " << c.width;
  }
  const std::vector<float> widths{212.0f};
  // The same width gave 3 lines above; a cleared flag alone brings it down to 1.
  EXPECT_EQ(uniform_line_estimate(0, std::vector<std::uint8_t>{0}, visible, widths, fit, ch), 1);
  EXPECT_EQ(uniform_line_estimate(0, wraps, visible, widths, std::nullopt, ch), 1);
  EXPECT_EQ(uniform_line_estimate(0, wraps, visible, widths, fit, 0.0f),
            1);  // no NaN reaches a cast
}

TEST(MaxLineCount, ByRowLinesAndWhileResizing) {
  const RowGeometry g{18.0f, 6.0f};
  EXPECT_EQ(max_line_count(255, false, 400.0f, g), 255);
  // (400 - 6) / 18 = 21.9, rounded down to whole lines.
  EXPECT_EQ(max_line_count(255, true, 400.0f, g), 21);
  // The padding alone exceeds 2 points, yet a row keeps one line.
  EXPECT_EQ(max_line_count(255, true, 2.0f, g), 1);
  EXPECT_EQ(max_line_count(255, true, std::numeric_limits<float>::quiet_NaN(), g), 1);
  EXPECT_EQ(max_line_count(255, true, 1e9f, g), 255);
  EXPECT_EQ(max_line_count(0, true, 400.0f, g), 3);
  EXPECT_EQ(max_line_count(9, false, 400.0f, g), 9);
}

TEST(WrapRequest, WrappedColumnsInVisibleOrder) {
  const std::vector<std::size_t> visible{4, 2, 7};
  const std::vector<std::uint8_t> wraps{1, 0, 1};
  const std::vector<float> widths{112.0f, 300.0f, 5.0f};
  const std::optional<WrapRequest> req =
      build_wrap_request(false, wraps, visible, widths, 10.0f, 3);
  ASSERT_TRUE(req.has_value());
  // Column 2 is left out, and 5 points still yield one character per line rather than zero.
  EXPECT_EQ(req->columns, (std::vector<WrapColumn>{{4, 10}, {7, 1}}));
  EXPECT_EQ(req->max_lines, 3);
  EXPECT_FALSE(build_wrap_request(true, wraps, visible, widths, 10.0f, 3).has_value());
  EXPECT_FALSE(
      build_wrap_request(false, std::vector<std::uint8_t>{0, 0, 0}, visible, widths, 10.0f, 3)
          .has_value());
  const std::vector<float> huge{1e9f, 0.0f, 0.0f};
  // The count stops at the 16-bit maximum instead of wrapping round.
  EXPECT_EQ(build_wrap_request(false, wraps, visible, huge, 1.0f, 3)->columns[0].chars_per_line,
            65535);
}

}  // namespace
}  // namespace velmora::grid
