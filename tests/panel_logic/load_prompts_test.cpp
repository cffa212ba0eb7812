/*
 * Checks the small pure functions and constants behind the start screen, the parse error prompt
 * and the notice about ragged rows. Each takes plain values and returns numbers, labels or lists
 * of text pieces, so no tab or panel is needed.
 */
#include <gtest/gtest.h>

#include <limits>

#include "panel_logic/load_prompts.hpp"

namespace velmora::ui {
namespace {

using Kind = RaggedItem::Kind;

// Links in brackets, dimmed text between tildes.
std::string joined(const std::vector<RaggedItem>& items) {
  std::string out;
  for (const auto& i : items)
    out += i.kind == Kind::Link   ? "[" + i.text + "]"
           : i.kind == Kind::Weak ? "~" + i.text + "~"
                                  : i.text;
  return out;
}

TEST(EmptyState, TopSpaceNeverNegativeAndShortcutLabel) {
  // The space is half of what remains after 120: (520 - 120) / 2 = 200. Smaller heights and NaN
  // give 0.
  EXPECT_EQ(empty_state_top_space(100), 0.0f);
  EXPECT_EQ(empty_state_top_space(120), 0.0f);
  EXPECT_EQ(empty_state_top_space(520), 200.0f);
  EXPECT_EQ(empty_state_top_space(std::numeric_limits<float>::quiet_NaN()), 0.0f);
  EXPECT_EQ(empty_state_shortcut_label(ShortcutStyle::Names), "or press  Ctrl+O");
  EXPECT_TRUE(kEmptyStateTagline.starts_with("Velmora \u2014 "));
}

TEST(ParseChoices, OrderCodesAndAccent) {
  ASSERT_EQ(kParseChoices.size(), 3u);
  EXPECT_EQ(kParseChoices[0].label, "Retry");
  // The numeric codes are pinned as well as the labels, so reordering the choices or the enum
  // shows up here.
  EXPECT_EQ(static_cast<int>(kParseChoices[0].decision), 0);
  EXPECT_TRUE(kParseChoices[0].accent);
  EXPECT_EQ(kParseChoices[1].label, "Ignore");
  EXPECT_EQ(static_cast<int>(kParseChoices[1].decision), 1);
  EXPECT_EQ(kParseChoices[2].label, "Cancel");
  EXPECT_EQ(static_cast<int>(kParseChoices[2].decision), 2);
  EXPECT_FALSE(kParseChoices[2].accent);
}

TEST(RaggedNotice, LinkListsAndShowAll) {
  struct Case {
    std::vector<std::uint64_t> rows;
    std::uint64_t total;
    std::string first;
    bool show_all;
    std::string rest;
  };
  // At most three rows are named up front. With five known rows out of 10, "+7 more" is 10 - 3,
  // the rest lists rows 7 and 11, and 10 - 5 = 5 stay unlisted. Rows 4 and 9 out of 6 offer no
  // "show all", because no further row numbers are known.
  const std::vector<Case> cases = {
      {{4}, 1, "[row 4]", false, ""},
      {{4, 9, 12}, 3, "[row 4], [row 9], [row 12]", false, ""},
      {{4, 9, 12, 20}, 4, "[row 4], [row 9], [row 12], +1 more", true, "[row 20]"},
      {{2, 3, 5, 7, 11},
       10,
       "[row 2], [row 3], [row 5], +7 more",
       true,
       "[row 7], [row 11]~\u2026and 5 more, not listed individually~"},
      {{4, 9}, 6, "[row 4], [row 9], +4 more", false, ""},
      {{}, 2, "+2 more", false, ""},
  };
  for (const auto& c : cases) {
    const RaggedLists l = ragged_notice_lists(c.rows, c.total);
    EXPECT_EQ(joined(l.first), c.first);
    EXPECT_EQ(l.show_all, c.show_all);
    EXPECT_EQ(joined(l.rest), c.rest);
  }
  const RaggedLists l = ragged_notice_lists(std::vector<std::uint64_t>{4, 9, 12, 20}, 4);
  EXPECT_EQ(l.rest.front().row, 20u);  // the link's jump target
  EXPECT_EQ(ragged_hide_after_click(false), 1);
  EXPECT_EQ(ragged_hide_after_click(true), 0);
}

}  // namespace
}  // namespace velmora::ui
