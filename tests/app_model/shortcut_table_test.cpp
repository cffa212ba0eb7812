// The shortcut table: the rows the shortcuts window lists, their key cells,
// and that every listed key is run by the shortcut handler.

#include "app_model/shortcut_table.hpp"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "app_fixture.hpp"
#include "app_model/shortcuts.hpp"

namespace velmora::app {
namespace {

// Both sides are flattened, left first, into one list of title and row count, so the order of the
// sections is checked along with their sizes. The counts add up to 28, the number of key cells the
// next test expects; a row added to the table needs a change in both tests.
TEST(ShortcutTable, SectionsHoldTheListedRows) {
  const ShortcutTable& t = shortcut_table();
  std::vector<std::pair<std::string, std::size_t>> shape;
  for (const auto* side : {&t.left, &t.right})
    for (const ShortcutSection& s : *side)
      shape.emplace_back(s.title, s.rows.size());
  const std::vector<std::pair<std::string, std::size_t>> expected{
      {"Navigation", 8}, {"Selection", 6}, {"Viewport", 3}, {"Tabs", 4},
      {"Edit", 1},       {"View", 5},      {"Help", 1}};
  EXPECT_EQ(shape, expected);
}

TEST(ShortcutTable, KeyCellsReadAsOnEachPlatform) {
  std::vector<std::string> linux_cells, mac_cells;
  const ShortcutTable& t = shortcut_table();
  for (const auto* side : {&t.left, &t.right})
    for (const ShortcutSection& s : *side)
      for (const ShortcutRow& r : s.rows) {
        linux_cells.push_back(shortcut_key_cell(r, ui::ShortcutStyle::Names));
        mac_cells.push_back(shortcut_key_cell(r, ui::ShortcutStyle::MacSymbols));
      }
  // One cell per row, in the order the loops above visit them: left side, then right, section by
  // section. A row moved within its section leaves the counts of the previous test alone but fails
  // here.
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
  // The indexes follow the Linux list above: 9 is Ctrl+A, 1 is Shift+arrow keys, 8 is Ctrl+arrow
  // keys and 5 is Ctrl+Shift+Home / End. A row inserted before one of them shifts these numbers
  // too.
  EXPECT_EQ(mac_cells[9], "\u2318A");            // Select all: no joiner
  EXPECT_EQ(mac_cells[1], "\u21E7+arrow keys");  // free text keeps "+"
  EXPECT_EQ(mac_cells[8], "\u2303+arrow keys");  // the Control key itself
  // The Mac text puts the Shift symbol before the Command symbol, while the Linux text for the
  // same row has Ctrl before Shift.
  EXPECT_EQ(mac_cells[5], "\u21E7\u2318+Home / End");
}

// Each chord the window lists, pressed alone where nothing else takes the
// keyboard, is taken by the handler and does what its row names: a row whose
// binding sat behind another in its lane, or under the wrong gate, fails here.
TEST(ShortcutTable, EveryListedChordRunsItsBinding) {
  const ShortcutTable& t = shortcut_table();
  std::size_t checked = 0;
  for (const auto* side : {&t.left, &t.right})
    for (const ShortcutSection& s : *side)
      for (const ShortcutRow& r : s.rows)
        for (const ShortcutBinding& b : r.bindings) {
          if (b.action == ShortcutAction::Copy) continue;  // the copy request runs it
          // A fresh app for each binding keeps one chord's effect from showing up in the next
          // check. Ten tabs are needed because the digit 0 stands for the tenth tab, index 9, and
          // a digit past the last tab selects nothing.
          AppState app = testing::app_with_tabs(10);
          show_single(app.split, 4);
          KeyFrame f;
          const Chord& c = b.chord;
          // A Command chord is pressed with both Ctrl and Command set, which is how a Linux Ctrl
          // press looks; a Ctrl chord gets Ctrl without Command, so it cannot pass by matching a
          // Command row.
          f.presses.push_back(KeyPress{c.key, KeyMods{c.ctrl || c.cmd, c.shift, c.alt, c.cmd}});
          handle_shortcuts(app, f);
          SCOPED_TRACE(r.description);
          EXPECT_TRUE(f.presses[0].consumed);
          if (b.action == ShortcutAction::Nav) {
            EXPECT_EQ(app.tabs[4].grid.nav_command, b.nav);
          } else if (b.action == ShortcutAction::Viewport) {
            EXPECT_EQ(app.tabs[4].grid.viewport_command, b.viewport);
          } else if (b.action == ShortcutAction::SelectTab) {
            EXPECT_EQ(active_tab_index(app.split, app.tabs.size()), b.tab);
          }
          ++checked;
        }
  // Without this, a table whose rows had lost their bindings would pass, since the loops would
  // have nothing to check.
  EXPECT_GT(checked, 0u);
}

}  // namespace
}  // namespace velmora::app
