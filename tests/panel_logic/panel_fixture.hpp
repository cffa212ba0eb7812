#pragma once
// A small in-memory tab for the panel logic tests, and the fake text measurer
// (width = characters × size × 0.6) that makes fitting arithmetic exact.

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/tab_document.hpp"
#include "frame/chunk.hpp"
#include "frame/column.hpp"
#include "frame/table.hpp"
#include "style/measurer.hpp"

namespace velmora::ui::testing {

inline std::size_t utf8_chars(std::string_view s) {
  std::size_t n = 0;
  for (unsigned char c : s)
    n += (c & 0xC0) != 0x80 ? 1 : 0;
  return n;
}

inline Measurer fake_measurer() {
  return [](TextFamily, float size, std::string_view text) {
    return static_cast<float>(utf8_chars(text)) * size * 0.6f;
  };
}

struct ColSpec {
  std::string name;
  bool numeric = true;
};

// A loaded tab of these columns, every row displayed in data order.
inline engine::TabDocument tab_of_columns(std::vector<std::string> names,
                                          std::vector<frame::Column> columns, std::size_t rows) {
  engine::TabDocument tab;
  tab.tab_id = 7;
  tab.buffer.names = names;
  tab.buffer.ranges.own().resize(names.size());
  tab.buffer.frame = *frame::Table::make(names, std::move(columns));
  auto order = std::make_shared<compute::RowList>();
  for (std::size_t r = 0; r < rows; ++r)
    order->push_back(static_cast<std::uint32_t>(r));
  tab.display_rows = std::move(order);
  tab.load_status = engine::load_status::Done{};
  return tab;
}

// Numeric columns hold 1.5, 2.5, ...; text columns "a0", "a1", ...; every
// row displayed in data order, load done.
inline engine::TabDocument make_tab(const std::vector<ColSpec>& cols, std::size_t rows = 4) {
  std::vector<std::string> names;
  std::vector<frame::Column> columns;
  for (const auto& c : cols) {
    names.push_back(c.name);
    frame::ChunkBuilder b(c.numeric ? frame::DataType::Float64 : frame::DataType::Utf8);
    for (std::size_t r = 0; r < rows; ++r) {
      if (c.numeric)
        b.push_f64(static_cast<double>(r) + 1.5);
      else
        b.push_text("a" + std::to_string(r));
    }
    columns.push_back(frame::Column::from_chunk(b.finish()));
  }
  return tab_of_columns(std::move(names), std::move(columns), rows);
}

inline void select_cols(engine::TabDocument& tab, std::uint64_t c1, std::uint64_t c2) {
  tab.grid.selection = grid::CellRect{0, c1, 1, c2};
}

}  // namespace velmora::ui::testing
