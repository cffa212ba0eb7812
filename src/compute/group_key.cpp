/*
 * Turns table cells into small group keys by interning each distinct value and using its index in
 * one shared label list as the id. A caller resolves a column once with group_access, then calls
 * group_key_of_cell for each row, which finds the chunk, checks validity and interns by the
 * chunk's type. group_key_label goes back from key to text and needs the interner that made the
 * key.
 */
#include "compute/group_key.hpp"

#include <bit>
#include <cmath>
#include <limits>

#include "frame/value.hpp"

namespace velmora::compute {
namespace {

// The id offered to the map is the current length of texts, so each insertion must be followed by
// exactly one push to keep ids and labels aligned. The label is built only for a new key.
template <class Map, class Key>
std::uint32_t intern_in(TextInterner& in, Map& map, const Key& key, auto&& label) {
  auto [it, inserted] = map.try_emplace(key, static_cast<std::uint32_t>(in.texts.size()));
  if (inserted) in.texts.push_back(label());
  return it->second;
}

}  // namespace

std::uint32_t intern_text(TextInterner& interner, std::string_view text) {
  // The map's transparent lookup takes absl::string_view, which need not be std's.
  if (auto it = interner.ids.find(absl::string_view(text.data(), text.size()));
      it != interner.ids.end()) {
    return it->second;
  }
  // Taken before the append: with two labels stored, the new text gets id 2 and lands in texts[2].
  const auto id = static_cast<std::uint32_t>(interner.texts.size());
  interner.texts.emplace_back(text);
  interner.ids.emplace(std::string(text), id);
  return id;
}

std::uint32_t intern_int(TextInterner& interner, std::int64_t v) {
  return intern_in(interner, interner.int_ids, v,
                   [&] { return frame::display_text(frame::Value(v)); });
}

std::uint32_t intern_float(TextInterner& interner, double v) {
  // The map compares raw bits, under which differing NaNs and the two zeros would form separate
  // groups, so both are normalised before the bit_cast.
  if (std::isnan(v)) v = std::numeric_limits<double>::quiet_NaN();
  if (v == 0.0) v = 0.0;  // -0 -> +0
  return intern_in(interner, interner.float_ids, std::bit_cast<std::uint64_t>(v),
                   [&] { return frame::exact_float(v); });
}

std::string group_key_label(const GroupValue& key, const TextInterner& interner) {
  switch (key.kind) {
    case GroupValue::Kind::Null:
      return "NULL";
    case GroupValue::Kind::Unreadable:
      return "(unreadable)";
    case GroupValue::Kind::Text:
      break;
  }
  if (key.id >= interner.texts.size()) return "(unreadable)";
  return interner.texts[key.id];
}

GroupAccess group_access(const frame::Table& table, std::size_t col) {
  if (col >= table.width()) return {};
  const frame::Column& c = table.column(col);
  return {c.type() == frame::DataType::Utf8 ? GroupAccess::Kind::Text : GroupAccess::Kind::Other,
          &c};
}

GroupValue group_key_of_cell(const GroupAccess& access, std::uint32_t row, TextInterner& interner) {
  constexpr GroupValue kUnreadable{GroupValue::Kind::Unreadable, 0};
  constexpr GroupValue kNull{GroupValue::Kind::Null, 0};
  // Kind None has a null column pointer, so it has to be tested before the size is read.
  if (access.kind == GroupAccess::Kind::None || row >= access.column->size()) return kUnreadable;
  const frame::Column& col = *access.column;
  const auto [chunk_index, offset] = col.locate(row);
  const frame::Chunk& chunk = *col.chunks()[chunk_index];
  if (!chunk.is_valid(offset)) return kNull;
  const auto text = [](std::uint32_t id) { return GroupValue{GroupValue::Kind::Text, id}; };
  switch (chunk.type) {
    case frame::DataType::Utf8:
      return text(intern_text(interner, chunk.text(offset)));
    case frame::DataType::Int64:
      return text(intern_int(interner, chunk.int_at(offset)));
    case frame::DataType::Float64:
      return text(intern_float(interner, chunk.floats[offset]));
    case frame::DataType::Bool:
      // Booleans go through the text map, so under a shared interner a true cell and the text
      // "true" get the same id.
      return text(intern_text(interner, chunk.bools[offset] ? "true" : "false"));
    case frame::DataType::Null:
      break;
  }
  return kNull;
}

}  // namespace velmora::compute
