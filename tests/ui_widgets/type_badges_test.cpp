// The column type badges: their texts and colours, and the hover they follow.

#include "widgets/type_badges.hpp"

#include <imgui.h>

#include <gtest/gtest.h>

#include "kit/headless.hpp"

namespace velmora::ui {
namespace {

using kit::testing::Headless;

// Checks the text and colours as plain data first, then the hover through headless frames.
TEST(TypeBadges, FollowLastFrameHover) {
  const Palette& p = palette(Theme::Light);
  kit::StyledText num = dtype_badge_text(ColumnKind::Number, p, false);
  EXPECT_EQ(num.text, " NUM ");
  EXPECT_EQ(num.family, kit::Family::MonoBold);
  EXPECT_EQ(num.size, 9.0f);
  EXPECT_EQ(num.color, p[pal::kQuietIcon]);
  EXPECT_EQ(num.background.a, 0);
  kit::StyledText txt = dtype_badge_text(ColumnKind::Text, p, false);
  EXPECT_EQ(txt.text, " TXT ");
  EXPECT_EQ(txt.background, with_alpha(p[pal::kAccent], 0x29));
  EXPECT_EQ(txt.color, ensure_contrast(p[pal::kWindowFill], p[pal::kAccent]));
  // Hover gives the number badge the background that a text badge has at rest; unhovered, its own
  // has alpha 0.
  EXPECT_EQ(dtype_badge_text(ColumnKind::Number, p, true).background, txt.background);

  Headless h;
  constexpr kit::WidgetId kBadge = 77;
  kit::Response r;
  auto draw = [&] { r = dtype_badge(h.kit, ColumnKind::Number, h.kit.palette(), kBadge); };
  // The first frame only yields the badge's rectangle, which the pointer needs before the second
  // frame can report a hover.
  h.frame(draw);
  h.pointer(r.rect.center().x, r.rect.center().y);
  h.frame(draw);
  EXPECT_TRUE(r.hovered);
  EXPECT_EQ(ImGui::GetMouseCursor(), ImGuiMouseCursor_Hand);
  // One more frame, then the response is looked up by id instead of in r, which the lambda
  // overwrites.
  h.frame(draw);
  EXPECT_TRUE(h.kit.responses().previous(kBadge)->hovered);
}

}  // namespace
}  // namespace velmora::ui
