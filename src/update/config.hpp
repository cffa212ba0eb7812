#pragma once
// Where updates come from and whom to trust. The built-in values are build
// settings; an empty origin disables updating (no thread is started). Tests
// pass their own loopback origin, CA file, keys and data directory.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace velmora::update {

inline constexpr std::uint64_t kMaxSignedBody = 10 * 1024 * 1024;  // manifest and signature
// The artifact's digest is checked only after it has arrived: cap it so a
// wrong URL cannot fill the disk first. A body announced above the cap is
// refused before anything is written.
inline constexpr std::uint64_t kMaxArtifactBytes = std::uint64_t{1} << 30;

struct UpdateConfig {
  std::string origin;                    // "https://host[:port]", no trailing slash
  std::string ca_file;                   // empty: the system's trust store
  std::vector<std::string> public_keys;  // minisign public keys (base64), tried in order
  // Unset: the per-user data directory. Set to an empty path: there is none.
  std::optional<std::filesystem::path> data_dir;
  std::uint64_t max_artifact_bytes = kMaxArtifactBytes;
};

// The build's own origin and keys.
UpdateConfig built_in_config();

// "<data dir>/updates", or none without a data directory.
std::optional<std::filesystem::path> updates_dir(const UpdateConfig& config);

}  // namespace velmora::update
