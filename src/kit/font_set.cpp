/*
 * Keeps a list of baked fonts keyed by family and rounded size, and grows it as text asks for
 * more. Lookups that find no entry append one, and glyph misses seen while measuring widen that
 * entry's set; both raise a dirty flag. The next build drops stale entries, hands the atlas one
 * config per fallback source and lowers the flag. Face numbers are indices into this list, so one
 * obtained before a build must not be used after it.
 */
#include "kit/font_set.hpp"

#include <cassert>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <type_traits>

#include <imgui.h>
#include <imgui_freetype.h>

#include "kit/font_data.hpp"
#include "kit/utf8.hpp"

namespace velmora::kit {

static_assert(std::is_same_v<ImWchar, std::uint16_t>,
              "the glyph ranges assume the library's 16-bit ImWchar");

namespace {

// Quarter points: close enough to draw any requested size from its bake.
float quantise(float size) {
  // Written as a negated test so that NaN, which fails every comparison, also ends up at 0.5.
  if (!(size > 0.5f)) size = 0.5f;
  if (size > 400.0f) size = 400.0f;
  // Nearby requests share a bake: 13.1 becomes 52.4, rounds to 52 and gives 13.0, while 13.2 gives
  // 13.25.
  return std::round(size * 4.0f) / 4.0f;
}

// ImFontAtlas::AddFont copies the font file of every config it is given,
// even one marked as not owned: with the fallback families that is several
// megabytes of copying and fresh pages per baked size, most of a first
// build. The built-in fonts live as long as the program, so the config
// borrows them; the atlas frees only data it owns, which these are not.
ImFont* add_borrowed_font(ImFontAtlas& atlas, const ImFontConfig& cfg) {
  if (!cfg.MergeMode) atlas.Fonts.push_back(IM_NEW(ImFont));
  atlas.ConfigData.push_back(cfg);
  ImFontConfig& added = atlas.ConfigData.back();
  added.FontDataOwnedByAtlas = false;
  // A merged source arrives without a target and joins the font pushed last, so a family's sources
  // must be added back to back.
  if (!added.DstFont) added.DstFont = atlas.Fonts.back();
  if (added.DstFont->EllipsisChar == static_cast<ImWchar>(-1))
    added.DstFont->EllipsisChar = cfg.EllipsisChar;
  // Any texture built earlier lacks this font, so it is discarded and made again when next
  // requested.
  atlas.TexReady = false;
  atlas.ClearTexData();
  return added.DstFont;
}

}  // namespace

FontDefinitions program_font_definitions() {
  FontDefinitions d = default_font_definitions();
  install_program_fonts(d);
  return d;
}

FontSet::FontSet(FontDefinitions defs) : defs_(std::move(defs)), sources_(kFamilyCount) {
  for (std::size_t f = 0; f < kFamilyCount; ++f) {
    for (const std::string& key : defs_.family(family_name(static_cast<Family>(f)))) {
      const EmbeddedFont* font = find_embedded_font(key);
      assert(font && "font families may only name built-in fonts");
      // With asserts compiled out, an unknown key is skipped and the rest of the list keeps its
      // fallback order.
      if (!font) continue;
      sources_[f].push_back({font->data.data(), static_cast<int>(font->data.size())});
    }
  }
}

std::uint32_t FontSet::entry_index(Family family, float size) {
  float q = quantise(size);
  for (std::uint32_t i = 0; i < entries_.size(); ++i) {
    if (entries_[i].family == family && entries_[i].size == q) return i;
  }
  Entry e;
  e.family = family;
  e.size = q;
  e.glyphs = base_glyphs(family);
  // Counting creation as a use keeps the next build from dropping an unpinned size before it was
  // ever baked.
  e.last_used = frame_;
  entries_.push_back(std::move(e));
  dirty_ = true;
  return static_cast<std::uint32_t>(entries_.size() - 1);
}

void FontSet::require(Family family, float size, std::span<const char32_t> glyphs) {
  Entry& e = entries_[entry_index(family, size)];
  e.pinned = true;
  for (char32_t c : glyphs) {
    if (c > kMaxBakedCodepoint || e.glyphs.contains(c)) continue;
    e.glyphs.add(c);
    dirty_ = true;
  }
}

void FontSet::require(Family family, float size) {
  entries_[entry_index(family, size)].pinned = true;
}

void FontSet::build(ImFontAtlas& atlas, float pixels_per_point) {
  ppp_ = pixels_per_point > 0 ? pixels_per_point : 1.0f;
  ++generation_;
  // A size last used in frame 100 survives a build in frame 700 and goes in frame 701. Erasing
  // shifts later entries down but keeps their order.
  std::erase_if(entries_, [&](const Entry& e) {
    return !e.pinned && e.last_used + kKeepUnusedFrames < frame_;
  });
  atlas.FontBuilderIO = ImGuiFreeType::GetBuilderForFreeType();
  atlas.FontBuilderFlags = ImGuiFreeTypeBuilderFlags_LightHinting;
  atlas.Flags |= ImFontAtlasFlags_NoPowerOfTwoHeight;
  for (Entry& e : entries_) {
    e.font = nullptr;
    // The atlas keeps a pointer to these ranges until it rasterises, so they live in the entry
    // instead of a local.
    e.ranges = e.glyphs.to_ranges();
    const std::vector<Source>& srcs = sources_[static_cast<std::size_t>(e.family)];
    for (std::size_t i = 0; i < srcs.size(); ++i) {
      ImFontConfig cfg;
      cfg.FontData =
          const_cast<unsigned char*>(srcs[i].data);  // read only; the atlas does not own it
      cfg.FontDataSize = srcs[i].size;
      cfg.FontDataOwnedByAtlas = false;
      cfg.SizePixels = e.size * ppp_;
      cfg.OversampleH = 1;
      cfg.OversampleV = 1;
      // The first source creates the font; later ones only fill in code points it lacks.
      cfg.MergeMode = i > 0;
      cfg.GlyphRanges = e.ranges.data();
      std::snprintf(cfg.Name, sizeof cfg.Name, "%s %.2f pt", family_name(e.family).data(),
                    static_cast<double>(e.size));
      ImFont* f = add_borrowed_font(atlas, cfg);
      if (i == 0) e.font = f;
    }
  }
  dirty_ = false;
}

void FontSet::rebuild(ImFontAtlas& atlas, float pixels_per_point) {
  // Clearing destroys the ImFont objects, so the entries' pointers dangle until build replaces
  // them.
  atlas.Clear();
  build(atlas, pixels_per_point);
  atlas.Build();
}

ImFont* FontSet::drawable(const Entry& e) const {
  if (e.font) return e.font;
  // Pending: the baked size of the same family nearest in ratio.
  ImFont* best = nullptr;
  float best_d = 0;
  for (const Entry& o : entries_) {
    if (o.family != e.family || !o.font) continue;
    // Distance is measured as a ratio: for 12 points, a baked 17 (0.35) beats a baked 8 (0.41),
    // although 8 is closer by subtraction.
    float d = std::fabs(std::log(o.size / e.size));
    if (!best || d < best_d) best = o.font, best_d = d;
  }
  return best ? best : default_font();
}

ImFont* FontSet::default_font() const {
  for (const Entry& e : entries_) {
    if (e.font) return e.font;
  }
  return nullptr;
}

ImFont* FontSet::font(Family family, float size) {
  Entry& e = entries_[entry_index(family, size)];
  e.last_used = frame_;
  return drawable(e);
}

bool FontSet::has_glyph(Family family, float size, char32_t c) {
  Entry& e = entries_[entry_index(family, size)];
  // The range test comes before the cast, which would otherwise cut a larger value down to an
  // unrelated 16-bit code point.
  return e.font && c <= kMaxBakedCodepoint &&
         e.font->FindGlyphNoFallback(static_cast<ImWchar>(c)) != nullptr;
}

std::size_t FontSet::baked_font_count() const {
  std::size_t n = 0;
  for (const Entry& e : entries_)
    n += e.font ? 1 : 0;
  return n;
}

std::uint32_t FontSet::face(Family family, float size) {
  std::uint32_t i = entry_index(family, size);
  entries_[i].last_used = frame_;
  return i;
}

void FontSet::record_missing(Entry& e, char32_t c) {
  // A code point stays in the set even if no source font has it, so it triggers one rebuild rather
  // than one per measurement.
  if (e.glyphs.contains(c) || e.glyphs.size() >= kMaxGlyphsPerFont) return;
  CodepointSpan span = e.family == Family::Lucide ? CodepointSpan{c, c} : coverage_span(c);
  e.glyphs.add_range(span.first, span.last);
  dirty_ = true;
}

// Measures in points with whichever font would be drawn, but records misses on the requested
// entry, so its own bake gains the glyph.
float FontSet::advance(std::uint32_t face, char32_t c) {
  Entry& e = entries_[face];
  ImFont* f = drawable(e);
  if (c > kMaxBakedCodepoint) c = kReplacementChar;
  if (!f || f->FontSize <= 0) {
    record_missing(e, c);
    return e.size * 0.5f;
  }
  const ImFontGlyph* g = f->FindGlyphNoFallback(static_cast<ImWchar>(c));
  if (!g) {
    record_missing(e, c);
    // The icon family has no fallback: a missing icon takes no room.
    if (e.family == Family::Lucide) return 0;
    g = f->FallbackGlyph;
    if (!g) return e.size * 0.5f;
  }
  // The advance is in baked pixels; dividing by the font's pixel size removes both the display
  // scale and any substitute's size. At 14 points baked at 28 pixels, an advance of 15 gives 7.5
  // points.
  return g->AdvanceX * e.size / f->FontSize;
}

float FontSet::line_height(std::uint32_t face) {
  return entries_[face].size;
}

}  // namespace velmora::kit
