#pragma once
// The lower-case hexadecimal SHA-256 digest every step of an update compares:
// the download, the check of a stage and the copy into place.

#include <sodium.h>

#include <string>

namespace velmora::update {

// Finishes `state` and returns its digest as 64 lower-case hex digits.
std::string sha256_final_hex(crypto_hash_sha256_state& state);

}  // namespace velmora::update
