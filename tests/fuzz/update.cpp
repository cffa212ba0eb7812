// The release manifest and the minisign signature readers. The first byte
// picks the reader; a signature is also verified against a fixed key, which
// must never accept it (the fuzzer cannot forge Ed25519).

#include <cstdint>
#include <string>
#include <vector>

#include "fuzz_input.hpp"
#include "update/manifest.hpp"
#include "update/minisign.hpp"

using namespace velmora;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzz::Input in(data, size);
  const bool manifest = in.flag();
  const std::string_view text = in.rest();
  if (manifest) {
    (void)update::read_manifest(text);
    return 0;
  }
  (void)update::parse_minisign_signature(text);
  (void)update::decode_base64(text);
  static const std::vector<std::string> kKeys = {
      "RWQf6LRCGA9i53mlYecO4IzT51TGPpvWucNSCh1CBM0QTaLn73Y7GFO3"};
  VELMORA_FUZZ_CHECK(!update::verify_minisign(text, kKeys, "message"));
  return 0;
}
