// The session file reader; a session it reads is written and read again to
// the same text.

#include <cstdint>
#include <string>

#include "fuzz_input.hpp"
#include "session/session_text.hpp"

using namespace velmora;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  auto s = session::read_session_text(text);
  if (!s) return 0;
  const std::string first = session::write_session_text(*s);
  auto again = session::read_session_text(first);
  if (!again) {
    std::fprintf(stderr, "%s\n%s\n", again.error().message.c_str(), first.c_str());
    fuzz::finding("a written session does not read back");
  }
  VELMORA_FUZZ_CHECK(session::write_session_text(*again) == first);
  return 0;
}
