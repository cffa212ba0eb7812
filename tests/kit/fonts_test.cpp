// Font families, glyph sets, and glyph coverage growing on a real atlas
// baked from the embedded fonts (no ImGui context or window needed).

#include <imgui.h>

#include <gtest/gtest.h>

#include "kit/font_data.hpp"
#include "kit/font_defs.hpp"
#include "kit/font_set.hpp"
#include "kit/glyph_set.hpp"

namespace velmora::kit {
namespace {

using Keys = std::vector<std::string>;

TEST(FontDefinitions, ProgramFamiliesInFallbackOrder) {
  FontDefinitions d = program_font_definitions();
  EXPECT_EQ(d.family("monospace"), (Keys{"JetBrainsMono", "DejaVuSansMono", "DroidSansFallback"}));
  EXPECT_EQ(d.family("mono_bold"),
            (Keys{"JetBrainsMono-Bold", "JetBrainsMono", "DejaVuSansMono", "DroidSansFallback"}));
  EXPECT_EQ(d.family("mono_italic"),
            (Keys{"JetBrainsMono-Italic", "JetBrainsMono", "DejaVuSansMono", "DroidSansFallback"}));
  EXPECT_EQ(d.family("lucide"), (Keys{"Lucide"}));
  EXPECT_EQ(d.family("proportional"), default_font_definitions().family("proportional"));
  for (const std::string& key : d.font_keys)
    EXPECT_NE(find_embedded_font(key), nullptr) << key;
}

TEST(FontDefinitions, BoldTailSkipsTheRegularFace) {
  // Without a monospace family the family is created and the tail is empty.
  FontDefinitions bare;
  install_program_fonts(bare);
  EXPECT_EQ(bare.family("monospace"), (Keys{"JetBrainsMono"}));
  EXPECT_EQ(bare.family("mono_bold"), (Keys{"JetBrainsMono-Bold", "JetBrainsMono"}));
  EXPECT_EQ(bare.family("mono_italic"), (Keys{"JetBrainsMono-Italic", "JetBrainsMono"}));

  // The regular face is listed once in mono_bold wherever it sat before.
  FontDefinitions d;
  d.families["monospace"] = {"A", "JetBrainsMono", "B"};
  std::size_t cursor = 0;
  EXPECT_EQ(next_other_font_name(d, cursor), "A");
  EXPECT_EQ(next_other_font_name(d, cursor), "B");
  EXPECT_EQ(next_other_font_name(d, cursor), std::nullopt);
  install_program_fonts(d);
  EXPECT_EQ(d.family("mono_bold"), (Keys{"JetBrainsMono-Bold", "JetBrainsMono", "A", "B"}));
  EXPECT_EQ(d.family("mono_italic"), (Keys{"JetBrainsMono-Italic", "JetBrainsMono", "A", "B"}));

  FontDefinitions none;
  cursor = 0;
  EXPECT_EQ(next_other_font_name(none, cursor), std::nullopt);
}

TEST(GlyphSet, RangesAndCoverageSpans) {
  GlyphSet s;
  s.add_range(0x41, 0x43);
  s.add(0x45);
  EXPECT_FALSE(s.add(0x45));
  EXPECT_FALSE(s.add(0x1F600));  // beyond the 16-bit glyph index
  EXPECT_EQ(s.to_ranges(), (std::vector<std::uint16_t>{0x41, 0x43, 0x45, 0x45, 0}));
  EXPECT_TRUE(GlyphSet().to_ranges() == std::vector<std::uint16_t>{0});

  EXPECT_EQ(coverage_span(0x416).first, 0x400u);  // Ж brings all of Cyrillic
  EXPECT_EQ(coverage_span(0x416).last, 0x4FFu);
  EXPECT_EQ(coverage_span(0x3042).first, 0x3040u);  // kana blocks whole
  EXPECT_EQ(coverage_span(0x65E5).first, 0x65E5u);  // ideographs one by one
  EXPECT_EQ(coverage_span(0x65E5).last, 0x65E5u);

  GlyphSet base = base_glyphs(Family::Proportional);
  for (char32_t c : {U'a', U'é', U'…', U'≈', U'Σ', U'μ', U'σ', U'ø', U'—', U'\uFFFD'})
    EXPECT_TRUE(base.contains(c)) << static_cast<unsigned>(c);
}

class FontSetTest : public ::testing::Test {
 protected:
  FontSetTest() : fonts(program_font_definitions()) {
    fonts.require(Family::Proportional, 12.5f);
    fonts.require(Family::Monospace, 12.0f);
    fonts.require(Family::MonoBold, 12.0f);
    fonts.require(Family::Lucide, 15.0f);
    fonts.rebuild(atlas, 1.0f);
  }
  float adv(Family f, float size, char32_t c) { return fonts.advance(fonts.face(f, size), c); }

  FontSet fonts;
  ImFontAtlas atlas;
};

TEST_F(FontSetTest, TheAtlasReadsTheBuiltInFontBytesInPlace) {
  // Copying a font file per baked size made most of a first build's cost;
  // a config that owned its bytes would free the built-in data on Clear.
  ASSERT_FALSE(atlas.ConfigData.empty());
  for (const ImFontConfig& cfg : atlas.ConfigData) {
    EXPECT_FALSE(cfg.FontDataOwnedByAtlas) << cfg.Name;
    bool built_in = false;
    for (const EmbeddedFont& f : embedded_fonts())
      built_in = built_in || (cfg.FontData == f.data.data() &&
                              cfg.FontDataSize == static_cast<int>(f.data.size()));
    EXPECT_TRUE(built_in) << cfg.Name;
  }
  fonts.rebuild(atlas, 1.0f);
  EXPECT_TRUE(fonts.has_glyph(Family::MonoBold, 12, U'é'));
}

TEST_F(FontSetTest, MissingCodepointsAreRecordedAndBakedByTheNextBuild) {
  EXPECT_FALSE(fonts.needs_rebuild());
  EXPECT_FALSE(fonts.has_glyph(Family::Monospace, 12, U'Ж'));
  adv(Family::Monospace, 12, U'Ж');
  adv(Family::Monospace, 12, U'日');
  adv(Family::Monospace, 12, U'ა');  // Georgian: not in JetBrains Mono
  adv(Family::MonoBold, 12, U'ა');
  adv(Family::Proportional, 12.5f, U'ひ');
  EXPECT_TRUE(fonts.needs_rebuild());
  std::uint64_t gen = fonts.generation();
  fonts.rebuild(atlas, 1.0f);
  EXPECT_GT(fonts.generation(), gen);
  EXPECT_FALSE(fonts.needs_rebuild());

  EXPECT_TRUE(fonts.has_glyph(Family::Monospace, 12, U'Ж'));
  EXPECT_TRUE(fonts.has_glyph(Family::Monospace, 12, U'я'));    // its whole block came along
  EXPECT_TRUE(fonts.has_glyph(Family::Monospace, 12, U'日'));   // from the CJK fallback
  EXPECT_FALSE(fonts.has_glyph(Family::Monospace, 12, U'本'));  // ideographs come one by one
  EXPECT_TRUE(fonts.has_glyph(Family::Monospace, 12, U'ა'));    // from the second monospace font
  EXPECT_TRUE(fonts.has_glyph(Family::MonoBold, 12, U'ა'));     // bold falls back down the chain
  EXPECT_TRUE(fonts.has_glyph(Family::Proportional, 12.5f, U'ひ'));
  EXPECT_FALSE(fonts.has_glyph(Family::Proportional, 12.5f, U'Ж'));  // only where it was met
  // CJK glyphs from the fallback are wider than the monospace cell.
  EXPECT_GT(adv(Family::Monospace, 12, U'日'), adv(Family::Monospace, 12, U'0') * 1.5f);
}

TEST_F(FontSetTest, UnavailableCodepointsAskForOneRebuildOnly) {
  // The icon family has no fallback: a letter takes no room and stays missing.
  EXPECT_EQ(adv(Family::Lucide, 15, U'A'), 0.0f);
  EXPECT_TRUE(fonts.needs_rebuild());
  fonts.rebuild(atlas, 1.0f);
  EXPECT_FALSE(fonts.has_glyph(Family::Lucide, 15, U'A'));
  EXPECT_EQ(adv(Family::Lucide, 15, U'A'), 0.0f);
  EXPECT_FALSE(fonts.needs_rebuild());
  EXPECT_TRUE(fonts.has_glyph(Family::Lucide, 15, 0xE06C));

  // Beyond the BMP nothing can be baked: the fallback glyph, no rebuild.
  float w = adv(Family::Proportional, 12.5f, U'😀');
  EXPECT_GT(w, 0.0f);
  EXPECT_FALSE(fonts.needs_rebuild());
}

TEST_F(FontSetTest, NewSizesDrawFromTheNearestUntilBaked) {
  std::size_t baked = fonts.baked_font_count();
  ImFont* stand_in = fonts.font(Family::Proportional, 20.0f);
  ASSERT_NE(stand_in, nullptr);
  EXPECT_EQ(stand_in->FontSize, 12.5f);
  EXPECT_TRUE(fonts.needs_rebuild());
  fonts.rebuild(atlas, 2.0f);
  EXPECT_EQ(fonts.baked_font_count(), baked + 1);
  EXPECT_EQ(fonts.font(Family::Proportional, 20.0f)->FontSize, 40.0f);  // crisp at 2 px per point

  // Advances are in points whatever the pixel density.
  float at2 = adv(Family::Monospace, 12, U'0');
  fonts.rebuild(atlas, 1.0f);
  EXPECT_NEAR(adv(Family::Monospace, 12, U'0'), at2, 0.6f);
  // Sizes are line heights (ascender to descender, 1.32 em in JetBrains
  // Mono), and a digit is 0.6 em wide.
  EXPECT_NEAR(at2, 12 * 0.6f / 1.32f, 0.3f);

  // A size unused for long is dropped at a build; required sizes stay.
  for (std::uint64_t i = 0; i <= FontSet::kKeepUnusedFrames + 1; ++i)
    fonts.begin_frame();
  fonts.rebuild(atlas, 1.0f);
  EXPECT_EQ(fonts.baked_font_count(), baked);
  EXPECT_TRUE(fonts.has_glyph(Family::Monospace, 12, U'0'));
}

}  // namespace
}  // namespace velmora::kit
