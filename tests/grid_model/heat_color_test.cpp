// Heat-map fills and colour interpolation.

#include <limits>

#include <gtest/gtest.h>

#include "grid_model/heat_color.hpp"

namespace velmora::grid {
namespace {

using view::HeatColor;
using view::HeatMode;

// Checks how a heat fraction becomes a translucent fill and how two stored colours are mixed.
// heat_color takes a fraction from 0 to 1 and picks a palette overlay, a run of stops or the
// two-sided diverging scale. cell_heat_color sits in front of it, turning a cell's value and its
// column's range into that fraction, or into no colour at all. Fills are premultiplied, so
// expected values come from a single with_alpha call, and several tests guard against a second
// one.
const ui::Palette& pal() {
  return ui::palette(ui::Theme::Dark);
}

// The custom stops are filled in for every mode and colour, so a test of another colour would fail
// if they leaked into it. No row limit is set here.
view::HeatSpec spec(HeatMode mode, HeatColor color) {
  view::HeatSpec s;
  s.mode = mode;
  s.color = color;
  s.custom_min = {255, 0, 0};
  s.custom_mid = {255, 255, 255};
  s.custom_max = {0, 0, 200};
  return s;
}

// Premultiplying (r, g, b) at alpha a once.
ui::Rgba once(std::uint32_t hex, std::uint8_t a) {
  return ui::with_alpha(ui::rgb_hex(hex), a);
}

TEST(HeatColor, DivergingAlphasAndSides) {
  struct Case {
    double t;
    std::size_t colour;
    std::uint8_t alpha;
  };
  // Alpha is 0.06 + 0.8 * |t - 0.5|, so 0.25 gives 0.26. The exact middle belongs to the blue
  // side, and fractions outside 0 to 1 are held at the ends.
  const Case cases[] = {
      {0.5, ui::pal::kBlue, 15},                              // truncate(0.06 * 255)
      {0.0, ui::pal::kRed, 117},                              // truncate(0.46 * 255)
      {1.0, ui::pal::kBlue, 117}, {0.25, ui::pal::kRed, 66},  // truncate(0.26 * 255)
      {-3.0, ui::pal::kRed, 117}, {7.0, ui::pal::kBlue, 117},
  };
  // The colour choice is ignored, Custom included.
  for (HeatColor colour : {HeatColor::Accent, HeatColor::Viridis, HeatColor::Custom}) {
    for (const Case& c : cases) {
      const ui::Rgba got = heat_color(spec(HeatMode::Diverging, colour), pal(), c.t);
      EXPECT_EQ(got.a, c.alpha) << c.t;
      EXPECT_EQ(got, ui::with_alpha(pal()[c.colour], c.alpha)) << c.t;
    }
  }
}

TEST(HeatColor, PaletteOverlaysFadeFromFiveToFortyFivePercent) {
  const std::pair<HeatColor, std::size_t> colours[] = {{HeatColor::Accent, ui::pal::kAccent},
                                                       {HeatColor::Green, ui::pal::kGreen},
                                                       {HeatColor::Orange, ui::pal::kOrange},
                                                       {HeatColor::Red, ui::pal::kRed},
                                                       {HeatColor::Purple, ui::pal::kPurple}};
  // Linear and Log must match here because heat_color receives a finished fraction; the mode adds
  // no second scaling.
  for (HeatMode mode : {HeatMode::Linear, HeatMode::Log}) {
    for (const auto& [colour, index] : colours) {
      const view::HeatSpec s = spec(mode, colour);
      // The product is 12.75 and is cut to 12; rounding would give 13. The 114.75 and 63.75 below
      // tell the two apart in the same way.
      EXPECT_EQ(heat_color(s, pal(), 0.0), ui::with_alpha(pal()[index], 12));   // 0.05 * 255
      EXPECT_EQ(heat_color(s, pal(), 1.0), ui::with_alpha(pal()[index], 114));  // 0.45 * 255
      EXPECT_EQ(heat_color(s, pal(), 0.5), ui::with_alpha(pal()[index], 63));   // 0.25 * 255
      EXPECT_EQ(heat_color(s, pal(), -1.0), heat_color(s, pal(), 0.0));
      EXPECT_EQ(heat_color(s, pal(), 2.0), heat_color(s, pal(), 1.0));
    }
  }
}

TEST(HeatColor, ViridisStopsArePremultipliedOnce) {
  const view::HeatSpec s = spec(HeatMode::Linear, HeatColor::Viridis);
  EXPECT_EQ(heat_color(s, pal(), 0.0), once(0x440154, 210));
  // The inner stops lie at 0.33 and 0.67, not at exact thirds, so these fractions hit the stored
  // colours without any mixing.
  EXPECT_EQ(heat_color(s, pal(), 0.33), once(0x3B528B, 210));
  EXPECT_EQ(heat_color(s, pal(), 0.67), once(0x21918C, 210));
  EXPECT_EQ(heat_color(s, pal(), 1.0), once(0xC8DC32, 210));
  EXPECT_EQ(heat_color(s, pal(), 5.0), once(0xC8DC32, 210));

  // Premultiplying the stored stop a second time would give
  // round(round(c * 210 / 255) * 210 / 255), a visibly darker fill.
  const ui::Rgba twice = ui::with_alpha(once(0x3B528B, 210), 210);
  // Red shows the loss: 59 * 210 / 255 rounds to 49, and 49 * 210 / 255 rounds to 40.
  EXPECT_EQ(twice, (ui::Rgba{40, 56, 94, 210}));
  EXPECT_NE(heat_color(s, pal(), 0.33), twice);
  EXPECT_EQ(heat_color(s, pal(), 0.33), (ui::Rgba{49, 68, 114, 210}));

  // Half way between the first two stops: the mean of the stored bytes.
  const ui::Rgba a = once(0x440154, 210);
  const ui::Rgba b = once(0x3B528B, 210);
  // 0.165 is half of 0.33, so the position within the first segment is 0.5.
  const ui::Rgba mid = heat_color(s, pal(), 0.165);
  EXPECT_EQ(mid, lerp_color(a, b, 0.5f));
  EXPECT_EQ(mid.a, 210);
  // A premultiplied channel can't exceed its alpha; a mix that broke this would be too bright when
  // blended.
  EXPECT_LE(mid.b, mid.a);
}

TEST(HeatColor, CustomRunsMinMidMaxAtAlpha153) {
  const view::HeatSpec s = spec(HeatMode::Linear, HeatColor::Custom);
  EXPECT_EQ(heat_color(s, pal(), 0.0), once(0xFF0000, 153));
  EXPECT_EQ(heat_color(s, pal(), 0.5), once(0xFFFFFF, 153));
  EXPECT_EQ(heat_color(s, pal(), 1.0), once(0x0000C8, 153));
  // A quarter of the way: half between min and mid, (255, 128, 128).
  EXPECT_EQ(heat_color(s, pal(), 0.25), once(0xFF8080, 153));
  EXPECT_EQ(heat_color(s, pal(), -0.5), heat_color(s, pal(), 0.0));
}

// NaN fails every ordered comparison, so a plain clamp by comparison can let it through to the
// byte conversion. The combinations cover the overlay, stop and diverging colours, and each must
// give fully transparent zero.
TEST(HeatColor, NanFractionIsNoHeat) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  for (HeatMode mode : {HeatMode::Linear, HeatMode::Diverging})
    for (HeatColor colour : {HeatColor::Accent, HeatColor::Viridis, HeatColor::Custom})
      EXPECT_EQ(heat_color(spec(mode, colour), pal(), nan), (ui::Rgba{0, 0, 0, 0}));
}

TEST(LerpColor, InterpolatesStoredBytesAndKeepsThemPremultiplied) {
  const ui::Rgba black{0, 0, 0, 255};
  const ui::Rgba white{255, 255, 255, 255};
  struct Case {
    ui::Rgba a, b;
    float t;
    ui::Rgba want;
  };
  // Halves round up for these values: in the mixed case 0.5 becomes 1 and 2.5 becomes 3. A
  // fraction outside 0 to 1 is held at the nearer end, and NaN gives the first colour.
  const Case cases[] = {
      {black, white, 0.0f, black},
      {black, white, 1.0f, white},
      {black, white, 0.5f, {128, 128, 128, 255}},  // 127.5 rounds away from zero
      {white, black, 0.5f, {128, 128, 128, 255}},
      {{0, 1, 2, 255}, {1, 0, 3, 255}, 0.5f, {1, 1, 3, 255}},
      {black, white, -1.0f, black},
      {black, white, 3.0f, white},
      {black, white, std::numeric_limits<float>::quiet_NaN(), black},
      // Translucent ends: every channel stays within its alpha.
      {{0, 0, 0, 0}, {200, 100, 50, 200}, 0.5f, {100, 50, 25, 100}},
  };
  for (const Case& c : cases) {
    const ui::Rgba got = lerp_color(c.a, c.b, c.t);
    EXPECT_EQ(got, c.want) << c.t;
    EXPECT_LE(std::max({got.r, got.g, got.b}), got.a);
  }
  // Premultiplying the mixed colour again would give this at alpha 100.
  EXPECT_NE(lerp_color({0, 0, 0, 0}, {200, 100, 50, 200}, 0.5f), (ui::Rgba{39, 20, 10, 100}));
}

TEST(CellHeatColor, UsesTheColumnScaleAndSkipsCellsWithoutHeat) {
  view::HeatSpec s = spec(HeatMode::Linear, HeatColor::Accent);
  // With the range 0 to 10, a value of 5 is the fraction 0.5.
  const buffer::ColumnRange range = buffer::MinMax{0.0, 10.0};
  EXPECT_EQ(cell_heat_color(s, pal(), 0, range, 5.0), heat_color(s, pal(), 0.5));
  EXPECT_EQ(cell_heat_color(s, pal(), 0, range, 10.0), heat_color(s, pal(), 1.0));
  EXPECT_EQ(cell_heat_color(s, pal(), 0, std::nullopt, 5.0), std::nullopt);
  EXPECT_EQ(cell_heat_color(s, pal(), 0, range, std::nullopt), std::nullopt);
  // A NaN cell gives no colour at all, unlike heat_color, which returns a transparent one for a
  // NaN fraction.
  EXPECT_EQ(cell_heat_color(s, pal(), 0, range, std::numeric_limits<double>::quiet_NaN()),
            std::nullopt);
  // Both ends of the row range are included: row 4 is still coloured, while rows 1 and 5 are not.
  s.rows = std::pair<std::uint64_t, std::uint64_t>{2, 4};
  EXPECT_EQ(cell_heat_color(s, pal(), 1, range, 5.0), std::nullopt);
  EXPECT_EQ(cell_heat_color(s, pal(), 4, range, 5.0), heat_color(s, pal(), 0.5));
  EXPECT_EQ(cell_heat_color(s, pal(), 5, range, 5.0), std::nullopt);
}

}  // namespace
}  // namespace velmora::grid
