#pragma once
// The updater's transport and crypto live in a shared module shipped beside
// the executable, loaded the first time the updater needs them: a normal run
// (no update origin, nothing staged) never maps libcurl, its TLS stack or
// libsodium, which would otherwise cost every start tens of milliseconds of
// library loading before `main`. The table below is the module's whole
// surface; both sides are built from this header in one build.

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "update/error.hpp"
#include "update/http.hpp"

namespace velmora::update {

// Bumped whenever a member changes, so a stale module is refused, not called.
inline constexpr int kNetApiVersion = 1;
inline constexpr char kNetModuleName[] = "libvelmora-update-net.so";
inline constexpr char kNetApiSymbol[] = "velmora_update_net_api";

struct NetApi {
  int version;
  UpdateResult<std::string> (*fetch_bytes)(std::string_view url, const HttpOptions& options,
                                           std::uint64_t limit);
  UpdateResult<Download> (*download_to_file)(std::string_view url,
                                             const std::filesystem::path& path,
                                             const HttpOptions& options, std::uint64_t limit);
  // Strict base64 (standard alphabet, padded); false on any other byte.
  bool (*decode_base64)(std::string_view text, std::vector<std::uint8_t>& out);
  void (*blake2b_512)(const unsigned char* data, std::size_t len, unsigned char out[64]);
  bool (*ed25519_verify)(const unsigned char signature[64], const unsigned char* message,
                         std::size_t len, const unsigned char public_key[32]);
  // Streaming SHA-256 over caller-owned state of `sha256_state_size` bytes.
  std::size_t sha256_state_size;
  void (*sha256_init)(void* state);
  void (*sha256_update)(void* state, const unsigned char* data, std::size_t len);
  void (*sha256_final)(void* state, unsigned char out[32]);
};

// Loads the module once (thread-safe): first from the executable's own
// directory, then by name through the usual library search (the test
// programs' run path). Null when it cannot be loaded or is of another
// version; `net_api_error` then says why.
const NetApi* net_api();
std::string net_api_error();

}  // namespace velmora::update
