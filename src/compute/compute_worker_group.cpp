#include "compute/compute_worker_group.hpp"

#include "compute/compute_worker_rows.hpp"
#include "core/cancel.hpp"

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <cstring>
#include <limits>
#include <string_view>

#include <absl/container/flat_hash_map.h>
#include <tbb/parallel_for.h>
#include <tbb/parallel_invoke.h>

namespace velmora::compute {
namespace {

constexpr std::size_t kMaxBlocks = 256;

// A key as one block sees it, before it is interned for the whole run.
struct LocalKey {
  enum class Kind : std::uint8_t { Null, Unreadable, Value };
  Kind kind = Kind::Null;
  std::uint64_t bits = 0;  // Int64 value, normalised Float64 bits, or Bool
  std::string_view text;   // Utf8
};

// NaN as one value and -0 as +0, as the interner groups them.
std::uint64_t float_bits(double v) {
  if (std::isnan(v)) v = std::numeric_limits<double>::quiet_NaN();
  if (v == 0.0) v = 0.0;
  return std::bit_cast<std::uint64_t>(v);
}

// A text of at most 7 bytes as one integer: its bytes, then its length in
// the top byte. Category-like columns are mostly such texts, and an integer
// key spares hashing and comparing bytes for every row.
std::uint64_t short_text_key(std::string_view text, const frame::Chunk& chunk) {
  static_assert(std::endian::native == std::endian::little);
  std::uint64_t word = 0;
  const char* payload_end = chunk.bytes.data() + chunk.bytes.size();
  if (payload_end - text.data() >= 8) {
    // One unaligned load; the bytes after the text are masked off.
    std::memcpy(&word, text.data(), 8);
    word &= (std::uint64_t{1} << (8 * text.size())) - 1;
  } else if (!text.empty()) {
    std::memcpy(&word, text.data(), text.size());
  }
  return word | (std::uint64_t{text.size()} << 56);
}

// Keys of one block in first-seen order, and how many of its rows hold each.
struct BlockKeys {
  std::vector<LocalKey> order;
  std::vector<std::uint32_t> rows;
};

class BlockReader {
 public:
  BlockReader(const frame::Column* column, BlockKeys& keys) : col_(column), keys_(keys) {}

  // The key id of each of `rows`, handed to sink(i, id) in order. Runs of
  // rows whose cells are short texts of one chunk without nulls take a tight
  // loop; any other row goes through id_of. A reader gives a key the same id
  // every time it meets it, so a second pass over the rows repeats the first.
  template <class Sink>
  void read(std::span<const std::uint32_t> rows, Sink&& sink) {
    std::size_t i = 0;
    while (i < rows.size()) {
      const std::uint32_t row = rows[i];
      if (col_ && row < col_->size()) {
        if (!chunk_ || row < chunk_begin_ || row >= chunk_end_) seek(row);
        if (chunk_->type == frame::DataType::Utf8 && chunk_->null_count == 0) {
          const std::size_t next = read_short_texts(rows, i, sink);
          if (next > i) {
            i = next;
            continue;
          }
        }
      }
      sink(i, id_of(row));
      ++i;
    }
  }

  // Counts the keys of `rows` into the block's keys.
  void count(std::span<const std::uint32_t> rows) {
    read(rows, [this](std::size_t, std::uint32_t id) { ++keys_.rows[id]; });
  }

  std::uint32_t id_of(std::uint32_t row) {
    if (!col_ || row >= col_->size()) return special(LocalKey::Kind::Unreadable, unreadable_);
    if (!chunk_ || row < chunk_begin_ || row >= chunk_end_) seek(row);
    const std::size_t at = row - chunk_begin_;
    if (!chunk_->is_valid(at)) return special(LocalKey::Kind::Null, null_);
    switch (chunk_->type) {
      case frame::DataType::Utf8: {
        const std::string_view text = chunk_->text(at);
        if (text.size() < 8) return short_text_id(short_text_key(text, *chunk_), text);
        return add(texts_, text, [&] { return text_key(text); });
      }
      case frame::DataType::Int64:
        return add_value(static_cast<std::uint64_t>(chunk_->int_at(at)));
      case frame::DataType::Float64:
        return add_value(float_bits(chunk_->floats[at]));
      case frame::DataType::Bool:
        return add_value(chunk_->bools[at] ? 1 : 0);
      case frame::DataType::Null:
        break;
    }
    return special(LocalKey::Kind::Null, null_);
  }

 private:
  void seek(std::uint32_t row) {
    const frame::Column::Location loc = col_->locate(row);
    chunk_ = col_->chunks()[loc.chunk].get();
    chunk_begin_ = col_->chunk_start(loc.chunk);
    chunk_end_ = col_->chunk_start(loc.chunk + 1);
  }
  // From rows[i] on, while the rows fall in the current (Utf8, null-free)
  // chunk and their texts are under 8 bytes with 8 bytes readable from their
  // start; returns the first row not taken.
  template <class Sink>
  std::size_t read_short_texts(std::span<const std::uint32_t> rows, std::size_t i, Sink& sink) {
    const std::uint32_t* off = chunk_->offsets.data();
    const char* bytes = chunk_->bytes.data();
    const std::size_t size = chunk_->bytes.size();
    if (size < 8) return i;
    const std::size_t last_load = size - 8;  // a text starting here or before loads 8 bytes
    const std::size_t length = chunk_end_ - chunk_begin_;
    for (; i < rows.size(); ++i) {
      const std::size_t r = static_cast<std::size_t>(rows[i]) - chunk_begin_;  // wraps below
      if (r >= length) break;
      const std::uint32_t lo = off[r];
      const std::uint32_t n = off[r + 1] - lo;
      if (n >= 8 || lo > last_load) break;
      std::uint64_t word;
      std::memcpy(&word, bytes + lo, 8);
      word = (word & ((std::uint64_t{1} << (8 * n)) - 1)) | (std::uint64_t{n} << 56);
      const RecentKey& slot = recent_[recent_slot(word)];
      sink(i, slot.key == word ? slot.id : short_text_id(word, std::string_view(bytes + lo, n)));
    }
    return i;
  }
  static std::size_t recent_slot(std::uint64_t k) {
    return static_cast<std::size_t>((k * 0x9E3779B97F4A7C15ull) >> (64 - kRecentBits));
  }
  std::uint32_t next_id() const { return static_cast<std::uint32_t>(keys_.order.size()); }
  std::uint32_t special(LocalKey::Kind kind, std::int64_t& slot) {
    if (slot < 0) {
      slot = next_id();
      keys_.order.push_back(LocalKey{kind, 0, {}});
      keys_.rows.push_back(0);
    }
    return static_cast<std::uint32_t>(slot);
  }
  // A column of few distinct short texts meets the same handful of keys
  // over and over: a small direct-mapped table answers most rows before the
  // hash map is asked.
  std::uint32_t short_text_id(std::uint64_t k, std::string_view text) {
    RecentKey& slot = recent_[recent_slot(k)];
    if (slot.key == k) return slot.id;
    slot = RecentKey{k, add(short_texts_, k, [&] { return text_key(text); })};
    return slot.id;
  }
  static LocalKey text_key(std::string_view text) {
    return LocalKey{LocalKey::Kind::Value, 0, text};
  }
  std::uint32_t add_value(std::uint64_t bits) {
    return add(values_, bits, [&] { return LocalKey{LocalKey::Kind::Value, bits, {}}; });
  }
  // The key record is made only for a key the block has not met yet.
  template <class Map, class K, class MakeKey>
  std::uint32_t add(Map& map, const K& k, MakeKey&& make_key) {
    auto [it, inserted] = map.try_emplace(k, next_id());
    if (inserted) {
      keys_.order.push_back(make_key());
      keys_.rows.push_back(0);
    }
    return it->second;
  }

  const frame::Column* col_;
  BlockKeys& keys_;
  const frame::Chunk* chunk_ = nullptr;
  std::size_t chunk_begin_ = 0;
  std::size_t chunk_end_ = 0;
  std::int64_t null_ = -1;
  std::int64_t unreadable_ = -1;
  // No short text key has a length byte of 8 or more, so ~0 marks a free slot.
  struct RecentKey {
    std::uint64_t key = ~std::uint64_t{0};
    std::uint32_t id = 0;
  };
  static constexpr unsigned kRecentBits = 8;
  std::array<RecentKey, std::size_t{1} << kRecentBits> recent_{};
  absl::flat_hash_map<std::uint64_t, std::uint32_t> short_texts_;  // texts under 8 bytes
  absl::flat_hash_map<std::string_view, std::uint32_t> texts_;     // longer ones
  absl::flat_hash_map<std::uint64_t, std::uint32_t> values_;
};

GroupValue intern_local(const LocalKey& key, frame::DataType type, TextInterner& interner) {
  switch (key.kind) {
    case LocalKey::Kind::Null:
      return GroupValue{GroupValue::Kind::Null, 0};
    case LocalKey::Kind::Unreadable:
      return GroupValue{GroupValue::Kind::Unreadable, 0};
    case LocalKey::Kind::Value:
      break;
  }
  std::uint32_t id = 0;
  switch (type) {
    case frame::DataType::Utf8:
      id = intern_text(interner, key.text);
      break;
    case frame::DataType::Int64:
      id = intern_int(interner, static_cast<std::int64_t>(key.bits));
      break;
    case frame::DataType::Float64:
      id = intern_float(interner, std::bit_cast<double>(key.bits));
      break;
    case frame::DataType::Bool:
      id = intern_text(interner, key.bits ? "true" : "false");
      break;
    case frame::DataType::Null:
      return GroupValue{GroupValue::Kind::Null, 0};
  }
  return GroupValue{GroupValue::Kind::Text, id};
}

struct Level {
  std::vector<GroupValue> keys;  // groups in order of their first row
  std::vector<std::uint32_t> sizes;
  std::vector<std::uint32_t> grouped;  // the rows, group after group, each in arrival order
};

// Groups `rows` by one column: keys read block by block in parallel, then
// numbered in first-seen order across the blocks (block order is row
// order), then the rows scattered stably, each block reading its keys a
// second time. Reading them again costs less than keeping an id per row:
// that would be an array of the input's size in fresh memory besides the
// result, whose first touch is dearer than the reading.
Level split_level(const frame::Table& table, std::size_t col, std::span<const std::uint32_t> rows,
                  TextInterner& interner, const GroupTuning& tuning) {
  const frame::Column* column = col < table.width() ? &table.column(col) : nullptr;
  const frame::DataType type = column ? column->type() : frame::DataType::Null;
  const std::size_t n = rows.size();
  const std::size_t blocks = std::clamp<std::size_t>(
      (n + tuning.block_rows - 1) / std::max<std::size_t>(tuning.block_rows, 1), 1, kMaxBlocks);
  const std::size_t per_block = (n + blocks - 1) / blocks;
  auto begin_of = [&](std::size_t b) { return std::min(n, b * per_block); };
  auto block_rows = [&](std::size_t b) {
    return rows.subspan(begin_of(b), begin_of(b + 1) - begin_of(b));
  };

  std::vector<BlockKeys> keys(blocks);
  std::vector<BlockReader> readers;
  readers.reserve(blocks);
  for (std::size_t b = 0; b < blocks; ++b)
    readers.emplace_back(column, keys[b]);
  Level out;
  auto read_keys = [&] {
    tbb::parallel_for(std::size_t{0}, blocks,
                      [&](std::size_t b) { readers[b].count(block_rows(b)); });
  };
  // The result's zero fill is memory-bound and the key reading is not: the
  // fill runs beside it instead of after it.
  tbb::parallel_invoke([&] { out.grouped = zeroed_rows(n); }, read_keys);

  absl::flat_hash_map<GroupValue, std::uint32_t> group_of;
  std::vector<std::vector<std::uint32_t>> translate(blocks);
  for (std::size_t b = 0; b < blocks; ++b) {
    translate[b].reserve(keys[b].order.size());
    for (const LocalKey& k : keys[b].order) {
      const GroupValue v = intern_local(k, type, interner);
      auto [it, inserted] = group_of.try_emplace(v, static_cast<std::uint32_t>(out.keys.size()));
      if (inserted) out.keys.push_back(v);
      translate[b].push_back(it->second);
    }
  }
  const std::size_t groups = out.keys.size();
  out.sizes.assign(groups, 0);
  std::uint32_t* grouped = out.grouped.data();

  if (groups * blocks <= tuning.max_count_cells) {
    // Per-block counts give every block its own write position in each group.
    std::vector<std::uint32_t> counts(groups * blocks, 0);
    for (std::size_t b = 0; b < blocks; ++b) {
      for (std::size_t k = 0; k < translate[b].size(); ++k)
        counts[b * groups + translate[b][k]] += keys[b].rows[k];
    }
    std::uint32_t at = 0;
    for (std::size_t g = 0; g < groups; ++g) {
      for (std::size_t b = 0; b < blocks; ++b) {
        const std::uint32_t c = counts[b * groups + g];
        counts[b * groups + g] = at;
        at += c;
        out.sizes[g] += c;
      }
    }
    tbb::parallel_for(std::size_t{0}, blocks, [&](std::size_t b) {
      // Write positions by the block's own key ids.
      std::vector<std::uint32_t> fill(translate[b].size());
      for (std::size_t k = 0; k < fill.size(); ++k)
        fill[k] = counts[b * groups + translate[b][k]];
      const std::span<const std::uint32_t> mine = block_rows(b);
      readers[b].read(mine,
                      [&](std::size_t i, std::uint32_t id) { grouped[fill[id]++] = mine[i]; });
    });
    return out;
  }
  // Many distinct keys: one stable scatter.
  for (std::size_t b = 0; b < blocks; ++b) {
    for (std::size_t k = 0; k < translate[b].size(); ++k)
      out.sizes[translate[b][k]] += keys[b].rows[k];
  }
  std::vector<std::uint32_t> fill(groups, 0);
  for (std::size_t g = 1; g < groups; ++g)
    fill[g] = fill[g - 1] + out.sizes[g - 1];
  for (std::size_t b = 0; b < blocks; ++b) {
    const std::uint32_t* group = translate[b].data();
    const std::span<const std::uint32_t> mine = block_rows(b);
    readers[b].read(mine,
                    [&](std::size_t i, std::uint32_t id) { grouped[fill[group[id]]++] = mine[i]; });
  }
  return out;
}

}  // namespace

std::vector<std::uint32_t> group_rows(const buffer::TableBuffer& table,
                                      std::span<const std::uint32_t> rows,
                                      std::span<const std::size_t> group_columns, std::size_t level,
                                      std::uint32_t start, std::uint32_t parent,
                                      std::vector<GroupHeader>& headers, TextInterner& interner,
                                      const std::atomic<bool>& cancel, const GroupTuning& tuning) {
  if (rows.size() < tuning.parallel_from || level >= group_columns.size() || !table.frame ||
      is_cancelled(cancel)) {
    return build_group_level(table, rows, group_columns, level, start, parent, headers, interner,
                             cancel);
  }
  Level split = split_level(*table.frame, group_columns[level], rows, interner, tuning);
  const bool innermost = level + 1 >= group_columns.size();
  std::vector<std::uint32_t> out;
  if (!innermost) out.reserve(rows.size());
  std::uint32_t position = start;
  std::size_t offset = 0;
  for (std::size_t g = 0; g < split.keys.size(); ++g) {
    if (is_cancelled(cancel)) break;
    const std::uint32_t size = split.sizes[g];
    const auto h = static_cast<std::uint32_t>(headers.size());
    headers.push_back(GroupHeader{group_key_label(split.keys[g], interner), position,
                                  position + size, parent, static_cast<std::uint8_t>(level)});
    if (!innermost) {
      std::vector<std::uint32_t> inner =
          group_rows(table, std::span(split.grouped).subspan(offset, size), group_columns,
                     level + 1, position, h, headers, interner, cancel, tuning);
      out.insert(out.end(), inner.begin(), inner.end());
    }
    position += size;
    offset += size;
  }
  if (innermost) return std::move(split.grouped);
  return out;
}

}  // namespace velmora::compute
