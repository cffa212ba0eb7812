/*
 * Views the embedded notice bytes as text and parses them on the first call into a static that
 * later callers share by reference.
 */
#include "licenses/notices_asset.hpp"

#include <cstddef>

extern const unsigned char velmora_licence_notices[];
extern const std::size_t velmora_licence_notices_size;

namespace velmora::ui {

std::string_view builtin_licence_notices_text() {
  return {reinterpret_cast<const char*>(velmora_licence_notices), velmora_licence_notices_size};
}

const LicenceNotices& builtin_licence_notices() {
  static const LicenceNotices notices = parse_licence_notices(builtin_licence_notices_text());
  return notices;
}

}  // namespace velmora::ui
