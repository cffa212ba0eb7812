/*
 * Fills the update configuration from build macros, each empty unless the build defines it, and
 * derives the updates directory.
 */
#include "update/config.hpp"

#include "core/files.hpp"

#ifndef VELMORA_UPDATE_ORIGIN
#define VELMORA_UPDATE_ORIGIN ""
#endif
#ifndef VELMORA_UPDATE_PUBKEY1
#define VELMORA_UPDATE_PUBKEY1 ""
#endif
#ifndef VELMORA_UPDATE_PUBKEY2
#define VELMORA_UPDATE_PUBKEY2 ""
#endif

namespace velmora::update {

UpdateConfig built_in_config() {
  UpdateConfig c;
  c.origin = VELMORA_UPDATE_ORIGIN;
  while (!c.origin.empty() && c.origin.back() == '/')
    c.origin.pop_back();
  // Both slots are always tried in order; an empty slot never verifies.
  c.public_keys = {VELMORA_UPDATE_PUBKEY1, VELMORA_UPDATE_PUBKEY2};
  return c;
}

std::optional<std::filesystem::path> updates_dir(const UpdateConfig& config) {
  std::optional<std::filesystem::path> base = config.data_dir ? config.data_dir : data_dir();
  // An empty base would otherwise give a relative "updates" under the working directory.
  if (!base || base->empty()) return std::nullopt;
  return *base / "updates";
}

}  // namespace velmora::update
