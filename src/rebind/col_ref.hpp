#pragma once
// Finding a saved column again in a table: a ColRef {name, ordinal} names the
// (ordinal + 1)-th column, from the left, whose name equals `name` byte for
// byte. Pure.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "session/session.hpp"

namespace velmora::rebind {

// The data column `ref` names among `names` (file order), or none when fewer
// than ordinal + 1 columns bear that name. A linear scan: for one reference.
std::optional<std::size_t> resolve_col_ref(std::span<const std::string> names,
                                           const session::ColRef& ref);

// The names of a table indexed once, so that a reference is resolved, and a
// column's ordinal found, in constant time: the view of a very wide table
// refers to every column (its column order), and a scan per reference is
// quadratic there. Holds a view of `names`, which must outlive it unchanged.
// Column counts stay far below 2^32 (every column costs far more than 4 bytes).
class ColumnNameIndex {
 public:
  explicit ColumnNameIndex(std::span<const std::string> names);

  // How many columns before `column` (< names.size()) bear its name.
  std::uint64_t ordinal(std::size_t column) const { return ordinal_[column]; }
  std::optional<std::size_t> resolve(const session::ColRef& ref) const;

 private:
  // The slot of `name` in the open-addressed table: its group, or an empty slot.
  std::size_t slot_of(std::string_view name, std::size_t hash) const;

  std::span<const std::string> names_;
  std::vector<std::uint32_t> slots_;        // group + 1 per slot, 0 when empty
  std::vector<std::uint32_t> slot_hashes_;  // low bits of the hash of each slot's name
  std::vector<std::uint32_t> group_first_;  // per group: its first column
  std::vector<std::uint32_t> group_start_;  // per group (and one past): start in by_group_
  std::vector<std::uint32_t> by_group_;     // the columns grouped by name, file order within
  std::vector<std::uint32_t> ordinal_;      // per column
};

// The resolved columns of `refs` in their order; unresolved ones left out,
// repeats kept.
std::vector<std::size_t> resolve_col_refs(const ColumnNameIndex& index,
                                          std::span<const session::ColRef> refs);

}  // namespace velmora::rebind
