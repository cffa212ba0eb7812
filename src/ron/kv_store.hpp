#pragma once
// The file form of the runner's key-value store (`app.ron` in the data
// directory): one RON map from text keys to text values, in the pretty
// layout with keys in byte order, e.g.
//
//   {
//       "velm_prefs": "(theme:Dark,density:Compact,...)",
//   }
//
// Values are opaque texts (often RON themselves, so they are escaped twice).

#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <string_view>

#include "core/result.hpp"

namespace velmora::ron {

using KvMap = std::map<std::string, std::string, std::less<>>;

// Fails only when a key or value is not valid UTF-8.
Result<std::string> write_kv_text(const KvMap& map);

// Accepts any RON map whose keys and values are strings (comments, raw
// strings, any layout); a key given twice keeps its last value.
Result<KvMap> read_kv_text(std::string_view text);

// A missing file is an empty store; an unreadable or malformed one is an
// error (the caller decides whether to start empty).
Result<KvMap> load_kv_file(const std::filesystem::path& path);

// Replaces the file atomically (temporary, flush, rename).
Result<void> save_kv_file(const std::filesystem::path& path, const KvMap& map);

}  // namespace velmora::ron
