/*
 * Generates a table of any size from row and column numbers, without storing cell text.
 * SyntheticRows sums row heights up front so that the top of a row can be found without walking
 * all rows before it, while SyntheticTable describes the columns and headers and paints cells on
 * request. Column 0 is the gutter throughout, so data columns count from 1. The table keeps a
 * reference to the rows, which must outlive it.
 */
#include "synthetic_table.hpp"

#include <algorithm>
#include <array>
#include <iterator>
#include <string_view>

#include <fmt/format.h>

namespace vl_table::demo {

namespace {

constexpr ImU32 kRowEven = IM_COL32(30, 32, 36, 255);
constexpr ImU32 kRowOdd = IM_COL32(38, 41, 46, 255);
constexpr ImU32 kGutterBg = IM_COL32(24, 26, 30, 255);
constexpr ImU32 kHeaderBg = IM_COL32(48, 54, 64, 255);
constexpr ImU32 kGroupBg = IM_COL32(40, 60, 72, 255);
constexpr ImU32 kText = IM_COL32(222, 226, 232, 255);
constexpr ImU32 kDimText = IM_COL32(150, 156, 166, 255);
constexpr ImU32 kRule = IM_COL32(70, 76, 88, 255);
constexpr float kCellPad = 6.0f;

constexpr std::array<std::string_view, 8> kWords = {"alpha", "bravo",   "charlie", "delta",
                                                    "echo",  "foxtrot", "golf",    "hotel"};

// One line of text at (x, y) inside the cell; the cell measures it plus the
// padding on its right.
void line(Region& cell, float x, float y, std::string_view text, ImU32 color) {
  cell.set_cursor(ImVec2(x, y));
  ImRect r = cell.label(text, color);
  cell.mark_used(ImRect(r.Min, ImVec2(r.Max.x + kCellPad, r.Max.y)));
}

}  // namespace

SyntheticRows::SyntheticRows(std::uint64_t rows) : rows_(rows) {
  // Both counts round up: 2500 rows give 3 blocks and 40 groups. With no rows, block_tops_ still
  // gets one entry, 0, which row_top returns as the body's height.
  const std::uint64_t blocks = (rows + kBlock - 1) / kBlock;
  block_tops_.resize(blocks + 1);
  group_lines_.resize((rows + kGroup - 1) / kGroup);
  double top = 0.0;
  for (std::uint64_t b = 0; b < blocks; ++b) {
    block_tops_[b] = top;
    const std::uint64_t end = std::min(rows, (b + 1) * kBlock);
    std::uint64_t line_count = 0;
    for (std::uint64_t r = b * kBlock; r < end; ++r) {
      // Stored before row r's own lines are added, so it counts only the rows above the group
      // within this block. At most 3 lines for each of 1024 rows keeps it within 16 bits. Blocks
      // must stay a multiple of the group size, or a group would straddle two blocks.
      if (r % kGroup == 0) group_lines_[r / kGroup] = static_cast<std::uint16_t>(line_count);
      line_count += static_cast<std::uint64_t>(lines(r));
    }
    top += kPad * static_cast<double>(end - b * kBlock) + kLine * static_cast<double>(line_count);
  }
  block_tops_[blocks] = top;
}

double SyntheticRows::row_top(std::uint64_t r) const {
  if (r >= rows_) return block_tops_.back();
  const std::uint64_t b = r / kBlock;
  std::uint64_t line_count = group_lines_[r / kGroup];
  // For r = 1100 the block starts at 1024 and the group at 1088: the stored count covers rows 1024
  // to 1087, this loop adds 1088 to 1099, and the padding is 76 times kPad.
  for (std::uint64_t k = r / kGroup * kGroup; k < r; ++k)
    line_count += static_cast<std::uint64_t>(lines(k));
  return block_tops_[b] + kPad * static_cast<double>(r - b * kBlock) +
         kLine * static_cast<double>(line_count);
}

SyntheticTable::SyntheticTable(const SyntheticRows& rows, std::size_t data_columns,
                               std::uint64_t text_period)
    : rows_(rows), data_columns_(data_columns), text_period_(text_period) {
  int digits = 1;
  // Sizes the gutter for the largest number it can show. Labels run up to 2 * period - 1 and are
  // drawn plus one, so a period of 500 needs the 4 digits of 1000, giving a width of 48.
  for (std::uint64_t v = text_period ? 2 * text_period : rows.size(); v >= 10; v /= 10)
    ++digits;
  gutter_width_ = std::max(36.0f, 8.0f * static_cast<float>(digits) + 16.0f);
}

TableConfig SyntheticTable::config() const {
  TableConfig c;
  c.num_rows = rows_.size();
  c.num_sticky_cols = 1;
  c.id_salt = 0x73796e74;  // "synt"
  TableColumn gutter;
  // Equal bounds leave no slack, so fitting never changes the gutter.
  gutter.width = gutter.width_min = gutter.width_max = gutter_width_;
  gutter.resizable = false;
  c.columns.push_back(gutter);
  for (std::size_t k = 0; k < data_columns_; ++k) {
    TableColumn col;
    // Varies the starting widths between 70 and 159 in a repeatable way: 70, 107, 144, 91 and so
    // on.
    col.width = 70.0f + static_cast<float>((k * 37) % 90);
    col.width_min = 40.0f;
    col.width_max = 600.0f;
    c.columns.push_back(col);
  }
  HeaderRow groups{24.0f, {}};
  groups.groups.push_back({0, 1});
  // Ranges exclude their end, and the last may be short: 6 data columns give {1, 5} and {5, 7}.
  for (std::size_t k = 1; k <= data_columns_; k += 4)
    groups.groups.push_back({k, std::min<std::uint64_t>(k + 4, data_columns_ + 1)});
  c.headers.push_back(std::move(groups));
  c.headers.push_back(HeaderRow{26.0f, {}});
  return c;
}

void SyntheticTable::header_cell(Region& cell, const HeaderCellInfo& info) {
  // A sizing pass must go on even when the cell is clipped away, because line() is what reports
  // the text's extent.
  if (cell.clip_empty() && !cell.sizing_pass()) return;
  const ImRect& r = cell.max_rect();
  ImDrawList* dl = cell.painter();
  const bool group_row = info.row_nr == 0;
  dl->AddRectFilled(cell.clip_rect().Min, cell.clip_rect().Max, group_row ? kGroupBg : kHeaderBg);
  dl->AddLine(ImVec2(cell.clip_rect().Min.x, r.Max.y - 0.5f),
              ImVec2(cell.clip_rect().Max.x, r.Max.y - 0.5f), kRule);
  char buf[48];
  std::string_view text;
  if (info.col_range.start == 0) {
    text = group_row ? "" : "#";
  } else if (group_row) {
    // The returned size is the untruncated length, so the buffer must hold the longest possible
    // text; a 64-bit number after "Group " needs 26 characters.
    auto n = fmt::format_to_n(buf, sizeof buf, "Group {}", (info.col_range.start - 1) / 4 + 1);
    text = std::string_view(buf, n.size);
  } else {
    auto n = fmt::format_to_n(buf, sizeof buf, "column {}", info.col_range.start);
    text = std::string_view(buf, n.size);
  }
  line(cell, r.Min.x + kCellPad, r.Min.y + 4.0f, text, kText);
}

void SyntheticTable::row_hook(Region& row, std::uint64_t row_nr) {
  // The row's clip is the whole visible body: stripe the row's own part.
  const ImRect r = intersect(row.max_rect(), row.clip_rect());
  if (!(r.Max.x > r.Min.x && r.Max.y > r.Min.y)) return;
  // Striping follows the real row number, not the label, so colours still alternate where repeated
  // labels wrap around.
  row.painter()->AddRectFilled(r.Min, r.Max, row_nr % 2 ? kRowOdd : kRowEven);
}

void SyntheticTable::body_cell(Region& cell, const CellInfo& info) {
  if (cell.clip_empty() && !cell.sizing_pass()) return;
  const ImRect& r = cell.max_rect();
  const std::uint64_t row = label(info.row_nr);
  char buf[64];
  if (info.col_nr == 0) {
    cell.painter()->AddRectFilled(cell.clip_rect().Min, cell.clip_rect().Max, kGutterBg);
    auto n = fmt::format_to_n(buf, sizeof buf, "{}", row + 1);
    std::string_view text(buf, n.size);
    float w = ImGui::CalcTextSize(text.data(), text.data() + text.size()).x;
    // Right-aligns the number; if it is wider than the cell, it starts at the left edge instead.
    line(cell, std::max(r.Min.x, r.Max.x - kCellPad - w), r.Min.y + 3.0f, text, kDimText);
    return;
  }
  // The line count comes from the real row number, as in row_top, and not from the label.
  // Otherwise the text would not match the row's height when a text period is set.
  const int lines = SyntheticRows::lines(info.row_nr);
  for (int k = 0; k < lines; ++k) {
    std::size_t n = 0;
    const std::uint64_t c = info.col_nr;
    // Only the first line depends on the column, cycling through four kinds of text; further lines
    // just state their position. Row 10 shows 71 in column 1 and "echo foxtrot" in column 2.
    if (k > 0) {
      n = fmt::format_to_n(buf, sizeof buf, "line {} of {}", k + 1, lines).size;
    } else if (c % 4 == 1) {
      n = fmt::format_to_n(buf, sizeof buf, "{}", row * 7 + c).size;
    } else if (c % 4 == 2) {
      n = fmt::format_to_n(buf, sizeof buf, "{} {}", kWords[(row + c) % kWords.size()],
                           kWords[(row / 3 + c) % kWords.size()])
              .size;
    } else if (c % 4 == 3) {
      // The day stops at 28, so it exists in every month.
      n = fmt::format_to_n(buf, sizeof buf, "20{:02}-{:02}-{:02}", row % 30, row % 12 + 1,
                           row % 28 + 1)
              .size;
    } else {
      n = fmt::format_to_n(buf, sizeof buf, "r{}c{}", row, c).size;
    }
    // Lines step by the same kLine that the row height uses, and the offset of 3 is half of kPad:
    // a three-line row is 60 high, with its lines at 3, 21 and 39.
    line(cell, r.Min.x + kCellPad, r.Min.y + 3.0f + static_cast<float>(k * SyntheticRows::kLine),
         std::string_view(buf, n), k == 0 ? kText : kDimText);
  }
}

}  // namespace vl_table::demo
