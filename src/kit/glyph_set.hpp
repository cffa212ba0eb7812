#pragma once
// Which code points a baked font holds. The toolkit's glyph index is 16-bit,
// so only the Basic Multilingual Plane can be baked; anything above it shows
// the fallback glyph.

#include <bitset>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "kit/font_defs.hpp"

namespace velmora::kit {

inline constexpr char32_t kMaxBakedCodepoint = 0xFFFF;

class GlyphSet {
 public:
  bool contains(char32_t c) const { return c <= kMaxBakedCodepoint && bits_.test(c); }
  // Adds `c`; returns whether it was new. Values above the BMP are refused.
  bool add(char32_t c);
  void add_range(char32_t first, char32_t last);
  std::size_t size() const { return bits_.count(); }

  // Inclusive ranges (first, last, first, last, ..., 0) as the atlas wants them.
  std::vector<std::uint16_t> to_ranges() const;

 private:
  std::bitset<kMaxBakedCodepoint + 1> bits_;
};

// What every font of `family` holds from its first bake: ASCII, Latin-1 and
// the symbols the interface itself prints ("…", "—", "≈", "Σ", "μ", "σ", key
// glyphs, arrows), or for the icon family the icons the kit draws.
GlyphSet base_glyphs(Family family);

// The code points to add when `c` turns up in text and is missing: the whole
// block for small alphabetic and symbol blocks (so one rebuild makes a script
// readable), `c` alone inside large blocks such as CJK ideographs or Hangul.
// Returns (first, last).
struct CodepointSpan {
  char32_t first = 0;
  char32_t last = 0;
};
CodepointSpan coverage_span(char32_t c);

}  // namespace velmora::kit
