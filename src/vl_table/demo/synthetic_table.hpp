#pragma once
// A synthetic table on the widget, for tests, the end-to-end fixture and the
// benchmark: any number of rows whose heights vary from row to row (one to
// three text lines), a pinned row-number gutter, two header rows (groups of
// four columns over the column names) and generated cell text.

#include <cstdint>
#include <vector>

#include "vl_table/delegate.hpp"
#include "vl_table/model.hpp"

namespace vl_table::demo {

// Row geometry with running sums per block of 1024 rows and, inside a block,
// per group of 64 rows: row_top costs two lookups and at most 63 additions.
class SyntheticRows {
 public:
  static constexpr std::uint64_t kBlock = 1024;
  static constexpr std::uint64_t kGroup = 64;
  static constexpr double kLine = 18.0;
  static constexpr double kPad = 6.0;

  explicit SyntheticRows(std::uint64_t rows);

  std::uint64_t size() const { return rows_; }
  static int lines(std::uint64_t r) {
    return 1 + static_cast<int>(((r * 0x9E3779B97F4A7C15ULL) >> 40) % 3);
  }
  static double height(std::uint64_t r) { return kPad + kLine * lines(r); }
  // Top of row r; rows past the end give the body's height.
  double row_top(std::uint64_t r) const;

 private:
  std::uint64_t rows_;
  std::vector<double> block_tops_;          // one per block, plus the body's height
  std::vector<std::uint16_t> group_lines_;  // lines from the block's start to each group's
};

class SyntheticTable final : public TableDelegate {
 public:
  // `text_period` 0 labels cells from the row number; otherwise from
  // period + row % period, so tables of any size draw the same amount of
  // text (for comparing frame costs across row counts).
  SyntheticTable(const SyntheticRows& rows, std::size_t data_columns,
                 std::uint64_t text_period = 0);

  // A fresh configuration for one show: the gutter (pinned) and the data
  // columns, the two header rows, the row count.
  TableConfig config() const;

  void prepare(const PrepareInfo& info) override { last_prepare = info; }
  void header_cell(Region& cell, const HeaderCellInfo& info) override;
  void row_hook(Region& row, std::uint64_t row_nr) override;
  void body_cell(Region& cell, const CellInfo& info) override;
  double row_top(ImGuiContext*, Id, std::uint64_t row_nr) override { return rows_.row_top(row_nr); }
  float default_row_height() const override {
    return static_cast<float>(SyntheticRows::kPad + SyntheticRows::kLine);
  }

  PrepareInfo last_prepare;

 private:
  const SyntheticRows& rows_;
  std::size_t data_columns_;
  std::uint64_t text_period_;
  float gutter_width_;

  std::uint64_t label(std::uint64_t row) const {
    return text_period_ ? text_period_ + row % text_period_ : row;
  }
};

}  // namespace vl_table::demo
