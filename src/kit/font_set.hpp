#pragma once
// The baked fonts: one ImFont per (family, size) in use, each baked at its
// pixel size (points x pixels per point) from the family's fallback list,
// merged in order so a glyph comes from the first font that has it.
//
// Coverage grows on demand: a code point that text meets and the baked font
// lacks is recorded (with its small script block), needs_rebuild() turns
// true, and the next build between frames adds it. Sizes asked for that are
// not baked yet draw from the nearest baked size of the family until then.
// ImFont pointers stay valid until the next build. Main thread only.

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "kit/font_defs.hpp"
#include "kit/glyph_set.hpp"
#include "kit/text_layout.hpp"

struct ImFont;
struct ImFontAtlas;

namespace velmora::kit {

class FontSet final : public FontMetrics {
 public:
  // A font needs at most this many code points; beyond it, further missing
  // ones show the fallback glyph (keeps the atlas texture bounded).
  static constexpr std::size_t kMaxGlyphsPerFont = 6000;
  // Sizes not used for this many frames are dropped at the next build.
  static constexpr std::uint64_t kKeepUnusedFrames = 600;

  // Every key the families name must be a built-in font.
  explicit FontSet(FontDefinitions defs);

  // Sizes baked from the next build on and never dropped (the text styles).
  // The first one required is ImGui's default font.
  void require(Family family, float size);
  // As require, with code points to bake from the first build on (icons a
  // frame is known to draw, which would otherwise each cost a rebuild).
  void require(Family family, float size, std::span<const char32_t> glyphs);

  // Fills a cleared atlas for `pixels_per_point`; the texture is built when
  // the renderer asks the atlas for it.
  void build(ImFontAtlas& atlas, float pixels_per_point);
  // Clears the atlas, builds it and its texture data (headless use).
  void rebuild(ImFontAtlas& atlas, float pixels_per_point);

  // New sizes or code points since the last build.
  bool needs_rebuild() const { return dirty_; }
  std::uint64_t generation() const { return generation_; }
  float pixels_per_point() const { return ppp_; }
  void begin_frame() { ++frame_; }

  // The font to draw (family, size) with this frame: the baked one, or the
  // nearest baked size of the family while that one is pending. Null before
  // the first build.
  ImFont* font(Family family, float size);
  ImFont* default_font() const;

  // Whether the baked font for (family, size) holds `c` (tests, diagnostics).
  bool has_glyph(Family family, float size, char32_t c);
  std::size_t baked_font_count() const;
  const FontDefinitions& definitions() const { return defs_; }

  // FontMetrics.
  std::uint32_t face(Family family, float size) override;
  float advance(std::uint32_t face, char32_t c) override;
  float line_height(std::uint32_t face) override;

 private:
  struct Entry {
    Family family = Family::Proportional;
    float size = 0;                     // points, quantised
    GlyphSet glyphs;                    // what to bake
    std::vector<std::uint16_t> ranges;  // the glyph ranges handed to the atlas
    ImFont* font = nullptr;             // null until baked
    std::uint64_t last_used = 0;
    bool pinned = false;
  };
  struct Source {
    const unsigned char* data = nullptr;
    int size = 0;
  };

  std::uint32_t entry_index(Family family, float size);
  ImFont* drawable(const Entry& e) const;
  void record_missing(Entry& e, char32_t c);

  FontDefinitions defs_;
  std::vector<std::vector<Source>> sources_;  // per Family
  std::vector<Entry> entries_;
  std::uint64_t frame_ = 0;
  std::uint64_t generation_ = 0;
  float ppp_ = 1.0f;
  bool dirty_ = true;
};

// The toolkit defaults with the program's fonts installed.
FontDefinitions program_font_definitions();

}  // namespace velmora::kit
