// Colour maths: premultiplied alpha, contrast and the heat-map overlay.

#include "style/color.hpp"

#include <limits>

#include <gtest/gtest.h>

namespace velmora::ui {
namespace {

// Black is the darkest result possible, so a background too dark for a ratio of 3 ends at black
// rather than at a lighter colour. Darkening scales the channels together to keep the hue:
// 0x66D9EF becomes 0x3F8694, where 102, 217 and 239 each shrink to about 0.62 of their value.
TEST(EnsureContrast, KeepsLegibleColoursAndDarkensTheRest) {
  struct Case {
    std::uint32_t bg, fg, want;
  } cases[] = {
      {0x2A2B26, 0x66D9EF, 0x66D9EF},                                  // ratio about 8.65
      {0xDEDCD3, 0x66D9EF, 0x3F8694},                                  // 1.20 raised to about 3.03
      {0xDEDCD3, 0xC2700A, 0xB76A09}, {0xDEDCD3, 0xCF4438, 0xCF4438},  // about 3.37 already
      {0x2A2B26, 0xFD971F, 0xFD971F}, {0x2A2B26, 0xF9685F, 0xF9685F},
      {0x000000, 0x101010, 0x000000},  // not even black reaches 3: black
  };
  for (const Case& c : cases)
    EXPECT_EQ(ensure_contrast(rgb_hex(c.bg), rgb_hex(c.fg)), rgb_hex(c.want)) << std::hex << c.fg;
}

// A colour that already passes must come back untouched, alpha 200 included; only the darkening
// path discards alpha.
TEST(EnsureContrast, PassingColourKeepsItsAlphaDarkenedOneIsOpaque) {
  Rgba translucent = with_alpha(rgb_hex(0xFFFFFF), 200);
  EXPECT_EQ(ensure_contrast(rgb_hex(0x000000), translucent), translucent);
  // Too dark on black: darkening cannot help, the result is opaque black.
  Rgba dim = with_alpha(rgb_hex(0x404040), 200);
  EXPECT_EQ(ensure_contrast(rgb_hex(0x000000), dim), rgb_hex(0x000000));
}

// The upper end is (1.0 + 0.05) / (0.0 + 0.05) = 21 for white against black, and equal colours
// give exactly 1.
TEST(ContrastRatio, Extremes) {
  EXPECT_DOUBLE_EQ(contrast_ratio(rgb_hex(0x000000), rgb_hex(0xFFFFFF)), 21.0);
  EXPECT_DOUBLE_EQ(contrast_ratio(rgb_hex(0x777777), rgb_hex(0x777777)), 1.0);
  EXPECT_NEAR(contrast_ratio(rgb_hex(0x2A2B26), rgb_hex(0x66D9EF)), 8.65, 0.01);
}

// Each channel is multiplied by alpha / 255 and rounded to nearest: for alpha 0x21 = 33, 102 * 33
// / 255 = 13.2 gives 13 and 239 * 33 / 255 = 30.9 gives 31.
TEST(WithAlpha, PremultipliesInEncodedValues) {
  EXPECT_EQ(with_alpha(rgb_hex(0x66D9EF), 0x21), (Rgba{13, 28, 31, 33}));
  EXPECT_EQ(with_alpha(rgb_hex(0x66D9EF), 0x29), (Rgba{16, 35, 38, 41}));
  EXPECT_EQ(with_alpha(rgb_hex(0x66D9EF), 0), (Rgba{0, 0, 0, 0}));
  EXPECT_EQ(with_alpha(rgb_hex(0x66D9EF), 255), rgb_hex(0x66D9EF));
  // floor(x + 0.5) at the exact halves: 1 * 255 / 255 ... and 255 * 1 / 255.
  EXPECT_EQ(with_alpha(Rgba{255, 1, 128, 255}, 1), (Rgba{1, 0, 1, 1}));
  // The counters are int because a std::uint8_t would wrap from 255 to 0 and the loop would not
  // end. Steps of 5 still reach channel value 255.
  for (int a = 0; a < 256; ++a)
    for (int c = 0; c < 256; c += 5) {
      Rgba out =
          with_alpha(Rgba{static_cast<std::uint8_t>(c), 0, 0, 255}, static_cast<std::uint8_t>(a));
      ASSERT_EQ(out.r, static_cast<int>(c * a / 255.0 + 0.5)) << c << " " << a;
    }
}

// Fading scales alpha along with the colour, which keeps the result premultiplied: 144 * 0.35 =
// 50.4 gives 50 and 255 * 0.35 = 89.25 gives 89.
TEST(ScaledAndStraight, FadeAllChannelsAndUndoPremultiplication) {
  EXPECT_EQ(scaled(rgb_hex(0x90928B), 0.35f), (Rgba{50, 51, 49, 89}));
  EXPECT_EQ(scaled(Rgba{10, 20, 30, 40}, 0.0f), (Rgba{0, 0, 0, 0}));
  // Undoing the premultiplication loses at most the rounding of the product.
  Rgba back = to_straight(with_alpha(rgb_hex(0x66D9EF), 0x47));
  // At alpha 71 one premultiplied step is worth 255 / 71, about 3.6 straight steps, so rounding by
  // half a step can move a channel by almost 2.
  EXPECT_NEAR(back.r, 0x66, 2);
  EXPECT_NEAR(back.g, 0xD9, 2);
  EXPECT_NEAR(back.b, 0xEF, 2);
  EXPECT_EQ(back.a, 0x47);
  // Alpha 0 has no straight colour to recover and must not lead to a division by zero.
  EXPECT_EQ(to_straight(Rgba{0, 0, 0, 0}), (Rgba{0, 0, 0, 0}));
  EXPECT_EQ(to_straight(rgb_hex(0x123456)), rgb_hex(0x123456));
}

// The fraction is held to 0..1, so 2 gives the same alpha as 1 and -1 the same as 0. Even at 0 the
// overlay keeps alpha 12, and at full base it stops at 216, short of opaque. NaN gives alpha 0,
// hence no overlay.
TEST(HeatOverlay, AlphaFollowsTheFractionWithinItsBounds) {
  const Rgba green = rgb_hex(0xA6E22E);
  struct Case {
    float base, t;
    int alpha;
  } cases[] = {
      {0.45f, 0.0f, 12},  {0.45f, 1.0f, 114}, {0.45f, 2.0f, 114},
      {0.45f, -1.0f, 12}, {1.0f, 1.0f, 216},  {0.45f, std::numeric_limits<float>::quiet_NaN(), 0},
  };
  for (const Case& c : cases) {
    Rgba out = heat_overlay_color(green, c.base, c.t);
    EXPECT_EQ(out.a, c.alpha) << c.base << " " << c.t;
    // The whole colour is compared, which also proves that the channels are premultiplied with the
    // same alpha.
    EXPECT_EQ(out, with_alpha(green, static_cast<std::uint8_t>(c.alpha)));
  }
}

}  // namespace
}  // namespace velmora::ui
