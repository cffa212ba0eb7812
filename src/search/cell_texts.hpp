#pragma once
// The texts of the cells of a few columns that a copy hands on and a search
// matches, read the way buffer::cell_exact_text reads them ("" for null and
// out of range, texts unchanged, floats in the shortest form that reads back
// as the same value) without a string per text cell. One per thread: it
// remembers the chunk of the last row read in each column.

#include <cstddef>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "buffer/table_buffer.hpp"
#include "frame/column.hpp"

namespace velmora::search {

class CellTexts {
 public:
  // `columns` are data column indices; the buffer must outlive this.
  CellTexts(const buffer::TableBuffer& buffer, std::span<const std::size_t> columns);

  std::size_t size() const { return cols_.size(); }
  // The text of data row `row` in the i-th column. Valid until the next call.
  std::string_view text(std::size_t i, std::size_t row);

 private:
  struct Col {
    const frame::Column* column = nullptr;  // null: the column does not exist
    std::size_t chunk = 0;
    std::size_t lo = 0;  // rows [lo, hi) are in `chunk`
    std::size_t hi = 0;
  };
  std::vector<Col> cols_;
  std::string scratch_;
};

}  // namespace velmora::search
