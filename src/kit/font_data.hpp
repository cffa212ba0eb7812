#pragma once
// The font files built into the executable, by font key. The bytes are
// embedded at build time from the installed font packages; nothing here is
// read from disk at run time.

#include <cstddef>
#include <span>
#include <string_view>

namespace velmora::kit {

struct EmbeddedFont {
  std::string_view key;  // "JetBrainsMono", "Lucide", ...
  std::span<const unsigned char> data;
};

// Every built-in font, in a fixed order.
std::span<const EmbeddedFont> embedded_fonts();

// The font registered under `key`, or null.
const EmbeddedFont* find_embedded_font(std::string_view key);

}  // namespace velmora::kit
