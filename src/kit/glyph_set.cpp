#include "kit/glyph_set.hpp"

#include <array>

#include "kit/icons.hpp"

namespace velmora::kit {

bool GlyphSet::add(char32_t c) {
  if (c > kMaxBakedCodepoint || bits_.test(c)) return false;
  bits_.set(c);
  return true;
}

void GlyphSet::add_range(char32_t first, char32_t last) {
  if (last > kMaxBakedCodepoint) last = kMaxBakedCodepoint;
  for (char32_t c = first; c <= last; ++c)
    bits_.set(c);
}

std::vector<std::uint16_t> GlyphSet::to_ranges() const {
  std::vector<std::uint16_t> out;
  char32_t c = 1;  // 0 terminates the list, so it can never be baked
  while (c <= kMaxBakedCodepoint) {
    if (!bits_.test(c)) {
      ++c;
      continue;
    }
    char32_t first = c;
    while (c + 1 <= kMaxBakedCodepoint && bits_.test(c + 1))
      ++c;
    out.push_back(static_cast<std::uint16_t>(first));
    out.push_back(static_cast<std::uint16_t>(c));
    ++c;
  }
  out.push_back(0);
  return out;
}

GlyphSet base_glyphs(Family family) {
  GlyphSet s;
  if (family == Family::Lucide) {
    for (char32_t c : kKitIcons)
      s.add(c);
    return s;
  }
  s.add_range(0x20, 0x7E);
  s.add_range(0xA0, 0xFF);
  s.add_range(0x2010, 0x2027);  // dashes, quotes, bullets, "…"
  s.add_range(0x2030, 0x203A);
  constexpr std::array<char32_t, 24> kSymbols = {
      0x03A3, 0x03BC, 0x03C3,          // Σ μ σ
      0x20AC,                          // €
      0x2190, 0x2191, 0x2192, 0x2193,  // arrows
      0x21E7, 0x2303, 0x2318, 0x2325,  // ⇧ ⌃ ⌘ ⌥
      0x23CE, 0x232B,                  // ⏎ ⌫
      0x23F4, 0x23F5, 0x23F6, 0x23F7,  // ⏴ ⏵ ⏶ ⏷
      0x2212, 0x2248, 0x2260, 0x2264, 0x2265,
      0xFFFD,  // shown for anything that cannot be drawn
  };
  for (char32_t c : kSymbols)
    s.add(c);
  return s;
}

CodepointSpan coverage_span(char32_t c) {
  // Blocks small enough to bake whole.
  static constexpr std::array<CodepointSpan, 33> kBlocks = {{
      {0x0100, 0x017F},  // Latin Extended-A
      {0x0180, 0x024F},  // Latin Extended-B
      {0x0250, 0x02AF},  // IPA
      {0x02B0, 0x02FF},  // spacing modifiers
      {0x0300, 0x036F},  // combining marks
      {0x0370, 0x03FF},  // Greek
      {0x0400, 0x04FF},  // Cyrillic
      {0x0500, 0x052F},  // Cyrillic Supplement
      {0x0530, 0x058F},  // Armenian
      {0x0590, 0x05FF},  // Hebrew
      {0x0600, 0x06FF},  // Arabic
      {0x0E00, 0x0E7F},  // Thai
      {0x10A0, 0x10FF},  // Georgian
      {0x1E00, 0x1EFF},  // Latin Extended Additional
      {0x1F00, 0x1FFF},  // Greek Extended
      {0x2000, 0x206F},  // general punctuation
      {0x2070, 0x209F},  // super- and subscripts
      {0x20A0, 0x20CF},  // currency
      {0x2100, 0x214F},  // letterlike
      {0x2150, 0x218F},  // number forms
      {0x2190, 0x21FF},  // arrows
      {0x2200, 0x22FF},  // mathematical operators
      {0x2300, 0x23FF},  // miscellaneous technical
      {0x2460, 0x24FF},  // enclosed alphanumerics
      {0x2500, 0x257F},  // box drawing
      {0x2580, 0x259F},  // block elements
      {0x25A0, 0x25FF},  // geometric shapes
      {0x2600, 0x26FF},  // miscellaneous symbols
      {0x2700, 0x27BF},  // dingbats
      {0x3000, 0x303F},  // CJK symbols and punctuation
      {0x3040, 0x309F},  // Hiragana
      {0x30A0, 0x30FF},  // Katakana
      {0xFF00, 0xFFEF},  // half- and full-width forms
  }};
  for (const CodepointSpan& b : kBlocks) {
    if (c >= b.first && c <= b.last) return b;
  }
  return {c, c};
}

}  // namespace velmora::kit
