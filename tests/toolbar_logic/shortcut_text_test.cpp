// Shortcut texts in the three naming styles, the hover templates and the
// shortcut window's size.

#include <gtest/gtest.h>

#include "toolbar_logic/shortcut_text.hpp"
#include "toolbar_logic/shortcuts_table.hpp"

namespace velmora::ui {
namespace {

struct ShortcutCase {
  KeyModifiers mods;
  Key key;
  ShortcutStyle style;
  const char* text;
};

TEST(ShortcutText, FormatsModifiersAndKeysPerStyle) {
  constexpr KeyModifiers kAll{true, true, true, false, true};
  const ShortcutCase cases[] = {
      {kCommand, Key::F, ShortcutStyle::Names, "Ctrl+F"},
      {kShift, Key::Enter, ShortcutStyle::Names, "Shift+Enter"},
      {kNoMods, Key::Escape, ShortcutStyle::Names, "Escape"},
      {kCommand, Key::Equals, ShortcutStyle::Names, "Ctrl+Equals"},
      {kCommand, Key::Minus, ShortcutStyle::Names, "Ctrl+Minus"},
      {kCommand, Key::PageDown, ShortcutStyle::Names, "Ctrl+PageDown"},
      // ctrl and command both set still name Ctrl once; Alt before Shift.
      {kAll, Key::A, ShortcutStyle::Names, "Ctrl+Alt+Shift+A"},
      {kCtrl, Key::Y, ShortcutStyle::Names, "Ctrl+Y"},
      {kCommand, Key::A, ShortcutStyle::MacSymbols, "\u2318A"},
      {kCommand, Key::Minus, ShortcutStyle::MacSymbols, "\u2318\u2212"},
      {kCommand, Key::Equals, ShortcutStyle::MacSymbols, "\u2318="},
      {kNoMods, Key::ArrowDown, ShortcutStyle::MacSymbols, "\u23F7"},
      {kAll, Key::A, ShortcutStyle::MacSymbols, "\u2303\u21E7\u2325\u2318A"},
      {kAll, Key::A, ShortcutStyle::MacNames, "Ctrl+Shift+Option+Cmd+A"},
      {kCommand, Key::Minus, ShortcutStyle::MacNames, "Cmd+Minus"},
  };
  for (const ShortcutCase& c : cases)
    EXPECT_EQ(format_shortcut(c.mods, c.key, c.style), c.text);
}

TEST(ShortcutText, HoverTemplatesHaveTwoSpacesBeforeTheParenthesis) {
  const ShortcutStyle s = ShortcutStyle::Names;
  EXPECT_EQ(close_hover_text(s), "Close  (Escape)");
  EXPECT_EQ(hover_with_shortcut("Find", format_shortcut(kCommand, Key::F, s)), "Find  (Ctrl+F)");
  EXPECT_EQ(hover_with_shortcut("Previous match", format_shortcut(kShift, Key::Enter, s)),
            "Previous match  (Shift+Enter)");
}

TEST(ShortcutsWindow, SizeFollowsTheScreenWithinLimits) {
  EXPECT_EQ(shortcuts_window_size(600, 1000).width, 560.0f);
  EXPECT_EQ(shortcuts_window_size(2000, 1000).width, 860.0f);
  EXPECT_FLOAT_EQ(shortcuts_window_size(1000, 1000).width, 700.0f);
  EXPECT_EQ(shortcuts_window_size(1000, 300).max_height, 400.0f);
  EXPECT_FLOAT_EQ(shortcuts_window_size(1000, 1000).max_height, 850.0f);
}

}  // namespace
}  // namespace velmora::ui
