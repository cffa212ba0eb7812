#pragma once
// On-disk form of the key-value store: a RON map of strings to strings,
//   {
//       "key": "value",
//   }
// Kept behind this one pair so the store's callers never see the notation.

#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "core/result.hpp"

namespace velmora::runner {

using StoreMap = std::map<std::string, std::string, std::less<>>;

// Entries whose key or value is not valid UTF-8 cannot be written as RON
// text; they are left out (and named in `dropped`) so one bad entry never
// blocks saving the others.
std::string encode_store(const StoreMap& entries, std::vector<std::string>* dropped = nullptr);
Result<StoreMap> decode_store(std::string_view text);

}  // namespace velmora::runner
