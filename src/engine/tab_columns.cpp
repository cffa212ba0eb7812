#include "engine/tab_columns.hpp"

#include <algorithm>
#include <string>

#include "frame/cast.hpp"

namespace velmora::engine {

bool revert_column_to_text(buffer::TableBuffer& buffer, std::string_view name,
                           std::optional<std::size_t> index) {
  if (!buffer.frame) return false;
  frame::Table& table = *buffer.frame;
  std::size_t at = 0;
  if (index) {
    at = *index;
  } else {
    const std::ptrdiff_t found = table.find(name);
    if (found < 0) return false;
    at = static_cast<std::size_t>(found);
  }
  if (at >= table.width()) return false;
  const frame::Column& col = table.column(at);
  if (col.type() == frame::DataType::Utf8) return false;
  if (!table.replace_column(at, frame::cast_to_string(col))) return false;
  if (at < buffer.ranges.size()) buffer.ranges[at].reset();
  return true;
}

std::size_t add_extra_columns(buffer::TableBuffer& buffer, const RaggedRows& ragged) {
  if (!buffer.frame) return 0;
  frame::Table& table = *buffer.frame;
  std::size_t added = 0;
  for (const std::string& name : ragged.names) {
    if (std::find(buffer.names.begin(), buffer.names.end(), name) != buffer.names.end()) continue;
    frame::Column nulls = frame::Column::nulls(frame::DataType::Utf8, table.height());
    if (!table.add_column(name, std::move(nulls))) continue;
    buffer.names.push_back(name);
    buffer.ranges.emplace_back();
    ++added;
  }
  return added;
}

}  // namespace velmora::engine
