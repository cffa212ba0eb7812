// Width overrides set from a width mode, and the row-height block sums.

#include <cmath>

#include <gtest/gtest.h>

#include "frame/chunk.hpp"
#include "grid_model/row_height_index.hpp"
#include "grid_model/width_mode.hpp"
#include "view/column_settings.hpp"

namespace velmora::grid {
namespace {

// Column "num" (Float64, longest text "-1234.5" = 7 chars) and "txt" (text).
buffer::TableBuffer table_with(std::string header, std::string longest_text) {
  // The null adds no length, so the longest number stays "-1234.5" with 7 characters.
  frame::ChunkBuilder f(frame::DataType::Float64);
  f.push_f64(-1234.5);
  f.push_null();
  frame::ChunkBuilder t(frame::DataType::Utf8);
  // One character but two bytes in UTF-8: with "x" as the other value the longest length must come
  // out as 1, which a byte count would miss.
  t.push_text("é");
  t.push_text(longest_text);
  buffer::TableBuffer b;
  b.names = {"num", std::move(header)};
  b.ranges.own().resize(2);
  b.frame = *frame::Table::make(
      b.names, {frame::Column::from_chunk(f.finish()), frame::Column::from_chunk(t.finish())});
  return b;
}

view::ViewSpec view_of(std::uint8_t row_lines) {
  view::ViewSpec v;
  // Gives both columns their settings entries, which the tests then index directly.
  view::rebuild_column_settings(v, 2);
  v.row_lines = row_lines;
  return v;
}

constexpr float kCh = 7.2f;
// About 6.39 characters. Widths are stored in characters, so the margin in points is divided by
// the character width.
const float kMargin = 46.0f / kCh;  // (34 * scale + 12) / ch at scale 1

struct FitCase {
  const char* name;
  std::uint8_t row_lines;
  std::uint32_t max_len;  // the text column's sampled longest value
  float ch;               // expected width before the margin
  bool wraps;
};

class WidthFit : public ::testing::TestWithParam<FitCase> {};

TEST_P(WidthFit, TextColumnsAreSpreadOverLinesByTheRowLinesSetting) {
  const FitCase& c = GetParam();
  buffer::TableBuffer b = table_with("note", "x");
  view::ViewSpec v = view_of(c.row_lines);
  std::vector<WidthSample> samples(2);
  // Deliberately unlike the table, whose longest text is "x": a fit that read the values instead
  // of the sample would record 1.
  samples[1].max_len = c.max_len;
  const std::uint64_t cols[] = {1};
  apply_width_mode(v, WidthInputs{b, samples}, cols, WidthMode::FitToData, kCh, 1.0f, 8.0f, 1.0f);
  ASSERT_TRUE(v.col_widths[1]);
  EXPECT_EQ(v.col_widths[1]->source, view::WidthSource::Fit);
  EXPECT_EQ(v.col_widths[1]->at_stat, c.max_len);
  EXPECT_NEAR(v.col_widths[1]->ch, c.ch + kMargin, 1e-4);
  // Compared with an optional holding true, so an unset entry and an explicit false both count as
  // not wrapping.
  EXPECT_EQ(v.col_wrap[1] == std::optional<bool>(true), c.wraps);
}

// 200 characters over three lines round up to 67, and 23 matches nine lines (22.2 rounded up). In
// the last case the sample is 3 long but the header "note" needs 4, so the header decides.
INSTANTIATE_TEST_SUITE_P(Cases, WidthFit,
                         ::testing::Values(FitCase{"AutoRowsCapAtThreeLines", 0, 200, 67.0f, true},
                                           FitCase{"FitToDataRows", 255, 200, 23.0f, true},
                                           FitCase{"OneLine", 1, 200, 200.0f, false},
                                           FitCase{"ShortTextStaysOnOneLine", 0, 3, 4.0f, false}),
                         [](const auto& p) { return std::string(p.param.name); });

TEST(WidthMode, NumericFitUsesTheValuesWhenThereAreNoSamplesAndNeverWraps) {
  buffer::TableBuffer b = table_with("note", "x");
  view::ViewSpec v = view_of(255);
  const std::uint64_t cols[] = {0, 1};
  apply_width_mode(v, WidthInputs{b, std::nullopt}, cols, WidthMode::FitToData, kCh, 1.0f, 8.0f,
                   1.0f);
  EXPECT_EQ(v.col_widths[0]->at_stat, 7u) << "\"-1234.5\"";
  EXPECT_NEAR(v.col_widths[0]->ch, 7.0f + kMargin, 1e-4);
  // The same row-lines setting, 255, wraps long text in the cases above, so it is the column's
  // type that leaves this entry unset.
  EXPECT_FALSE(v.col_wrap[0].has_value());
  EXPECT_EQ(v.col_widths[1]->at_stat, 1u);
  EXPECT_NEAR(v.col_widths[1]->ch, 4.0f + kMargin, 1e-4) << "the header \"note\" is wider";
}

TEST(WidthMode, MinimumAndAutoAndColumnsWithoutAnEntry) {
  buffer::TableBuffer b = table_with("note", "x");
  view::ViewSpec v = view_of(0);
  // A fit already in place, so the test can tell which parts Minimum replaces (source and width)
  // and which it leaves (the recorded length 12).
  v.col_widths[0] = view::ColumnWidth{view::WidthSource::Fit, 12, 30.0f};
  const std::uint64_t cols[] = {0, 1, 5};
  apply_width_mode(v, WidthInputs{b, std::nullopt}, cols, WidthMode::Minimum, kCh, 1.0f, 8.0f,
                   1.0f);
  EXPECT_EQ(v.col_widths[0]->source, view::WidthSource::Minimum);
  // 27.2 points are about 3.78 characters, in place of the earlier 30.
  EXPECT_NEAR(v.col_widths[0]->ch, 27.2f / kCh, 1e-5);
  EXPECT_EQ(v.col_widths[0]->at_stat, 12u) << "kept";
  EXPECT_EQ(v.col_widths.size(), 2u) << "an index past the list is skipped";
  // Auto is the absence of an override, so both entries are emptied while the list keeps its
  // length.
  apply_width_mode(v, WidthInputs{b, std::nullopt}, cols, WidthMode::Auto, kCh, 1.0f, 8.0f, 1.0f);
  EXPECT_FALSE(v.col_widths[0] || v.col_widths[1]);
}

TEST(RowHeightBlocks, SumsLinesBeforeEachBlockAndRebuildFromAGivenBlock) {
  RowHeightIndex idx;
  rebuild_row_height_blocks(idx, 0);
  // Even with no rows there is a leading 0, the sum before the first block.
  EXPECT_EQ(idx.block_sums, (std::vector<std::uint64_t>{0}));

  idx.lines.assign(2500, 1);
  idx.lines[1024] = 5;
  rebuild_row_height_blocks(idx, 0);
  // Blocks hold 1024 rows. The second has 1023 ones and a 5, so 1024 + 1028 = 2052, and the last
  // 452 rows bring the total to 2504.
  EXPECT_EQ(idx.block_sums, (std::vector<std::uint64_t>{0, 1024, 2052, 2504}));

  idx.lines[2100] = 3;    // block 2 changed
  idx.block_sums[1] = 7;  // a stale entry before the rebuilt block stays as it is
  // Starts from the stored sum at entry 2, 2052, and adds 451 ones and a 3 to reach 2506. Entries
  // up to the given block are taken as they are, so the caller must pass the first block that
  // changed.
  rebuild_row_height_blocks(idx, 2);
  EXPECT_EQ(idx.block_sums, (std::vector<std::uint64_t>{0, 7, 2052, 2506}));

  // Exactly one full block: the sums shrink to two entries, with no extra one for an empty block
  // after it.
  idx.lines.resize(1024);
  rebuild_row_height_blocks(idx, 0);
  EXPECT_EQ(idx.block_sums, (std::vector<std::uint64_t>{0, 1024}));
}

}  // namespace
}  // namespace velmora::grid
