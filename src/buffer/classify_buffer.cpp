/*
 * Hands a tab buffer's table to the numparse classifier, with an empty result while the buffer has
 * no frame.
 */
#include "buffer/classify_buffer.hpp"

namespace velmora::buffer {

std::vector<numparse::ColumnClass> classify_text_columns(const TableBuffer& buffer,
                                                         std::uint8_t delimiter) {
  if (!buffer.frame) return {};
  return numparse::classify_text_columns(*buffer.frame, delimiter);
}

}  // namespace velmora::buffer
