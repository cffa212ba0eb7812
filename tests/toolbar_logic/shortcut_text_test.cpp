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

// The two cells of a section stay inside their column: at the window's
// minimum width the key cells wrap instead of running into the other column.
TEST(ShortcutsWindow, CellsStayInsideTheirColumn) {
  struct Case {
    float desc, key, column;
    ShortcutCellWidths want;
  };
  const Case cases[] = {
      {250.0f, 150.0f, 419.0f, {250.0f, 163.0f}},  // room for both: the description's own width
      {100.0f, 90.0f, 419.0f, {150.0f, 263.0f}},   // at least 150
      {250.0f, 150.0f, 269.0f, {150.0f, 113.0f}},  // 560 wide: the key cell wraps
      {200.0f, 60.0f, 269.0f, {200.0f, 63.0f}},    // a short key: the description keeps its width
      {250.0f, 150.0f, 100.0f, {150.0f, 1.0f}},    // narrower than 150: the description's minimum
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.desc << " + " << c.key << " in " << c.column);
    const ShortcutCellWidths w = shortcut_cell_widths(c.desc, c.key, 6.0f, c.column);
    EXPECT_FLOAT_EQ(w.description, c.want.description);
    EXPECT_FLOAT_EQ(w.key, c.want.key);
    if (c.column >= 156.0f) {
      EXPECT_LE(w.description + 6.0f + w.key, c.column);
    }
  }
}

}  // namespace
}  // namespace velmora::ui
