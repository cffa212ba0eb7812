// The key-value store of app.ron and the preferences record it carries under
// "velm_prefs": both read anything without failing badly, and what they read
// is written and read again to the same value.

#include <cstdint>
#include <string>

#include "fuzz_input.hpp"
#include "ron/kv_store.hpp"
#include "session/prefs.hpp"

using namespace velmora;

namespace {

void check_prefs(const std::string& stored) {
  const session::Prefs p = session::read_prefs(&stored);
  const std::string written = session::write_prefs(p);
  const session::Prefs again = session::read_prefs(&written);
  VELMORA_FUZZ_CHECK(session::write_prefs(again) == written);
  // Clamping makes every scale usable, whatever was stored.
  const session::Prefs c = session::clamp_prefs(p);
  VELMORA_FUZZ_CHECK(c.interface_scale == c.interface_scale);
  VELMORA_FUZZ_CHECK(c.cell_font_scale == c.cell_font_scale);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  check_prefs(text);
  auto map = ron::read_kv_text(text);
  if (!map) return 0;
  auto written = ron::write_kv_text(*map);
  VELMORA_FUZZ_CHECK(written.has_value());
  auto again = ron::read_kv_text(*written);
  VELMORA_FUZZ_CHECK(again.has_value());
  VELMORA_FUZZ_CHECK(*again == *map);
  if (auto it = map->find("velm_prefs"); it != map->end()) check_prefs(it->second);
  return 0;
}
