// The scale fields' percent texts, their strict reading and the range.

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "toolbar_logic/settings_menu.hpp"

namespace velmora::ui {
namespace {

// The value is scaled by 100 and rounded to a whole percent: 1.006 becomes 100.6 and shows as
// "101%", 0.994 becomes 99.4 and shows as "99%". NaN still yields a readable "0%".
TEST(SettingsMenu, PercentFormat) {
  struct Case {
    double v;
    const char* text;
  };
  const Case cases[] = {{1.0, "100%"}, {1.25, "125%"},  {0.8, "80%"},   {2.0, "200%"},
                        {0.6, "60%"},  {1.006, "101%"}, {0.994, "99%"}, {std::nan(""), "0%"}};
  for (const Case& c : cases)
    EXPECT_EQ(percent_drag_format(c.v), c.text) << c.v;
  // 0.8f widens to a double slightly above 0.8, so the rounding must absorb that error.
  EXPECT_EQ(percent_drag_format(static_cast<float>(0.8f)), "80%") << "the stored float";
}

TEST(SettingsMenu, PercentParse) {
  struct Case {
    const char* text;
    std::optional<double> want;
  };
  // Blanks around the number and trailing percent signs are dropped, then the whole rest must be
  // one finite decimal number, which is divided by 100: ".5" gives 0.005. No range applies here,
  // so "-5" parses to -0.05.
  const Case cases[] = {
      {"125", 1.25}, {"125%", 1.25}, {" 125 % ", 1.25}, {"125%%", 1.25}, {"  80\t", 0.8},
      {"+150", 1.5}, {"-5", -0.05},  {"1e2", 1.0},      {".5", 0.005},   {"5.", 0.05},
      {"%125", {}},  {"", {}},       {"%", {}},         {"abc", {}},     {"12a", {}},
      {"1 2", {}},   {"nan", {}},    {"NaN%", {}},      {"inf", {}},     {"-infinity", {}},
      {"0x10", {}},  {"1e400", {}},  {"1e", {}},        {"+", {}},       {"12%5", {}},
      {"--5", {}},
  };
  for (const Case& c : cases) {
    const auto got = percent_drag_parse(c.text);
    ASSERT_EQ(got.has_value(), c.want.has_value()) << "'" << c.text << "'";
    if (got) {
      EXPECT_DOUBLE_EQ(*got, *c.want) << "'" << c.text << "'";
    }
  }
}

TEST(SettingsMenu, ScalesStayInRangeAndFinite) {
  const ScaleField& ui = ui_size_field();
  const ScaleField& text = text_size_field();
  // Follows a typed entry: text that does not parse keeps the current scale, and a parsed value is
  // settled into the field's range, so "59" becomes 0.59 and then 0.6.
  auto typed = [](const ScaleField& f, const char* s, float current) {
    const auto v = percent_drag_parse(s);
    return v ? settle_scale(*v, current, f.lo, f.hi) : current;
  };
  EXPECT_EQ(typed(ui, "250", 1.0f), 2.0f);
  EXPECT_EQ(typed(ui, "250%", 1.0f), 2.0f);
  EXPECT_EQ(typed(ui, "50", 1.0f), 0.8f);
  EXPECT_EQ(typed(text, "60%", 1.0f), 0.6f);
  EXPECT_EQ(typed(text, "59", 1.0f), 0.6f);
  EXPECT_EQ(typed(text, "letters", 1.3f), 1.3f);
  EXPECT_FLOAT_EQ(typed(text, "125", 1.0f), 1.25f);

  const double inf = std::numeric_limits<double>::infinity();
  // Non-finite values are not clamped: infinity keeps the current 1.5 instead of becoming 2.0. If
  // the current scale is NaN too, 1.0 is the fallback.
  EXPECT_EQ(settle_scale(std::nan(""), 1.5f, 0.8f, 2.0f), 1.5f);
  EXPECT_EQ(settle_scale(inf, 1.5f, 0.8f, 2.0f), 1.5f);
  EXPECT_EQ(settle_scale(-inf, 1.5f, 0.8f, 2.0f), 1.5f);
  EXPECT_EQ(settle_scale(std::nan(""), std::nanf(""), 0.8f, 2.0f), 1.0f);

  EXPECT_EQ(ui.label, "UI Size");
  EXPECT_EQ(text.label, "Text Size");
  EXPECT_TRUE(text.tooltip.ends_with("Default 100%."));
}

TEST(SettingsMenu, Toggles) {
  EXPECT_EQ(toggled_theme(Theme::Dark), Theme::Light);
  EXPECT_EQ(toggled_theme(Theme::Light), Theme::Dark);
  EXPECT_EQ(toggled_density(Density::Compact), Density::Comfortable);
  EXPECT_EQ(toggled_density(Density::Comfortable), Density::Compact);
  // The argument is the inverse of the tick: false means the box is ticked.
  EXPECT_TRUE(warn_extra_columns_ticked(false)) << "ticked by default";
  EXPECT_FALSE(warn_extra_columns_ticked(true));
}

}  // namespace
}  // namespace velmora::ui
