#pragma once
// The lower-case hexadecimal SHA-256 digest every step of an update compares:
// the download, the check of a stage and the copy into place.

#include <cstddef>
#include <optional>
#include <span>
#include <string>

namespace velmora::update {

// 64 lower-case hex digits of a 32-byte digest. Inline: the update module
// (built apart from the program's libraries) uses it too.
inline std::string digest_hex(std::span<const unsigned char, 32> digest) {
  static constexpr char kHex[] = "0123456789abcdef";
  std::string out;
  out.reserve(2 * digest.size());
  for (unsigned char b : digest) {
    out.push_back(kHex[b >> 4]);
    out.push_back(kHex[b & 15]);
  }
  return out;
}

// Streaming SHA-256 through the update module. `start` is empty when the
// module cannot be loaded (net_api_error says why).
class Sha256 {
 public:
  static std::optional<Sha256> start();
  void update(const void* data, std::size_t len);
  // 64 lower-case hex digits; the hasher is spent afterwards.
  std::string final_hex();

 private:
  Sha256() = default;
  alignas(64) unsigned char state_[256];
};

}  // namespace velmora::update
