#pragma once
// The staged build: "staged.json" and its artifact in the updates directory.
// read_staged_update re-verifies the artifact every time it hands out a
// record. Called from the update-check thread and, at start-up, the main
// thread; no lock: each step replaces or deletes whole files only.

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "core/result.hpp"
#include "update/error.hpp"

namespace velmora::update {

struct StagedUpdate {
  std::string version;  // canonical semantic version
  std::string target_triple;
  std::string artifact_path;  // a file directly inside the updates directory
  std::string sha256;         // the manifest's text, letter case kept
  bool verified = false;
};

inline constexpr std::string_view kStagedFile = "staged.json";
inline constexpr std::string_view kJustUpdatedFile = "just_updated.txt";

// Lowercase hex SHA-256 of a whole file, read in 64 KiB chunks. An Io error
// is the file's; any other kind means nothing could be hashed (no update module).
Result<std::string> sha256_file_hex(const std::filesystem::path& path);

// Equal length and equal after folding ASCII capitals.
bool hex_digest_equal(std::string_view a, std::string_view b);

// The record, only when verified and its artifact hashes to the recorded
// digest. Unreadable or non-UTF-8 file: none, nothing deleted. Any field
// error, or an artifact path outside `updates`: "staged.json" deleted, no
// other file touched. Unverified, artifact missing or unreadable, or hash
// mismatch: both files deleted. No hasher (no update module): none, nothing deleted.
std::optional<StagedUpdate> read_staged_update(const std::filesystem::path& updates);

// Pretty JSON, fields in order, no final line feed. Fails on non-UTF-8 text.
UpdateResult<std::string> staged_json_text(const StagedUpdate& staged);

// The artifact's file name from its URL: the part after the last "/",
// "update-payload" when empty. Names that could clash with our own files or
// are not plain names are refused (Other).
UpdateResult<std::string> artifact_file_name(std::string_view url);

// Writes ".staged-{pid}.json.tmp" and renames it to "staged.json".
UpdateResult<void> publish_staged(const std::filesystem::path& updates, std::string_view text);

}  // namespace velmora::update
