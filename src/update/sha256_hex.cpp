/*
 * Computes SHA-256 through the update module's functions; update and final_hex use the module
 * unchecked because a hasher only comes from a start that found it.
 */
#include "update/sha256_hex.hpp"

#include "update/net_api.hpp"

namespace velmora::update {

std::optional<Sha256> Sha256::start() {
  const NetApi* api = net_api();
  // The module sets its state size; one larger than the buffer is refused.
  if (!api || api->sha256_state_size > sizeof(state_)) return std::nullopt;
  Sha256 h;
  api->sha256_init(h.state_);
  return h;
}

void Sha256::update(const void* data, std::size_t len) {
  net_api()->sha256_update(state_, static_cast<const unsigned char*>(data), len);
}

std::string Sha256::final_hex() {
  unsigned char digest[32];
  net_api()->sha256_final(state_, digest);
  return digest_hex(digest);
}

}  // namespace velmora::update
