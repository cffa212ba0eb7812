#pragma once
// A small loaded tab for the toolbar tests: columns id (Int64), name (text),
// price (Float64), amb (text whose format is ambiguous), qty (Int64), four
// rows, every row displayed, a file path, default view settings.

#include <memory>
#include <numeric>
#include <string>
#include <vector>

#include "engine/tab_document.hpp"
#include "frame/chunk.hpp"
#include "view/column_settings.hpp"

namespace velmora::ui::testing {

inline frame::Column int_column(std::vector<std::int64_t> v) {
  frame::ChunkBuilder b(frame::DataType::Int64);
  for (auto x : v)
    b.push_i64(x);
  return frame::Column::from_chunk(b.finish());
}

inline frame::Column text_column(std::vector<std::string> v) {
  frame::ChunkBuilder b(frame::DataType::Utf8);
  for (const auto& x : v)
    b.push_text(x);
  return frame::Column::from_chunk(b.finish());
}

inline frame::Column float_column(std::vector<double> v) {
  frame::ChunkBuilder b(frame::DataType::Float64);
  for (auto x : v)
    b.push_f64(x);
  return frame::Column::from_chunk(b.finish());
}

inline engine::TabDocument sample_tab() {
  engine::TabDocument tab;
  tab.tab_id = 7;
  tab.path = "/tmp/sample.csv";
  tab.buffer.names = {"id", "name", "price", "amb", "qty"};
  tab.buffer.ranges.own().resize(5);
  tab.buffer.frame = *frame::Table::make(
      tab.buffer.names, {int_column({1, 2, 3, 4}), text_column({"a", "b", "c", "d"}),
                         float_column({1.5, 2.5, 3.5, 4.5}),
                         text_column({"1,234", "2,5", "3", "4,75"}), int_column({10, 20, 30, 40})});
  tab.ambiguous_columns = {3};
  view::rebuild_column_settings(tab.view, 5);
  auto rows = std::make_shared<compute::RowList>(4);
  std::iota(rows->begin(), rows->end(), 0u);
  tab.display_rows = std::move(rows);
  return tab;
}

inline grid::CellRect rect(std::uint64_t r1, std::uint64_t c1, std::uint64_t r2, std::uint64_t c2) {
  return grid::CellRect{r1, c1, r2, c2};
}

}  // namespace velmora::ui::testing
