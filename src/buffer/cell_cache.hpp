#pragma once
// The cells the grid showed lately, with the text and number it needs for
// each, kept from one frame to the next. A frame that shows the cells it
// showed before reads no column data: the columns of a large table are
// spread over a gigabyte in huge pages, and on these machines touching a
// page again after the thread slept can cost microseconds per page, so a
// sorted view read its visible cells from scattered pages every frame.
//
// An entry belongs to the immutable chunk the cell was read from (held
// weakly) and its offset in it: any change to a column gives new chunks, so
// a replaced or converted column can never show a kept value. Main thread
// only.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>

#include "buffer/table_buffer.hpp"

namespace velmora::buffer {

class CellCache {
 public:
  // The cell at data row `row` and column `column` of `buffer`, read from
  // the buffer only when no entry of the same chunk and offset is kept. The
  // reference stays valid until the next begin_frame().
  const CellContent& get(const TableBuffer& buffer, std::size_t row, std::size_t column);

  // Drops the entries the previous frame did not read. Call once per frame.
  void begin_frame();

  std::size_t size() const { return entries_.size(); }
  std::uint64_t reads() const { return reads_; }  // cells read from the buffer so far

 private:
  struct Key {
    std::size_t row = 0;
    std::size_t column = 0;
    bool operator==(const Key&) const = default;
  };
  struct KeyHash {
    std::size_t operator()(const Key& k) const {
      return std::hash<std::size_t>{}(k.row * 0x9E3779B97F4A7C15ull ^ k.column);
    }
  };
  struct Entry {
    std::weak_ptr<const frame::Chunk> chunk;
    const frame::Chunk* chunk_address = nullptr;
    std::size_t offset = 0;
    CellContent content;
    std::uint64_t last_used = 0;
  };

  std::unordered_map<Key, Entry, KeyHash> entries_;
  CellContent empty_;
  std::uint64_t frame_ = 0;
  std::uint64_t reads_ = 0;
};

}  // namespace velmora::buffer
