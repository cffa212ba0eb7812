/*
 * Reads cells as text, caching each column's current chunk so that neighbouring rows need no new
 * lookup. Text cells are returned straight from the chunk, while numbers and booleans are
 * formatted into one scratch string shared by all columns.
 */
#include "search/cell_texts.hpp"

#include "frame/value.hpp"

namespace velmora::search {

CellTexts::CellTexts(const buffer::TableBuffer& buffer, std::span<const std::size_t> columns) {
  cols_.resize(columns.size());
  if (!buffer.frame) return;
  const frame::Table& t = *buffer.frame;
  for (std::size_t i = 0; i < columns.size(); ++i) {
    // An index beyond the table keeps its slot with a null column, so `i` still matches the
    // caller's list.
    if (columns[i] < t.width()) cols_[i].column = &t.column(columns[i]);
  }
}

std::string_view CellTexts::text(std::size_t i, std::size_t row) {
  Col& c = cols_[i];
  if (!c.column || row >= c.column->size()) return {};
  // Initially lo and hi are both 0, which forces a lookup.
  if (row < c.lo || row >= c.hi) {
    frame::Column::Location at = c.column->locate(row);
    c.chunk = at.chunk;
    c.lo = c.column->chunk_start(at.chunk);
    c.hi = c.column->chunk_start(at.chunk + 1);
  }
  const frame::Chunk& ch = *c.column->chunks()[c.chunk];
  std::size_t k = row - c.lo;
  if (!ch.is_valid(k)) return {};
  switch (ch.type) {
    case frame::DataType::Utf8:
      return ch.text(k);
    case frame::DataType::Int64:
      scratch_ = frame::display_text(frame::Value(ch.int_at(k)));
      return scratch_;
    case frame::DataType::Float64:
      scratch_ = frame::exact_float(ch.floats[k]);
      return scratch_;
    case frame::DataType::Bool:
      scratch_ = frame::display_text(frame::Value(ch.bools[k] != 0));
      return scratch_;
    case frame::DataType::Null:
      break;
  }
  return {};
}

}  // namespace velmora::search
