// Palettes and the style a theme and density produce.

#include "style/style.hpp"

#include <gtest/gtest.h>

namespace velmora::ui {
namespace {

// Indices are part of the contract: plain numbers and the pal:: names address the same table, so
// reordering entries breaks this test even if the set of colours stays the same.
TEST(Palette, TablesAreOpaqueAndIndexedAsDocumented) {
  for (Theme t : {Theme::Dark, Theme::Light})
    for (const Rgba& c : palette(t))
      EXPECT_EQ(c.a, 255);
  const Palette& d = palette(Theme::Dark);
  const Palette& l = palette(Theme::Light);
  EXPECT_EQ(d[0], rgb_hex(0x1C1D1A));
  EXPECT_EQ(l[0], rgb_hex(0xECEBE4));
  EXPECT_EQ(d[pal::kWindowFill], rgb_hex(0x2A2B26));
  EXPECT_EQ(l[pal::kWindowFill], rgb_hex(0xDEDCD3));
  EXPECT_EQ(d[pal::kText], rgb_hex(0xE6E6DF));
  EXPECT_EQ(l[pal::kText], rgb_hex(0x2B2C27));
  EXPECT_EQ(d[11], rgb_hex(0x72746C));
  EXPECT_EQ(l[18], rgb_hex(0xB58900));
  EXPECT_EQ(d[21], rgb_hex(0x6B6D62));
  EXPECT_EQ(l[21], rgb_hex(0xB8B9AE));
  EXPECT_EQ(d[pal::kAccent], l[pal::kAccent]);  // the accent is shared
}

// The tints are 0x66D9EF premultiplied with different alphas: 0x21 for selection, 0x47 for hover
// and 0x29 for a hovered widget's fill. They use the undarkened colour in the light theme too,
// unlike the light theme's text and strokes.
TEST(Palette, TintsAreTheSameInBothThemes) {
  for (Theme t : {Theme::Dark, Theme::Light}) {
    EXPECT_EQ(selection_tint(palette(t)), (Rgba{13, 28, 31, 33}));
    EXPECT_EQ(hover_tint(palette(t)), with_alpha(rgb_hex(0x66D9EF), 0x47));
    EXPECT_EQ(theme_style(t, Density::Compact).hovered.bg_fill, (Rgba{16, 35, 38, 41}));
  }
}

// Text colours must be legible on the theme's window fill. On the light fill 0xDEDCD3 the colour
// 0x66D9EF reaches a ratio of only about 1.20, so the light style carries the darkened 0x3F8694,
// while 0xCF4438 already passes and stays as it is.
TEST(ThemeStyle, LegibleAccentWarningAndErrorPerTheme) {
  ThemeStyle dark = theme_style(Theme::Dark, Density::Compact);
  EXPECT_EQ(dark.hyperlink, rgb_hex(0x66D9EF));
  EXPECT_EQ(dark.warn, rgb_hex(0xFD971F));
  EXPECT_EQ(dark.error, rgb_hex(0xF9685F));
  ThemeStyle light = theme_style(Theme::Light, Density::Compact);
  EXPECT_EQ(light.hyperlink, rgb_hex(0x3F8694));
  // The hovered foreground takes the same darkened colour as the hyperlink.
  EXPECT_EQ(light.hovered.fg_stroke.color, rgb_hex(0x3F8694));
  EXPECT_EQ(light.warn, rgb_hex(0xB76A09));
  EXPECT_EQ(light.error, rgb_hex(0xCF4438));
  EXPECT_TRUE(dark.dark_mode);
  EXPECT_FALSE(light.dark_mode);
  // Black stays (0, 0, 0) under premultiplication, so a shadow's strength lies in its alpha alone.
  EXPECT_EQ(dark.window_shadow.color, (Rgba{0, 0, 0, 0x73}));
  EXPECT_EQ(light.popup_shadow.color, (Rgba{0, 0, 0, 0x3C}));
  // Widget outlines are invisible; resting widgets have no fill.
  EXPECT_EQ(dark.inactive.bg_stroke, Stroke{});
  EXPECT_EQ(dark.inactive.bg_fill, (Rgba{0, 0, 0, 0}));
  EXPECT_EQ(dark.inactive.fg_stroke, (Stroke{1.0f, rgb_hex(0xE6E6DF)}));
}

TEST(ThemeStyle, DensityChangesOnlyTheVerticalButtonPadding) {
  for (Theme t : {Theme::Dark, Theme::Light}) {
    ThemeStyle compact = theme_style(t, Density::Compact);
    ThemeStyle comfy = theme_style(t, Density::Comfortable);
    EXPECT_EQ(compact.button_padding, (Vec2{7.0f, 3.0f}));
    EXPECT_EQ(comfy.button_padding, (Vec2{7.0f, 5.0f}));
    // With the one permitted difference levelled out, comparing the whole styles catches any other
    // field that starts to depend on density.
    comfy.button_padding = compact.button_padding;
    EXPECT_EQ(comfy, compact);
    EXPECT_EQ(theme_style(t, Density::Compact), compact);  // applying twice changes nothing
  }
}

}  // namespace
}  // namespace velmora::ui
