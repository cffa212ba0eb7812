#pragma once
// The cells the grid showed lately, with the text and number it needs for
// each, kept from one frame to the next, and the cells just outside the
// view, read ahead on a worker. A frame that shows cells it showed before,
// or cells read ahead, reads no column data: the columns of a large table
// are spread over a gigabyte in huge pages, and on these machines touching
// a page again after the thread slept can cost microseconds per page, so a
// sorted view read its visible cells from scattered pages every frame.
//
// An entry belongs to the immutable chunk the cell was read from (held
// weakly) and its offset in it: any change to a column gives new chunks, so
// a replaced or converted column can never show a kept value. The cache is
// main thread only; read_cells runs anywhere on its own column snapshot.

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <unordered_map>
#include <vector>

#include "buffer/table_buffer.hpp"

namespace velmora::buffer {

// A kept text is the start of the cell's text, cut back to a character
// boundary: by default this many leading bytes, which hold a cell's line or
// three at any usual column width (what is read ahead); a painter that shows
// more asks for more. A cell of 100 KB or 50 MB thus costs what a short one
// does, and is never copied whole into a frame; the table keeps the whole
// text (a copy hands it on).
inline constexpr std::size_t kCachedTextLimit = 4 * 1024;
inline constexpr std::size_t kWholeText = static_cast<std::size_t>(-1);

// A cell by data indices (row in the table, column in names order).
struct CellAddress {
  std::size_t row = 0;
  std::size_t column = 0;
  bool operator==(const CellAddress&) const = default;
};

// A cell's content with the chunk and offset it was read from.
struct ReadCell {
  CellAddress at;
  std::weak_ptr<const frame::Chunk> chunk;
  const frame::Chunk* chunk_address = nullptr;
  std::size_t offset = 0;
  CellContent content;
  // The kept text equals the cell's text up to this many bytes (cut to a
  // character): kWholeText when it is the whole text.
  std::size_t text_bound = kWholeText;
};

// A cell found in its chunk: what a job needs to read it, holding that chunk
// alone.
struct LocatedCell {
  CellAddress at;
  frame::ChunkPtr chunk;
  std::size_t offset = 0;
};

// The cells of `cells` that lie inside `columns` (indexed by data column),
// in order, each with its chunk. Meant for the main thread: it takes a
// reference per cell, where a copy of the columns takes one per chunk of the
// table (thousands, mostly cold in the cache, on a 100 M-row table).
std::vector<LocatedCell> locate_cells(std::span<const frame::Column> columns,
                                      std::span<const CellAddress> cells);

// The located cells' contents (texts cut to kCachedTextLimit), in order;
// stops early, with what it has, once `cancel` is raised. Any thread.
std::vector<ReadCell> read_cells(std::span<const LocatedCell> cells,
                                 const std::atomic<bool>* cancel = nullptr);

class CellCache {
 public:
  // The cell at data row `row` and column `column` of `buffer`, its text
  // being at least its first `text_bytes` bytes (cut back to a character)
  // or all of it. Read from the buffer only when no entry of the same chunk
  // and offset is kept that holds that much. The reference stays valid until
  // the next begin_frame() or keep_ahead(); a later get() of the same cell
  // with more bytes may replace its text.
  const CellContent& get(const TableBuffer& buffer, std::size_t row, std::size_t column,
                         std::size_t text_bytes = kCachedTextLimit);

  // Drops the entries the previous frame did not read, except those read
  // ahead. Call once per frame.
  void begin_frame();

  // Replaces the cells read ahead (never read by get() since) with `cells`;
  // a cell get() read during this or the last frame keeps its entry.
  void keep_ahead(std::vector<ReadCell> cells);

  std::size_t size() const { return entries_.size(); }
  std::uint64_t reads() const { return reads_; }  // cells get() read from the buffer so far

 private:
  struct KeyHash {
    std::size_t operator()(const CellAddress& k) const {
      return std::hash<std::size_t>{}(k.row * 0x9E3779B97F4A7C15ull ^ k.column);
    }
  };
  struct Entry {
    ReadCell cell;
    std::uint64_t last_used = 0;
    bool ahead = false;  // read ahead and not shown since
  };

  std::unordered_map<CellAddress, Entry, KeyHash> entries_;
  CellContent empty_;
  std::uint64_t frame_ = 0;
  std::uint64_t reads_ = 0;
};

}  // namespace velmora::buffer
