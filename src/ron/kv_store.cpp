/*
 * Stores a string-to-string map as a RON map in a file. Saving turns the map into text before it
 * touches the file, and loading reads the whole file before parsing it; errors from either stage
 * are passed back to the caller.
 */
#include "ron/kv_store.hpp"

#include <cerrno>
#include <cstring>
#include <fstream>
#include <sstream>

#include "core/files.hpp"
#include "ron/typed.hpp"
#include "ron/write.hpp"

namespace velmora::ron {

Result<std::string> write_kv_text(const KvMap& map) {
  Value v = Value::map();
  for (const auto& [key, value] : map)
    v.add_entry(Value::str(key), Value::str(value));
  return write(v, Style::Pretty);
}

Result<KvMap> read_kv_text(std::string_view text) {
  return read_text(text, [](const In& in) -> Result<KvMap> {
    auto entries = in.map();
    if (!entries) return tl::unexpected(entries.error());
    KvMap out;
    for (const auto& [k, v] : *entries) {
      // One key or value that is not a string fails the whole read, so no partial map is returned.
      auto key = k.str();
      if (!key) return tl::unexpected(key.error());
      auto value = v.str();
      if (!value) return tl::unexpected(value.error());
      // When a key occurs twice, the later entry replaces the earlier one.
      out.insert_or_assign(std::move(*key), std::move(*value));
    }
    return out;
  });
}

Result<KvMap> load_kv_file(const std::filesystem::path& path) {
  std::error_code ec;
  // Only a missing file counts as an empty map. Other status errors do not throw, thanks to ec,
  // and fall through to the open below.
  if (std::filesystem::status(path, ec).type() == std::filesystem::file_type::not_found)
    return KvMap();
  std::ifstream in(path, std::ios::binary);
  if (!in) return fail(ErrorKind::Io, path.string() + ": " + std::strerror(errno));
  std::ostringstream bytes;
  bytes << in.rdbuf();
  if (in.bad()) return fail(ErrorKind::Io, path.string() + ": read failed");
  return read_kv_text(bytes.str());
}

Result<void> save_kv_file(const std::filesystem::path& path, const KvMap& map) {
  auto text = write_kv_text(map);
  if (!text) return tl::unexpected(text.error());
  return atomic_write_file(path, *text);
}

}  // namespace velmora::ron
