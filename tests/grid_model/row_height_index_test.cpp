#include "grid_model/row_height_index.hpp"

#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "frame/chunk.hpp"
#include "frame/table.hpp"
#include "grid_model/body_cells.hpp"

namespace velmora::grid {
namespace {

std::uint64_t naive_lines_before(const std::vector<std::uint8_t>& lines, std::uint64_t row) {
  std::uint64_t sum = 0;
  for (std::uint64_t i = 0; i < row && i < lines.size(); ++i)
    sum += lines[i];
  return sum;
}

RowHeightIndex exact_index(std::vector<std::uint8_t> lines) {
  RowHeightIndex idx;
  idx.row_count = lines.size();
  idx.lines = std::move(lines);
  rebuild_row_height_blocks(idx, 0);
  idx.built = true;
  idx.default_lines = 0;
  return idx;
}

TEST(RowHeightIndex, EmptyIndexHasZeroTops) {
  RowHeightIndex idx;
  reset_row_heights(idx, 0, 2);
  EXPECT_EQ(row_top_offset(idx, 0, 18.0f, 6.0f), 0.0);
  EXPECT_EQ(row_top_offset(idx, 5, 18.0f, 6.0f), 0.0);  // clamped to the body height
}

TEST(RowHeightIndex, ZeroDefaultLinesMeansOneLine) {
  RowHeightIndex idx;
  reset_row_heights(idx, 3, 0);
  EXPECT_EQ(idx.default_lines, 1);
  EXPECT_EQ(row_top_offset(idx, 3, 18.0f, 6.0f), 3 * 24.0);
}

TEST(RowHeightIndex, TopAtBlockBoundaryComesFromTheBlockSum) {
  std::vector<std::uint8_t> lines(3000, 1);
  for (std::size_t i = 0; i < 1024; ++i)
    lines[i] = static_cast<std::uint8_t>(1 + i % 5);
  RowHeightIndex idx = exact_index(lines);
  ASSERT_EQ(idx.block_sums.size(), 4u);  // ceil(3000 / 1024) + 1
  // Poison the bytes of block 0: the lookup at 1024 must not read them.
  std::fill(idx.lines.begin(), idx.lines.begin() + 1024, std::uint8_t{200});
  EXPECT_EQ(row_top_offset(idx, 1024, 18.0f, 6.0f),
            static_cast<double>(idx.block_sums[1]) * 18.0 + 1024 * 6.0);
  EXPECT_EQ(idx.block_sums[1], naive_lines_before(lines, 1024));
  EXPECT_EQ(idx.block_sums.back(), naive_lines_before(lines, 3000));
}

TEST(RowHeightIndex, WindowExampleCountsMeasuredRowsInsideUniformOnes) {
  RowHeightIndex idx;
  reset_row_heights(idx, 100, 2);
  idx.window = RowHeightWindow{{1, 4, 2}, {0, 1, 5, 7}, 10};
  struct Case {
    std::uint64_t row;
    std::uint64_t lines;
  };
  for (const Case c : {Case{10, 20}, Case{11, 21}, Case{12, 25}, Case{13, 27}, Case{20, 41},
                       Case{0, 0}, Case{100, 201}, Case{500, 201}}) {
    EXPECT_EQ(lines_before_row(idx, c.row), c.lines) << "row " << c.row;
  }
  // Once exact, the window is ignored.
  RowHeightIndex exact = exact_index(std::vector<std::uint8_t>(100, 2));
  exact.window = idx.window;
  EXPECT_EQ(lines_before_row(exact, 20), 40u);
}

// A uniform index stores nothing per row, so following a growing file or a
// new estimate costs nothing per frame; its tops are those of n rows of the
// default, clamped to the row count.
TEST(RowHeightIndex, UniformIndexFollowsRowCountAndDefaultWithoutPerRowData) {
  RowHeightIndex idx;
  struct Case {
    std::uint64_t rows;
    std::uint8_t lines;
    std::uint64_t probe;
    std::uint64_t before;
  };
  for (const Case c : {Case{1500, 2, 1024, 2048}, Case{5000, 2, 4000, 8000},
                       Case{5000, 3, 5000, 15000}, Case{5000, 3, 9000, 15000}, Case{10, 3, 10, 30},
                       Case{10'000'000, 1, 9'999'999, 9'999'999}}) {
    reset_row_heights(idx, c.rows, c.lines);
    EXPECT_EQ(lines_before_row(idx, c.probe), c.before) << c.rows << " rows, row " << c.probe;
    EXPECT_EQ(idx.row_count, c.rows);
    EXPECT_TRUE(idx.lines.empty() && idx.block_sums.empty()) << c.rows << " rows";
  }
}

TEST(RowHeightIndex, ResetTurnsAnExactIndexUniform) {
  RowHeightIndex idx = exact_index({3, 1, 2});
  ASSERT_EQ(lines_before_row(idx, 3), 6u);
  reset_row_heights(idx, 3, 1);  // exact counts are no uniform 1s
  EXPECT_EQ(idx.default_lines, 1);
  EXPECT_EQ(lines_before_row(idx, 3), 3u);
  EXPECT_EQ(lines_before_row(idx, 2), 2u);
}

TEST(RowHeightIndex, FuzzAgainstNaivePrefixSum) {
  std::mt19937_64 rng(42);
  for (int round = 0; round < 40; ++round) {
    const std::uint64_t n = rng() % 5000;
    std::vector<std::uint8_t> lines(n);
    for (auto& l : lines)
      l = static_cast<std::uint8_t>(1 + rng() % 255);
    RowHeightIndex idx = exact_index(lines);
    // Partial rebuilds after edits in a random block.
    for (int edit = 0; edit < 5 && n > 0; ++edit) {
      const std::uint64_t at = rng() % n;
      lines[at] = idx.lines[at] = static_cast<std::uint8_t>(1 + rng() % 255);
      rebuild_row_height_blocks(idx, at / kRowHeightBlock);
    }
    for (int probe = 0; probe < 50; ++probe) {
      const std::uint64_t row = rng() % (n + 3);
      ASSERT_EQ(lines_before_row(idx, row), naive_lines_before(lines, row))
          << "n " << n << " row " << row;
      const double top = row_top_offset(idx, row, 18.5f, 6.0f);
      const std::uint64_t r = std::min(row, n);
      ASSERT_DOUBLE_EQ(top, 18.5 * static_cast<double>(naive_lines_before(lines, r)) + 6.0 * r);
    }
  }
}

TEST(RowTops, FallsBackToDefaultHeightAndSearchesTops) {
  RowTops plain{nullptr, RowGeometry{}, 20.0f};
  EXPECT_EQ(plain.top(7), 140.0);
  EXPECT_EQ(plain.last_row_at_or_above(139.9, 100), 6u);
  EXPECT_EQ(plain.last_row_at_or_above(140.0, 100), 7u);
  EXPECT_EQ(plain.last_row_at_or_above(1e9, 100), 100u);
  EXPECT_EQ(plain.last_row_at_or_above(-5.0, 100), 0u);

  RowHeightIndex unbuilt;
  RowTops via_unbuilt{&unbuilt, RowGeometry{}, 20.0f};
  EXPECT_EQ(via_unbuilt.top(3), 60.0);  // an unbuilt index is never used
}

// A table with one text column "t" of the given values.
buffer::TableBuffer text_table(const std::vector<std::string>& values) {
  frame::ChunkBuilder t(frame::DataType::Utf8);
  for (const std::string& v : values)
    t.push_text(v);
  buffer::TableBuffer b;
  b.names = {"t"};
  b.ranges.own().resize(1);
  b.frame = *frame::Table::make(b.names, {frame::Column::from_chunk(t.finish())});
  return b;
}

TEST(RowHeightUpkeep, MeasuresTheLastVisibleRowsWhileUniform) {
  const buffer::TableBuffer table =
      text_table({"", "abcdefghij", "abcdefghijklmnopqrstu", "abc", std::string(400, 'x')});
  const std::vector<std::uint32_t> order{4, 3, 2, 1, 0};
  const WrapRequest wrap{{WrapColumn{0, 10}}, 3};
  RowHeightIndex idx;
  RowHeightIndex local;
  const WindowSource src{table, order};
  // The last frame's range reached past the rows that remain (stale).
  RowHeightUpkeep in{false, 5, 2, 3, false, &wrap, std::pair<std::uint64_t, std::uint64_t>{1, 9}};
  const RowHeightIndex* used = upkeep_row_heights(idx, in, src, local);
  ASSERT_EQ(used, &idx);
  EXPECT_EQ(idx.default_lines, 2);
  ASSERT_TRUE(idx.window.has_value());
  EXPECT_EQ(idx.window->window_first, 1u);
  // "abc" 1, 21 chars 3, 10 chars 1, "" 1 (the 400-char row 0 is not visible).
  EXPECT_EQ(idx.window->window_lines, (std::vector<std::uint8_t>{1, 3, 1, 1}));
  EXPECT_EQ(idx.window->window_prefix, (std::vector<std::uint64_t>{0, 1, 4, 5, 6}));

  // Without a visible range the window is dropped; grouped views get no index.
  in.visible_rows.reset();
  upkeep_row_heights(idx, in, src, local);
  EXPECT_FALSE(idx.window.has_value());
  in.grouped = true;
  EXPECT_EQ(upkeep_row_heights(idx, in, src, local), nullptr);
}

TEST(RowHeightUpkeep, ExactCountsStayUntilTheRowCountChanges) {
  const buffer::TableBuffer table = text_table({"a", "b", "c"});
  const std::vector<std::uint32_t> order{0, 1, 2};
  const WrapRequest wrap{{WrapColumn{0, 10}}, 3};
  RowHeightIndex idx = exact_index({5, 2, 4});
  RowHeightIndex local;
  const WindowSource src{table, order};
  RowHeightUpkeep in{false, 3, 1, 3, false, &wrap, std::nullopt};
  EXPECT_EQ(upkeep_row_heights(idx, in, src, local), &idx);
  EXPECT_EQ(idx.default_lines, 0);

  // Uniform height: every row as tall as the tallest, capped at the maximum.
  in.uniform_height = true;
  EXPECT_EQ(upkeep_row_heights(idx, in, src, local), &local);
  EXPECT_EQ(cell_line_count(&local, 1, 1), 3u);
  EXPECT_EQ(lines_before_row(local, 3), 9u);
  EXPECT_EQ(idx.lines, (std::vector<std::uint8_t>{5, 2, 4}));
  // Below the cap the tallest row sets the height; it is known from the
  // last change of the counts, not looked for again in each frame.
  RowHeightIndex low = exact_index({1, 2, 1});
  EXPECT_EQ(low.tallest, 2);
  EXPECT_EQ(upkeep_row_heights(low, in, src, local), &local);
  EXPECT_EQ(lines_before_row(local, 3), 6u);

  // Rows appended while loading make the index uniform again.
  in.uniform_height = false;
  in.row_count = 4;
  upkeep_row_heights(idx, in, src, local);
  EXPECT_EQ(idx.default_lines, 1);
  EXPECT_EQ(idx.row_count, 4u);

  // Wrapping switched off also drops the exact counts.
  RowHeightIndex exact = exact_index({5, 2, 4});
  in.row_count = 3;
  in.wrap = nullptr;
  upkeep_row_heights(exact, in, src, local);
  EXPECT_EQ(exact.default_lines, 1);
}

}  // namespace
}  // namespace velmora::grid
