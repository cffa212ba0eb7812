#include "rebind/col_ref.hpp"

namespace velmora::rebind {

std::optional<std::size_t> resolve_col_ref(std::span<const std::string> names,
                                           const session::ColRef& ref) {
  std::uint64_t seen = 0;
  for (std::size_t i = 0; i < names.size(); ++i) {
    if (names[i] != ref.name) continue;
    if (seen == ref.ordinal) return i;
    ++seen;
  }
  return std::nullopt;
}

std::vector<std::size_t> resolve_col_refs(std::span<const std::string> names,
                                          std::span<const session::ColRef> refs) {
  std::vector<std::size_t> out;
  out.reserve(refs.size());
  for (const session::ColRef& r : refs)
    if (std::optional<std::size_t> c = resolve_col_ref(names, r)) out.push_back(*c);
  return out;
}

}  // namespace velmora::rebind
