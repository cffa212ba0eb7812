// The RON reader, and the writer on everything it reads: the written text
// must read back, and writing that again must give the same text, in both
// layouts.

#include <cstdint>
#include <string>

#include "fuzz_input.hpp"
#include "ron/parse.hpp"
#include "ron/write.hpp"

using namespace velmora;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  auto doc = ron::parse(text);
  if (!doc) return 0;
  for (ron::Style style : {ron::Style::Pretty, ron::Style::Compact}) {
    auto first = ron::write(doc->root, style);
    // Every name and string read from valid UTF-8 has a written form.
    VELMORA_FUZZ_CHECK(first.has_value());
    auto again = ron::parse(*first);
    if (!again) {
      std::fprintf(stderr, "written text does not read back: %s\n%s\n",
                   again.error().message.c_str(), first->c_str());
      fuzz::finding("round trip");
    }
    auto second = ron::write(again->root, style);
    VELMORA_FUZZ_CHECK(second.has_value());
    VELMORA_FUZZ_CHECK(*second == *first);
  }
  return 0;
}
