// Shortcut texts in the three naming styles, the hover templates and the
// shortcut window's key cells.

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

TEST(ShortcutsWindow, SectionsHoldTheListedRows) {
  const ShortcutTable t = shortcut_help_sections();
  std::vector<std::pair<std::string, std::size_t>> shape;
  for (const auto* side : {&t.left, &t.right})
    for (const ShortcutSection& s : *side)
      shape.emplace_back(s.title, s.rows.size());
  const std::vector<std::pair<std::string, std::size_t>> expected{
      {"Navigation", 8}, {"Selection", 6}, {"Viewport", 3}, {"Tabs", 4},
      {"Edit", 1},       {"View", 5},      {"Help", 1}};
  EXPECT_EQ(shape, expected);
}

TEST(ShortcutsWindow, KeyCellsReadAsOnEachPlatform) {
  std::vector<std::string> linux_cells, mac_cells;
  const ShortcutTable t = shortcut_help_sections();
  for (const auto* side : {&t.left, &t.right})
    for (const ShortcutSection& s : *side)
      for (const ShortcutRow& r : s.rows) {
        linux_cells.push_back(shortcut_key_cell(r, ShortcutStyle::Names));
        mac_cells.push_back(shortcut_key_cell(r, ShortcutStyle::MacSymbols));
      }
  const std::vector<std::string> expected{"arrow keys",
                                          "Shift+arrow keys",
                                          "Home / End",
                                          "Shift+Home / End",
                                          "Ctrl+Home / End",
                                          "Ctrl+Shift+Home / End",
                                          "PageUp / PageDown",
                                          "Shift+PageUp / PageDown",
                                          "Ctrl+arrow keys",
                                          "Ctrl+A",
                                          "Ctrl+D",
                                          "Ctrl+Space",
                                          "Shift+Space",
                                          "Escape",
                                          "Alt+arrow keys",
                                          "Alt+PageUp / PageDown",
                                          "Alt+1..9, 0",
                                          "Ctrl+O",
                                          "Ctrl+W",
                                          "Ctrl+PageDown",
                                          "Ctrl+1..9, 0",
                                          "Ctrl+C",
                                          "Ctrl+F",
                                          "Ctrl+G",
                                          "Ctrl+J",
                                          "Ctrl+Equals",
                                          "Ctrl+Minus",
                                          "?"};
  EXPECT_EQ(linux_cells, expected);
  EXPECT_EQ(mac_cells[9], "\u2318A");            // Select all: no joiner
  EXPECT_EQ(mac_cells[1], "\u21E7+arrow keys");  // free text keeps "+"
  EXPECT_EQ(mac_cells[8], "\u2303+arrow keys");  // the Control key itself
  EXPECT_EQ(mac_cells[5], "\u21E7\u2318+Home / End");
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
