/*
 * Decodes the PNG linked into the program and returns its pixels as an image that owns its own
 * copy.
 */
#include "app_window/icon.hpp"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include <stb_image.h>

extern const unsigned char velmora_icon_runtime[];
extern const std::size_t velmora_icon_runtime_size;

namespace velmora::app::window {

runner::RgbaImage window_icon() {
  int w = 0, h = 0, channels = 0;
  // The final 4 forces four channels whatever the file holds; the copy below relies on it to read
  // 128 * 128 * 4 = 65536 bytes.
  unsigned char* px = stbi_load_from_memory(
      velmora_icon_runtime, static_cast<int>(velmora_icon_runtime_size), &w, &h, &channels, 4);
  if (!px || w != 128 || h != 128) {
    std::fprintf(stderr, "assets/icons/icon-runtime.png is a checked-in, known-good PNG\n");
    std::abort();
  }
  runner::RgbaImage img{w, h,
                        std::vector<std::uint8_t>(px, px + static_cast<std::size_t>(w) * h * 4)};
  stbi_image_free(px);
  return img;
}

}  // namespace velmora::app::window
