#pragma once
// The release manifest and the record readers shared with "staged.json".

#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include <tl/expected.hpp>

#include "update/json_dom.hpp"

namespace velmora::update {

inline constexpr std::string_view kTargetTriple = "x86_64-unknown-linux-gnu";

struct Artifact {
  std::string url;
  std::string sha256;      // hexadecimal, any letter case
  std::uint64_t size = 0;  // informational only
};

struct TargetEntry {
  Artifact installer;
  Artifact update;
};

struct Manifest {
  std::uint32_t schema_version = 0;
  std::string version;
  std::string released_at;
  std::map<std::string, TargetEntry> targets;  // a repeated triple: the later entry wins
};

// Each record is an object (unknown keys skipped, duplicates and missing
// fields refused) or an array of exactly its fields in order.
tl::expected<Manifest, std::string> read_manifest(std::string_view bytes);

// The field values of a record in `names` order. Arrays are accepted only when
// `allow_array`.
tl::expected<std::vector<const JsonNode*>, std::string> record_fields(
    const JsonNode& node, std::string_view record, const std::vector<std::string_view>& names,
    bool allow_array);

tl::expected<std::string, std::string> read_string(const JsonNode& node);

}  // namespace velmora::update
