/*
 * Finds saved columns by name and ordinal, with a plain scan for a single reference or an index
 * for many. The index is built in two passes: the first hashes names into groups and numbers their
 * members, the second lays each group's columns out contiguously, so resolving is one probe and
 * one array read.
 */
#include "rebind/col_ref.hpp"

#include <bit>
#include <functional>

namespace velmora::rebind {

std::optional<std::size_t> resolve_col_ref(std::span<const std::string> names,
                                           const session::ColRef& ref) {
  std::uint64_t seen = 0;
  for (std::size_t i = 0; i < names.size(); ++i) {
    if (names[i] != ref.name) continue;
    // Compared before counting, so ordinal 0 is the first match: in a, b, a the reference {a, 1}
    // gives 2.
    if (seen == ref.ordinal) return i;
    ++seen;
  }
  return std::nullopt;
}

// The slot count is a power of two, as the mask in slot_of requires, and over twice the column
// count, so probing always meets an empty slot. Three columns give 8 slots, none gives 2.
ColumnNameIndex::ColumnNameIndex(std::span<const std::string> names)
    : names_(names),
      slots_(std::bit_ceil(names.size() * 2 + 2), 0),
      slot_hashes_(slots_.size(), 0),
      ordinal_(names.size(), 0) {
  // Pass 1: each column's group (its name's first column) and ordinal.
  std::vector<std::uint32_t> group_of(names.size());
  std::vector<std::uint32_t> counts;
  const std::hash<std::string_view> hasher;
  for (std::size_t c = 0; c < names.size(); ++c) {
    const std::size_t h = hasher(names[c]);
    const std::size_t s = slot_of(names[c], h);
    if (slots_[s] == 0) {
      slots_[s] = static_cast<std::uint32_t>(group_first_.size() + 1);
      slot_hashes_[s] = static_cast<std::uint32_t>(h);
      group_first_.push_back(static_cast<std::uint32_t>(c));
      counts.push_back(0);
    }
    const std::uint32_t g = slots_[s] - 1;
    group_of[c] = g;
    ordinal_[c] = counts[g]++;
  }
  // Pass 2: the columns of each group side by side, so the ordinal-th is one step away.
  group_start_.resize(group_first_.size() + 1, 0);
  // For a, b, a the counts 2 and 1 give starts 0, 2, 3, and by_group_ becomes 0, 2, 1.
  for (std::size_t g = 0; g < counts.size(); ++g)
    group_start_[g + 1] = group_start_[g] + counts[g];
  by_group_.resize(names.size());
  for (std::size_t c = 0; c < names.size(); ++c)
    by_group_[group_start_[group_of[c]] + ordinal_[c]] = static_cast<std::uint32_t>(c);
}

std::size_t ColumnNameIndex::slot_of(std::string_view name, std::size_t hash) const {
  const std::size_t mask = slots_.size() - 1;
  for (std::size_t s = hash & mask;; s = (s + 1) & mask) {
    const std::uint32_t g = slots_[s];
    if (g == 0) return s;
    // The stored hash bits merely spare string comparisons; the name itself decides.
    if (slot_hashes_[s] == static_cast<std::uint32_t>(hash) && names_[group_first_[g - 1]] == name)
      return s;
  }
}

std::optional<std::size_t> ColumnNameIndex::resolve(const session::ColRef& ref) const {
  // The slot value is one above the group, so the group's columns run from group_start_[g - 1] up
  // to group_start_[g].
  const std::uint32_t g = slots_[slot_of(ref.name, std::hash<std::string_view>{}(ref.name))];
  if (g == 0) return std::nullopt;
  const std::uint64_t count = group_start_[g] - group_start_[g - 1];
  if (ref.ordinal >= count) return std::nullopt;
  return by_group_[group_start_[g - 1] + ref.ordinal];
}

std::vector<std::size_t> resolve_col_refs(const ColumnNameIndex& index,
                                          std::span<const session::ColRef> refs) {
  std::vector<std::size_t> out;
  out.reserve(refs.size());
  for (const session::ColRef& r : refs)
    if (std::optional<std::size_t> c = index.resolve(r)) out.push_back(*c);
  return out;
}

}  // namespace velmora::rebind
