#pragma once
// The lower-case hexadecimal SHA-256 digest every step of an update compares:
// the download, the check of a stage and the copy into place.

#include <cstddef>
#include <optional>
#include <string>

namespace velmora::update {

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
