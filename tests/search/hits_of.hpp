#pragma once
// A search's hits as one list, for comparing in tests.

#include <cstdint>
#include <vector>

#include "search/hits.hpp"

namespace velmora::search::testing {

inline std::vector<std::uint32_t> hits_of(const SearchHits& hits) {
  std::vector<std::uint32_t> out;
  SearchHits::Reader read(hits);
  for (std::uint64_t r = 0; r < hits.size(); ++r)
    out.push_back(read[r]);
  return out;
}

}  // namespace velmora::search::testing
