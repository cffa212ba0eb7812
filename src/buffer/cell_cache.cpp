#include "buffer/cell_cache.hpp"

#include <string_view>
#include <variant>

namespace velmora::buffer {

namespace {

// Whether the cell was read from this chunk. Comparing owners never touches
// the chunk; a kept owner cannot be reused by another chunk while the weak
// reference keeps its control block.
bool same_chunk(const ReadCell& c, const frame::ChunkPtr& p) {
  return c.chunk_address == p.get() && !c.chunk.owner_before(p) && !p.owner_before(c.chunk);
}

// The cell's chunk and offset; row < col.size().
const frame::ChunkPtr& chunk_of(const frame::Column& col, std::size_t row,
                                frame::Column::Location& at) {
  at = col.locate(row);
  return col.chunks()[at.chunk];
}

// Reads the cell, a text cut to its first `limit` bytes.
void read_into(ReadCell& c, const frame::ChunkPtr& chunk, std::size_t offset, std::size_t limit) {
  c.chunk = chunk;
  c.chunk_address = chunk.get();
  c.offset = offset;
  c.text_bound = kWholeText;
  frame::Value v = frame::chunk_value(*chunk, offset);
  if (auto* text = std::get_if<std::string_view>(&v); text && text->size() > limit) {
    // Cut back to the start of a character.
    std::size_t n = limit;
    while (n > 0 && (static_cast<unsigned char>((*text)[n]) & 0xC0) == 0x80)
      --n;
    *text = text->substr(0, n);
    c.text_bound = limit;
  }
  c.content = cell_content(v);
}

}  // namespace

std::vector<LocatedCell> locate_cells(std::span<const frame::Column> columns,
                                      std::span<const CellAddress> cells) {
  std::vector<LocatedCell> out;
  out.reserve(cells.size());
  for (const CellAddress& a : cells) {
    if (a.column >= columns.size() || a.row >= columns[a.column].size()) continue;
    frame::Column::Location at{};
    const frame::ChunkPtr& chunk = chunk_of(columns[a.column], a.row, at);
    out.push_back({a, chunk, at.offset});
  }
  return out;
}

std::vector<ReadCell> read_cells(std::span<const LocatedCell> cells,
                                 const std::atomic<bool>* cancel) {
  std::vector<ReadCell> out;
  out.reserve(cells.size());
  for (const LocatedCell& l : cells) {
    if (cancel && cancel->load(std::memory_order_relaxed)) break;
    ReadCell& c = out.emplace_back();
    c.at = l.at;
    read_into(c, l.chunk, l.offset, kCachedTextLimit);
  }
  return out;
}

const CellContent& CellCache::get(const TableBuffer& buffer, std::size_t row, std::size_t column,
                                  std::size_t text_bytes) {
  if (!buffer.frame || column >= buffer.frame->width()) return empty_;
  const frame::Column& col = buffer.frame->column(column);
  if (row >= col.size()) return empty_;
  frame::Column::Location at{};
  const frame::ChunkPtr& chunk = chunk_of(col, row, at);
  Entry& e = entries_[CellAddress{row, column}];
  e.last_used = frame_;
  e.ahead = false;
  if (!same_chunk(e.cell, chunk) || e.cell.offset != at.offset || e.cell.text_bound < text_bytes) {
    e.cell.at = CellAddress{row, column};
    read_into(e.cell, chunk, at.offset, text_bytes);
    ++reads_;
  }
  return e.cell.content;
}

void CellCache::begin_frame() {
  ++frame_;
  std::erase_if(entries_, [this](const auto& kv) {
    return !kv.second.ahead && kv.second.last_used + 1 < frame_;
  });
}

void CellCache::keep_ahead(std::vector<ReadCell> cells) {
  std::erase_if(entries_, [](const auto& kv) { return kv.second.ahead; });
  for (ReadCell& c : cells) {
    const CellAddress at = c.at;
    auto [it, inserted] = entries_.try_emplace(at);
    if (!inserted) continue;  // shown lately: its own entry stays
    it->second.cell = std::move(c);
    it->second.last_used = frame_;
    it->second.ahead = true;
  }
}

}  // namespace velmora::buffer
