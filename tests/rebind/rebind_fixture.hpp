#pragma once
// Small tab documents for the rebind tests: named Int64 columns of n rows,
// the display order set to every row, the default view, no load worker.

#include <cstdint>
#include <memory>
#include <numeric>
#include <string>
#include <vector>

#include "engine/tab_document.hpp"
#include "frame/chunk.hpp"
#include "frame/table.hpp"
#include "view/column_settings.hpp"

namespace velmora::rebind::testing {

inline engine::TabDocument table_tab(std::vector<std::string> names, std::size_t rows,
                                     std::uint64_t id = 1) {
  engine::TabDocument tab;
  tab.tab_id = id;
  tab.path = "/data/t.csv";
  tab.load_status = engine::load_status::Done{};
  std::vector<frame::Column> cols;
  for (std::size_t c = 0; c < names.size(); ++c) {
    frame::ChunkBuilder b(frame::DataType::Int64);
    for (std::size_t r = 0; r < rows; ++r)
      b.push_i64(static_cast<std::int64_t>(r));
    cols.push_back(frame::Column::from_chunk(b.finish()));
  }
  if (rows > 0) tab.buffer.frame = *frame::Table::make(names, std::move(cols));
  tab.buffer.names = std::move(names);
  tab.buffer.ranges.own().resize(tab.buffer.names.size());
  view::reset_column_settings(tab.view, tab.buffer.names.size());
  auto order = std::make_shared<compute::RowList>(rows);
  std::iota(order->begin(), order->end(), 0u);
  tab.display_rows = std::move(order);
  return tab;
}

}  // namespace velmora::rebind::testing
