/*
 * Changes columns of a loaded table while keeping its names and ranges in step with it. A revert
 * runs in two steps, column_to_revert to pick the position and put_reverted_column to store the
 * text, with the cast in between; added columns go in filled with nulls.
 */
#include "engine/tab_columns.hpp"

#include <algorithm>
#include <string>

#include "frame/cast.hpp"

namespace velmora::engine {

std::optional<std::size_t> column_to_revert(const buffer::TableBuffer& buffer,
                                            std::string_view name,
                                            std::optional<std::size_t> index) {
  if (!buffer.frame) return std::nullopt;
  const frame::Table& table = *buffer.frame;
  std::size_t at = 0;
  if (index) {
    at = *index;
  } else {
    const std::ptrdiff_t found = table.find(name);
    if (found < 0) return std::nullopt;
    at = static_cast<std::size_t>(found);
  }
  // Also bounds an index passed by the caller, which is not compared with name.
  if (at >= table.width() || table.column(at).type() == frame::DataType::Utf8) return std::nullopt;
  return at;
}

bool put_reverted_column(buffer::TableBuffer& buffer, std::size_t at, frame::Column text) {
  if (!buffer.frame || !buffer.frame->replace_column(at, std::move(text))) return false;
  // Reached only after the replacement succeeded, so a refused one keeps its range.
  if (at < buffer.ranges.size()) buffer.ranges.own()[at].reset();
  return true;
}

bool revert_column_to_text(buffer::TableBuffer& buffer, std::string_view name,
                           std::optional<std::size_t> index) {
  const std::optional<std::size_t> at = column_to_revert(buffer, name, index);
  if (!at) return false;
  return put_reverted_column(buffer, *at, frame::cast_to_string(buffer.frame->column(*at)));
}

std::size_t add_extra_columns(buffer::TableBuffer& buffer, const RaggedRows& ragged) {
  if (!buffer.frame) return 0;
  frame::Table& table = *buffer.frame;
  std::size_t added = 0;
  for (const std::string& name : ragged.names) {
    // buffer.names grows as columns are added, so this also skips a name repeated in the list.
    if (std::find(buffer.names.begin(), buffer.names.end(), name) != buffer.names.end()) continue;
    frame::Column nulls = frame::Column::nulls(frame::DataType::Utf8, table.height());
    if (!table.add_column(name, std::move(nulls))) continue;
    // A refused column skips both pushes; otherwise names and ranges grow together by one entry.
    buffer.names.own().push_back(name);
    buffer.ranges.own().emplace_back();
    ++added;
  }
  return added;
}

}  // namespace velmora::engine
