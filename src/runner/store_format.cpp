/*
 * Converts the store map to text and back, attempting the whole map first and filtering entries
 * only when that write fails.
 */
#include "runner/store_format.hpp"

#include "core/unicode.hpp"
#include "ron/kv_store.hpp"

namespace velmora::runner {

std::string encode_store(const StoreMap& entries, std::vector<std::string>* dropped) {
  auto text = ron::write_kv_text(entries);
  if (text) return std::move(*text);
  StoreMap clean;
  for (const auto& [key, value] : entries) {
    // Key and value must both pass, and `dropped` is appended to without being cleared.
    if (is_valid_utf8(key) && is_valid_utf8(value)) {
      clean.emplace(key, value);
    } else if (dropped) {
      dropped->push_back(key);
    }
  }
  text = ron::write_kv_text(clean);
  return text ? std::move(*text) : std::string("{}");
}

Result<StoreMap> decode_store(std::string_view text) {
  return ron::read_kv_text(text);
}

}  // namespace velmora::runner
