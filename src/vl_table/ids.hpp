#pragma once
// Identifiers of the table widget. They are 64-bit and derived by mixing a
// parent identifier with a fixed salt per kind and up to two numbers, so
// each is stable from frame to frame and distinct from its siblings.
// ImGui 1.86 keys items and windows by 32-bit ids: fold_id maps ours onto
// them. GUI-free.

#include <cstdint>

namespace vl_table {

using Id = std::uint64_t;

// One salt per kind of derived identifier.
enum class Salt : std::uint64_t {
  Table = 0x766c5f7461626c65,  // "vl_table"
  TableRegion,
  ScrollArea,
  Quadrant,
  HeaderCell,
  Row,
  Cell,
  ColumnIndex,
  Handle,
};

// The splitmix64 finaliser: a bijection with good avalanche.
constexpr Id mix64(Id x) {
  x ^= x >> 30;
  x *= 0xbf58476d1ce4e5b9ULL;
  x ^= x >> 27;
  x *= 0x94d049bb133111ebULL;
  x ^= x >> 31;
  return x;
}

constexpr Id derive_id(Id parent, Salt salt, std::uint64_t a = 0, std::uint64_t b = 0) {
  Id h = mix64(parent + 0x9e3779b97f4a7c15ULL);
  h = mix64(h ^ static_cast<std::uint64_t>(salt));
  h = mix64(h ^ (a + 0x632be59bd9b4e019ULL));
  h = mix64(h ^ (b + 0x85157af5ULL));
  return h == 0 ? 1 : h;
}

// A column's identity when the caller gives none: derived from its index
// under a salt of its own (a caller's id meets it only by a 64-bit accident).
constexpr Id column_index_id(std::uint64_t index) {
  return derive_id(0, Salt::ColumnIndex, index);
}

// ImGui's 32-bit id for one of ours; never 0 (ImGui's "no id").
constexpr std::uint32_t fold_id(Id id) {
  auto v = static_cast<std::uint32_t>(id ^ (id >> 32));
  return v == 0 ? 1u : v;
}

}  // namespace vl_table
