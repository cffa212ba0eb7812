#pragma once
// Verification of detached minisign signatures (prehashed Ed25519 over
// BLAKE2b-512, plus the global signature over the trusted comment).
// Pure functions, safe on any thread; the crypto runs in the update module
// (net_api.hpp), and without it nothing decodes or verifies.

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace velmora::update {

struct MinisignSignature {
  std::array<std::uint8_t, 2> algorithm{};  // "Ed" legacy or "ED" prehashed
  std::array<std::uint8_t, 8> key_id{};
  std::array<std::uint8_t, 64> signature{};
  std::string trusted_comment;
  std::array<std::uint8_t, 64> global_signature{};
};

// Reads the signature file (already known to be UTF-8): lines split at LF with
// one CR before it dropped; only the first four lines count. None when malformed.
std::optional<MinisignSignature> parse_minisign_signature(std::string_view text);

// True when `key_b64` (56 base64 characters: "Ed", key id, Ed25519 key)
// verifies `message` under `sig`. Legacy signatures never verify.
bool verify_with_key(const MinisignSignature& sig, std::string_view key_b64,
                     std::string_view message);

// Tries the keys in order; true when one verifies.
bool verify_minisign(std::string_view signature_text, const std::vector<std::string>& keys,
                     std::string_view message);

// Strict padded base64 that must consume the whole input.
std::optional<std::vector<std::uint8_t>> decode_base64(std::string_view text);

}  // namespace velmora::update
