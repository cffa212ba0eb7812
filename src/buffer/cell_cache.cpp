#include "buffer/cell_cache.hpp"

namespace velmora::buffer {

namespace {

// Whether `w` and `p` share one owner and point at one chunk. Comparing
// owners never touches the chunk; a kept owner cannot be reused by another
// chunk while the weak reference keeps its control block.
bool same_chunk(const std::weak_ptr<const frame::Chunk>& w, const frame::Chunk* address,
                const frame::ChunkPtr& p) {
  return address == p.get() && !w.owner_before(p) && !p.owner_before(w);
}

}  // namespace

const CellContent& CellCache::get(const TableBuffer& buffer, std::size_t row, std::size_t column) {
  if (!buffer.frame || column >= buffer.frame->width()) return empty_;
  const frame::Column& col = buffer.frame->column(column);
  if (row >= col.size()) return empty_;
  const frame::Column::Location at = col.locate(row);
  const frame::ChunkPtr& chunk = col.chunks()[at.chunk];
  Entry& e = entries_[Key{row, column}];
  e.last_used = frame_;
  if (!same_chunk(e.chunk, e.chunk_address, chunk) || e.offset != at.offset) {
    e.chunk = chunk;
    e.chunk_address = chunk.get();
    e.offset = at.offset;
    e.content = cell_content(col.value(row));
    ++reads_;
  }
  return e.content;
}

void CellCache::begin_frame() {
  ++frame_;
  std::erase_if(entries_, [this](const auto& kv) { return kv.second.last_used + 1 < frame_; });
}

}  // namespace velmora::buffer
