/*
 * Converts the JSON tree of a release manifest into typed records, stopping at the first error and
 * returning its message. read_manifest parses the bytes, then the record readers ask record_fields
 * for pointers to their values in a fixed order and convert them by index. Those pointers refer
 * into the parsed tree, so the tree has to outlive them; only copied strings and numbers reach the
 * result. What a URL, hash or version string contains is not checked here.
 */
#include "update/manifest.hpp"

#include <limits>

namespace velmora::update {
namespace {

using Err = tl::unexpected<std::string>;

// Accepts only Unsigned nodes up to max. With the u32 limit of 4294967295, the input 4294967296 is
// an invalid value; a negative number is too, while 1.0 is an invalid type because it was parsed
// as a float.
tl::expected<std::uint64_t, std::string> read_unsigned(const JsonNode& node, std::uint64_t max,
                                                       std::string_view type) {
  if (node.kind == JsonNode::Kind::Unsigned) {
    if (node.unsigned_value > max)
      return Err("invalid value: integer `" + std::to_string(node.unsigned_value) + "`, expected " +
                 std::string(type));
    return node.unsigned_value;
  }
  if (node.kind == JsonNode::Kind::Signed)
    return Err("invalid value: integer `" + std::to_string(node.signed_value) + "`, expected " +
               std::string(type));
  return Err("invalid type: " + describe(node) + ", expected " + std::string(type));
}

tl::expected<Artifact, std::string> read_artifact(const JsonNode& node) {
  // The indexes below follow this list: 0 is url, 1 is sha256, 2 is size. Reordering the names
  // would also change which array layout is accepted.
  auto f = record_fields(node, "Artifact", {"url", "sha256", "size"}, true);
  if (!f) return Err(f.error());
  Artifact a;
  auto url = read_string(*(*f)[0]);
  if (!url) return Err(url.error());
  auto sha = read_string(*(*f)[1]);
  if (!sha) return Err(sha.error());
  auto size = read_unsigned(*(*f)[2], std::numeric_limits<std::uint64_t>::max(), "u64");
  if (!size) return Err(size.error());
  a.url = std::move(*url);
  a.sha256 = std::move(*sha);
  a.size = *size;
  return a;
}

tl::expected<TargetEntry, std::string> read_target_entry(const JsonNode& node) {
  auto f = record_fields(node, "TargetEntry", {"installer", "update"}, true);
  if (!f) return Err(f.error());
  auto installer = read_artifact(*(*f)[0]);
  if (!installer) return Err(installer.error());
  auto update = read_artifact(*(*f)[1]);
  if (!update) return Err(update.error());
  return TargetEntry{std::move(*installer), std::move(*update)};
}

tl::expected<std::map<std::string, TargetEntry>, std::string> read_manifest_targets(
    const JsonNode& node) {
  if (node.kind != JsonNode::Kind::Object)
    return Err("invalid type: " + describe(node) + ", expected a map");
  std::map<std::string, TargetEntry> out;
  for (const auto& [triple, value] : node.members) {
    auto entry = read_target_entry(value);
    if (!entry) return Err(entry.error());
    // Assignment rather than emplace lets a repeated triple replace the earlier entry. The earlier
    // one must still be well formed, since a bad entry has already returned.
    out[triple] = std::move(*entry);
  }
  return out;
}

}  // namespace

tl::expected<std::string, std::string> read_string(const JsonNode& node) {
  if (node.kind != JsonNode::Kind::String)
    return Err("invalid type: " + describe(node) + ", expected a string");
  return node.text;
}

tl::expected<std::vector<const JsonNode*>, std::string> record_fields(
    const JsonNode& node, std::string_view record, const std::vector<std::string_view>& names,
    bool allow_array) {
  // A null slot means the field has not been seen, which serves both the duplicate and the missing
  // check.
  std::vector<const JsonNode*> out(names.size(), nullptr);
  if (node.kind == JsonNode::Kind::Object) {
    for (const auto& [key, value] : node.members) {
      for (std::size_t i = 0; i < names.size(); ++i) {
        if (key != names[i]) continue;
        // Found during the scan, so a duplicate is reported before a missing field.
        if (out[i]) return Err("duplicate field `" + key + "`");
        out[i] = &value;
      }
    }
    for (std::size_t i = 0; i < names.size(); ++i)
      if (!out[i]) return Err("missing field `" + std::string(names[i]) + "`");
    return out;
  }
  std::string expected = "struct " + std::string(record);
  if (node.kind == JsonNode::Kind::Array && allow_array) {
    if (node.items.size() != names.size())
      return Err("invalid length " + std::to_string(node.items.size()) + ", expected " + expected +
                 " with " + std::to_string(names.size()) + " elements");
    for (std::size_t i = 0; i < names.size(); ++i)
      out[i] = &node.items[i];
    return out;
  }
  return Err("invalid type: " + describe(node) + ", expected " + expected);
}

tl::expected<Manifest, std::string> read_manifest(std::string_view bytes) {
  auto root = parse_json(bytes);
  if (!root) return Err(root.error());
  auto f = record_fields(*root, "Manifest", {"schema_version", "version", "released_at", "targets"},
                         true);
  if (!f) return Err(f.error());
  Manifest m;
  auto schema = read_unsigned(*(*f)[0], std::numeric_limits<std::uint32_t>::max(), "u32");
  if (!schema) return Err(schema.error());
  auto version = read_string(*(*f)[1]);
  if (!version) return Err(version.error());
  auto released = read_string(*(*f)[2]);
  if (!released) return Err(released.error());
  auto targets = read_manifest_targets(*(*f)[3]);
  if (!targets) return Err(targets.error());
  // read_unsigned has already capped the value at the u32 maximum, so the cast loses nothing.
  m.schema_version = static_cast<std::uint32_t>(*schema);
  m.version = std::move(*version);
  m.released_at = std::move(*released);
  m.targets = std::move(*targets);
  return m;
}

}  // namespace velmora::update
