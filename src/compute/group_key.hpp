#pragma once
// Group keys of cells. A key is two 32-bit words (kind, interned id), so the
// per-level maps hash small integers and each distinct value is hashed once,
// when it is interned.
//
// Numbers are interned by value, not by their display text: display text is
// lossy (0.3 and 0.30000001 both show "0.3"), and grouping by it would merge
// distinct values. A float's label is the display text where that reads back
// as the value, else the shortest text that does, so distinct values never
// share a label: labels name groups in the collapsed set and the session.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include <absl/container/flat_hash_map.h>

#include "frame/column.hpp"
#include "frame/table.hpp"

namespace velmora::compute {

struct GroupValue {
  // Text: `id` names an interned key; its label is TextInterner::texts[id].
  enum class Kind : std::uint8_t { Null, Unreadable, Text };
  Kind kind = Kind::Null;
  std::uint32_t id = 0;

  bool operator==(const GroupValue&) const = default;
  template <class H>
  friend H AbslHashValue(H h, const GroupValue& v) {
    return H::combine(std::move(h), static_cast<std::uint8_t>(v.kind), v.id);
  }
};

// Interned group keys of one grouping run (all levels share one), or of one
// loading tree for the life of the tree. Ids are dense, in first-seen order
// from 0, and index `texts`. Texts, integers and floats are interned in
// separate maps, so a number and a text never share an id by accident.
struct TextInterner {
  std::vector<std::string> texts;
  absl::flat_hash_map<std::string, std::uint32_t> ids;
  absl::flat_hash_map<std::int64_t, std::uint32_t> int_ids;
  absl::flat_hash_map<std::uint64_t, std::uint32_t> float_ids;  // normalised bit patterns
};

std::uint32_t intern_text(TextInterner& interner, std::string_view text);
std::uint32_t intern_int(TextInterner& interner, std::int64_t v);
// -0 is interned as +0 and every NaN as one NaN, so they group together.
std::uint32_t intern_float(TextInterner& interner, double v);

// "NULL", "(unreadable)", or the interned key's label.
std::string group_key_label(const GroupValue& key, const TextInterner& interner);

// How the cells of one group-by column are read.
struct GroupAccess {
  enum class Kind : std::uint8_t { Text, Other, None };
  Kind kind = Kind::None;
  const frame::Column* column = nullptr;  // set unless kind is None
};

// Text access for a text column, Other for any other type, None when `col`
// is not a column of the table. The access borrows the table's column.
GroupAccess group_access(const frame::Table& table, std::size_t col);

// Null cells give Null; a row the column does not have, or no column, gives
// Unreadable; texts are interned unchanged, numbers by value, booleans as
// "true"/"false".
GroupValue group_key_of_cell(const GroupAccess& access, std::uint32_t row, TextInterner& interner);

}  // namespace velmora::compute
