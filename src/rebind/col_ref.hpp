#pragma once
// Finding a saved column again in a table: a ColRef {name, ordinal} names the
// (ordinal + 1)-th column, from the left, whose name equals `name` byte for
// byte. Pure; a linear scan of the names per reference.

#include <cstddef>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "session/session.hpp"

namespace velmora::rebind {

// The data column `ref` names among `names` (file order), or none when fewer
// than ordinal + 1 columns bear that name.
std::optional<std::size_t> resolve_col_ref(std::span<const std::string> names,
                                           const session::ColRef& ref);

// The resolved columns of `refs` in their order; unresolved ones left out,
// repeats kept.
std::vector<std::size_t> resolve_col_refs(std::span<const std::string> names,
                                          std::span<const session::ColRef> refs);

}  // namespace velmora::rebind
