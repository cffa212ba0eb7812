#pragma once
// Column classification over a whole tab buffer.

#include <cstdint>
#include <vector>

#include "buffer/table_buffer.hpp"
#include "numparse/classify.hpp"

namespace velmora::buffer {

// numparse::classify_text_columns of the buffer's table; empty without data.
std::vector<numparse::ColumnClass> classify_text_columns(const TableBuffer& buffer,
                                                         std::uint8_t delimiter);

}  // namespace velmora::buffer
