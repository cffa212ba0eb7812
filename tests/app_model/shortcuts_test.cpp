/*
 * Feeds hand-built key frames to the shortcut handler and checks what it leaves behind: the
 * command waiting in a tab's grid, the tabs and the split, the preferences, the returned intents
 * and the consumed flag of the presses. A press left unconsumed is as much a result as a taken
 * one, because that is how a key reaches a text field or popup instead. The usual path is to build
 * an app, set the state that opens or closes a gate, run one frame and read the app back. Where a
 * test runs several frames on one app, each starts from what the last one left, so their order
 * matters.
 */
#include "app_model/shortcuts.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "app_fixture.hpp"
#include "app_model/tabs.hpp"
#include "engine/pump.hpp"
#include "panel_logic/search_bar_logic.hpp"
#include "view/column_settings.hpp"

namespace velmora::app {
namespace {

using grid::NavCommand;
using grid::NavDirection;
using grid::ViewportCommand;
using testing::app_with_tabs;

constexpr KeyMods kNone{};
// The arguments are Ctrl, Shift and Alt in that order. A Linux Ctrl also counts as Command, so
// kCtrl matches chords that ask for either one.
constexpr KeyMods kCtrl = linux_mods(true, false, false);
constexpr KeyMods kShift = linux_mods(false, true, false);
constexpr KeyMods kAlt = linux_mods(false, false, true);
constexpr KeyMods kCtrlShift = linux_mods(true, true, false);
constexpr KeyMods kCtrlAlt = linux_mods(true, false, true);
constexpr KeyMods kAltShift = linux_mods(false, true, true);

// The press starts out unconsumed, so a set flag after a run is the handler's doing.
KeyPress press(Key k, KeyMods m = kNone) {
  return KeyPress{k, m, false};
}

KeyFrame frame_of(std::vector<KeyPress> presses) {
  KeyFrame f;
  f.presses = std::move(presses);
  return f;
}

// Codes that need no direction, such as RowStart, are given Left here, so the tables below can
// name the code alone.
NavCommand nav(grid::NavCode code, NavDirection d = NavDirection::Left) {
  NavCommand c;
  c.code = code;
  c.direction = d;
  return c;
}

// Takes the caller's frame by reference, so a test can read the consumed flags afterwards. The
// overload below drops its frame and suits tests that look at the app or the intents alone.
ShortcutIntents run(AppState& app, KeyFrame& f) {
  return handle_shortcuts(app, f);
}

ShortcutIntents run(AppState& app, std::vector<KeyPress> presses) {
  KeyFrame f = frame_of(std::move(presses));
  return run(app, f);
}

// A modifier the chord names must be held. An extra Shift or Alt is let through, but a plain row
// refuses an extra Ctrl or Command. One press can therefore match several rows, as Ctrl+Shift+Left
// matches both a Ctrl row and a Shift row, and the handler has to try its rows in the right order.
TEST(ShortcutMatching, ChordRules) {
  struct Case {
    const char* what;
    Chord chord;
    KeyPress press;
    bool matches;
  };
  // After the key, the chord's flags are Ctrl, Command, Shift and Alt. KeyMods has another order,
  // with Command last, so the two cannot be filled in alike.
  const Chord plain_left{Key::Left};
  const Chord ctrl_left{Key::Left, true};
  const Chord cmd_left{Key::Left, false, true};
  const Chord shift_left{Key::Left, false, false, true};
  const Chord alt_left{Key::Left, false, false, false, true};
  // These two are built by hand because linux_mods cannot give them: on Linux Ctrl and Command are
  // one key. They stand for a keyboard where the two are apart.
  const KeyMods cmd_only{false, false, false, true};   // a Command key that is not Ctrl
  const KeyMods ctrl_only{true, false, false, false};  // a Ctrl that is not Command
  const Case cases[] = {
      {"plain row, plain press", plain_left, press(Key::Left), true},
      {"plain row allows extra Shift", plain_left, press(Key::Left, kShift), true},
      {"plain row allows extra Alt", plain_left, press(Key::Left, kAlt), true},
      {"plain row refuses Ctrl", plain_left, press(Key::Left, kCtrl), false},
      {"plain row refuses Command alone", plain_left, press(Key::Left, cmd_only), false},
      {"other key", plain_left, press(Key::Right), false},
      {"Shift row needs Shift", shift_left, press(Key::Left), false},
      {"Alt row needs Alt", alt_left, press(Key::Left, kShift), false},
      {"Alt row allows Shift", alt_left, press(Key::Left, kAltShift), true},
      {"Ctrl row allows Shift", ctrl_left, press(Key::Left, kCtrlShift), true},
      {"Ctrl row needs Ctrl, not Command", ctrl_left, press(Key::Left, cmd_only), false},
      {"Cmd row needs Command, not Ctrl", cmd_left, press(Key::Left, ctrl_only), false},
      {"on Linux Ctrl is Command", cmd_left, press(Key::Left, kCtrl), true},
  };
  for (const Case& c : cases)
    EXPECT_EQ(chord_matches(c.chord, c.press), c.matches) << c.what;
}

// One call takes both Down presses, the shifted one included, and passes over Up. The second call
// finds nothing left to match and returns false, so a later row with the same chord cannot act on
// the same press again.
TEST(ShortcutMatching, TakeConsumesEveryMatchingPressOnce) {
  KeyFrame f = frame_of({press(Key::Down), press(Key::Up), press(Key::Down, kShift)});
  EXPECT_TRUE(take_chord(f, Chord{Key::Down}));
  EXPECT_TRUE(f.presses[0].consumed);
  EXPECT_FALSE(f.presses[1].consumed);
  EXPECT_TRUE(f.presses[2].consumed);  // an extra Shift still matches the plain row
  EXPECT_FALSE(take_chord(f, Chord{Key::Down}));
}

// The grid keys, one frame each, on a single tab with nothing open.
TEST(Shortcuts, GridKeyTable) {
  // Both commands are compared for every case, so a none_nav or none_vp entry is a check in
  // itself: the key must not set the other kind of command as well.
  struct Case {
    const char* what;
    std::vector<KeyPress> presses;
    NavCommand nav;
    ViewportCommand viewport;
  };
  const ViewportCommand none_vp;
  const NavCommand none_nav;
  // Many cases fix the order of the rows. Ctrl+Shift+Home also fits the looser Ctrl+Home,
  // Shift+Home and Home chords, and must still give ExtendTableStart. Columns are counted from
  // zero while the digits start at 1, so Alt+3 gives column 2, and Alt+0 stands for the tenth,
  // column 9.
  const Case cases[] = {
      {"Ctrl+Shift+Right translates: the Ctrl row wins",
       {press(Key::Right, kCtrlShift)},
       nav(grid::NavCode::Translate, NavDirection::Right),
       none_vp},
      {"Ctrl+Alt+Up translates",
       {press(Key::Up, kCtrlAlt)},
       nav(grid::NavCode::Translate, NavDirection::Up),
       none_vp},
      {"Alt+Shift+Down pans down",
       {press(Key::Down, kAltShift)},
       none_nav,
       {grid::ViewportCode::PanDown, 0}},
      {"Alt+Left pans left", {press(Key::Left, kAlt)}, none_nav, {grid::ViewportCode::PanLeft, 0}},
      {"Shift+Up extends",
       {press(Key::Up, kShift)},
       nav(grid::NavCode::Extend, NavDirection::Up),
       none_vp},
      {"Left moves", {press(Key::Left)}, nav(grid::NavCode::Move, NavDirection::Left), none_vp},
      {"Left and Down in one frame keep Down",
       {press(Key::Down), press(Key::Left)},
       nav(grid::NavCode::Move, NavDirection::Down),
       none_vp},
      {"Ctrl+Shift+Home",
       {press(Key::Home, kCtrlShift)},
       nav(grid::NavCode::ExtendTableStart),
       none_vp},
      {"Ctrl+Home", {press(Key::Home, kCtrl)}, nav(grid::NavCode::TableStart), none_vp},
      {"Shift+Home", {press(Key::Home, kShift)}, nav(grid::NavCode::ExtendRowStart), none_vp},
      {"Home", {press(Key::Home)}, nav(grid::NavCode::RowStart), none_vp},
      {"Ctrl+Shift+End",
       {press(Key::End, kCtrlShift)},
       nav(grid::NavCode::ExtendTableEnd),
       none_vp},
      {"Ctrl+End", {press(Key::End, kCtrl)}, nav(grid::NavCode::TableEnd), none_vp},
      {"Shift+End", {press(Key::End, kShift)}, nav(grid::NavCode::ExtendRowEnd), none_vp},
      {"End", {press(Key::End)}, nav(grid::NavCode::RowEnd), none_vp},
      {"Alt+PageDown pages right",
       {press(Key::PageDown, kAlt)},
       none_nav,
       {grid::ViewportCode::PageRight, 0}},
      {"Alt+PageUp pages left",
       {press(Key::PageUp, kAlt)},
       none_nav,
       {grid::ViewportCode::PageLeft, 0}},
      {"Shift+PageDown",
       {press(Key::PageDown, kShift)},
       nav(grid::NavCode::ExtendPageDown),
       none_vp},
      {"Shift+PageUp", {press(Key::PageUp, kShift)}, nav(grid::NavCode::ExtendPageUp), none_vp},
      {"PageDown", {press(Key::PageDown)}, nav(grid::NavCode::PageDown), none_vp},
      {"PageUp", {press(Key::PageUp)}, nav(grid::NavCode::PageUp), none_vp},
      {"Ctrl+PageDown switches tabs and never pages",
       {press(Key::PageDown, kCtrl)},
       none_nav,
       none_vp},
      {"Ctrl+Space", {press(Key::Space, kCtrl)}, nav(grid::NavCode::SelectColumns), none_vp},
      {"Ctrl+Shift+Space: the Ctrl check took the press",
       {press(Key::Space, kCtrlShift)},
       nav(grid::NavCode::SelectColumns),
       none_vp},
      {"Shift+Space", {press(Key::Space, kShift)}, nav(grid::NavCode::SelectRows), none_vp},
      {"plain Space does nothing", {press(Key::Space)}, none_nav, none_vp},
      {"Ctrl+A", {press(Key::A, kCtrl)}, nav(grid::NavCode::SelectAll), none_vp},
      {"Ctrl+D clears the selection",
       {press(Key::D, kCtrl)},
       nav(grid::NavCode::ClearSelection),
       none_vp},
      {"Alt+3 jumps to column 2",
       {press(digit_key(3), kAlt)},
       none_nav,
       {grid::ViewportCode::JumpToColumn, 2}},
      {"Alt+0 jumps to column 9",
       {press(digit_key(0), kAlt)},
       none_nav,
       {grid::ViewportCode::JumpToColumn, 9}},
  };
  for (const Case& c : cases) {
    // The second tab is a witness: it must get no navigation command while the first is active. In
    // the Ctrl+PageDown case it becomes the active tab, and must not be paged then either.
    AppState app = app_with_tabs(2);
    run(app, c.presses);
    EXPECT_EQ(app.tabs[0].grid.nav_command, c.nav) << c.what;
    EXPECT_EQ(app.tabs[0].grid.viewport_command, c.viewport) << c.what;
    EXPECT_EQ(app.tabs[1].grid.nav_command, none_nav) << c.what;
  }
}

// The order of the rows decides, not the order of the presses. Plain Left comes first in the
// frame, but the Ctrl+Left row is tried earlier and matches the second press. The grid holds one
// navigation command, so the search stops there and plain Left stays unconsumed.
TEST(Shortcuts, FirstMatchingRowLeavesTheOtherPressesToTheWidgets) {
  AppState app = app_with_tabs(1);
  KeyFrame f = frame_of({press(Key::Left), press(Key::Left, kCtrl)});
  run(app, f);
  EXPECT_EQ(app.tabs[0].grid.nav_command, nav(grid::NavCode::Translate, NavDirection::Left));
  EXPECT_FALSE(f.presses[0].consumed);
  EXPECT_TRUE(f.presses[1].consumed);
}

TEST(Shortcuts, GridCommandsGoToTheFocusedPane) {
  AppState app = app_with_tabs(3);
  // The split is on, its second pane has the focus, and the panes show tabs 0 and 2. The command
  // must go to tab 2, so the handler has to go through the focused pane and not take the pane
  // number as a tab index.
  app.split = SplitView{true, 1, {0, 2}, 0.5f};
  run(app, {press(Key::Down)});
  EXPECT_EQ(app.tabs[2].grid.nav_command, nav(grid::NavCode::Move, NavDirection::Down));
  EXPECT_EQ(app.tabs[0].grid.nav_command, NavCommand{});
}

// Taking a press does not depend on there being a tab to act on. The keys here close, move, clear
// or switch, and each must cope with an empty tab list before it indexes into it.
TEST(Shortcuts, WithoutTabsKeysAreTakenAndChangeNothing) {
  AppState app = app_with_tabs(0);
  KeyFrame f = frame_of({press(Key::W, kCtrl), press(Key::Down), press(Key::Escape),
                         press(Key::PageDown, kCtrl), press(Key::D, kCtrl)});
  run(app, f);
  for (const KeyPress& p : f.presses)
    EXPECT_TRUE(p.consumed);
  EXPECT_TRUE(app.tabs.empty());
}

TEST(Shortcuts, QuestionMarkOpensTheShortcutsWindow) {
  // The same character can arrive as its own key, with or without Shift, or as Shift+Slash. A bare
  // Slash must not count, which the last check makes sure of.
  for (const KeyPress& p :
       {press(Key::Question), press(Key::Question, kShift), press(Key::Slash, kShift)}) {
    AppState app = app_with_tabs(1);
    run(app, {p});
    EXPECT_TRUE(app.shortcuts_open);
  }
  AppState app = app_with_tabs(1);
  run(app, {press(Key::Slash)});
  EXPECT_FALSE(app.shortcuts_open);
}

TEST(Shortcuts, GlobalKeysGiveIntents) {
  AppState app = app_with_tabs(2);
  app.prefs.theme = ui::Theme::Dark;
  // The three presses share one frame and all act, as none of them competes with another for the
  // same result. Opening a file and quitting are handed back as intents; the theme preference is
  // changed at once, and the intent asks the caller to apply it.
  const ShortcutIntents out =
      run(app, {press(Key::O, kCtrl), press(Key::Q, kCtrl), press(Key::J, kCtrl)});
  EXPECT_TRUE(out.open_file_dialog);
  EXPECT_TRUE(out.quit);
  EXPECT_TRUE(out.apply_theme);
  EXPECT_EQ(app.prefs.theme, ui::Theme::Light);
  run(app, {press(Key::J, kCtrl)});
  EXPECT_EQ(app.prefs.theme, ui::Theme::Dark);

  // Comparing with a default ShortcutIntents checks every intent at once, not just the one for
  // opening a file.
  EXPECT_EQ(run(app, {press(Key::O)}), ShortcutIntents{});  // no modifier: not a shortcut
}

TEST(Shortcuts, CtrlWClosesTheActiveTab) {
  AppState app = app_with_tabs(3);
  // Closing a tab shifts the indexes after it, so the surviving tab is recognised by its id and
  // not by its position.
  const auto kept = app.tabs[0].tab_id;
  app.split.panes[0] = 1;
  run(app, {press(Key::W, kCtrl)});
  ASSERT_EQ(app.tabs.size(), 2u);
  EXPECT_EQ(app.tabs[0].tab_id, kept);
}

TEST(Shortcuts, TabSwitchingWrapsAndLeavesSplitView) {
  AppState app = app_with_tabs(3);
  // The focused pane shows index 2, the last of three tabs. Going forward wraps to 0 and going
  // back from there wraps to 2. The first switch already ends the split, so the second one runs in
  // single view.
  app.split = SplitView{true, 1, {0, 2}, 0.5f};  // tab 3 active
  run(app, {press(Key::PageDown, kCtrl)});
  EXPECT_FALSE(app.split.is_split);
  EXPECT_EQ(active_tab_index(app.split, 3), 0u);
  run(app, {press(Key::PageUp, kCtrl)});
  EXPECT_EQ(active_tab_index(app.split, 3), 2u);

  // Picking a tab by digit ends the split as well, here from a left pane showing tab 1 to index 0.
  app.split = SplitView{true, 0, {1, 2}, 0.5f};
  run(app, {press(digit_key(1), kCtrl)});
  EXPECT_FALSE(app.split.is_split);
  EXPECT_EQ(active_tab_index(app.split, 3), 0u);
}

TEST(Shortcuts, DigitTabsOutOfRangeAreIgnored) {
  AppState app = app_with_tabs(3);
  app.split.panes[0] = 1;
  // With three tabs, Ctrl+5 asks for index 4 and Ctrl+0 for index 9. The view stays on tab 1, yet
  // the press is consumed, so a digit with no tab behind it does not fall through to a widget.
  KeyFrame f = frame_of({press(digit_key(5), kCtrl), press(digit_key(0), kCtrl)});
  run(app, f);
  EXPECT_EQ(app.split.panes[0], 1u);
  EXPECT_TRUE(f.presses[0].consumed);

  AppState ten = app_with_tabs(10);
  run(ten, {press(digit_key(0), kCtrl)});
  EXPECT_EQ(ten.split.panes[0], 9u);
  run(ten, {press(digit_key(3), kCtrl)});
  EXPECT_EQ(ten.split.panes[0], 2u);
}

TEST(Shortcuts, TableTextSize) {
  struct Case {
    const char* what;
    float before;
    std::vector<KeyPress> presses;
    float zoom;
    float after;
  };
  // The scale is kept between 0.6 and 2.0. A step from 1.95 would pass the upper end and stops at
  // 2.0; a gesture of 3.0 on 1.5 would give 4.5 and stops there too. A factor of 1.0 means no
  // gesture. NaN has to be turned away before the multiplication, because comparisons with NaN are
  // false and a clamp would let it into the preferences.
  const Case cases[] = {
      {"Ctrl+= stops at 2.0", 1.95f, {press(Key::Equals, kCtrl)}, 1.0f, 2.0f},
      {"and stays there", 2.0f, {press(Key::Equals, kCtrl)}, 1.0f, 2.0f},
      {"Ctrl+Shift+= (a plus on this layout)", 1.0f, {press(Key::Equals, kCtrlShift)}, 1.0f, 1.1f},
      {"keypad plus", 1.0f, {press(Key::Plus, kCtrl)}, 1.0f, 1.1f},
      {"Ctrl+Minus stops at 0.6", 0.65f, {press(Key::Minus, kCtrl)}, 1.0f, 0.6f},
      {"plain = is no shortcut", 1.0f, {press(Key::Equals)}, 1.0f, 1.0f},
      {"zoom gesture multiplies", 1.0f, {}, 1.5f, 1.5f},
      {"zoom gesture is clamped", 1.5f, {}, 3.0f, 2.0f},
      {"a non-finite zoom factor is ignored", 1.2f, {}, std::nanf(""), 1.2f},
  };
  for (const Case& c : cases) {
    AppState app = app_with_tabs(1);
    app.prefs.cell_font_scale = c.before;
    KeyFrame f = frame_of(c.presses);
    f.zoom_factor = c.zoom;
    run(app, f);
    // Compared with a tolerance because values such as 1.1 have no exact float form.
    EXPECT_NEAR(app.prefs.cell_font_scale, c.after, 1e-5) << c.what;
  }
}

TEST(Shortcuts, TypingInTheSearchInputKeepsGridAndDigitKeysForTheField) {
  AppState app = app_with_tabs(2);
  auto& s = app.tabs[0].grid.search;
  s.open = true;
  s.input_focused = true;
  // The first four presses belong to the text field: the tab digit, Left, Home and PageDown. The
  // last three, Ctrl+D, Ctrl+J and Ctrl+F, must still act while the person types.
  KeyFrame f = frame_of({press(digit_key(2), kCtrl), press(Key::Left), press(Key::Home),
                         press(Key::PageDown), press(Key::D, kCtrl), press(Key::J, kCtrl),
                         press(Key::F, kCtrl)});
  const ShortcutIntents out = run(app, f);
  EXPECT_EQ(app.split.panes[0], 0u);
  EXPECT_FALSE(f.presses[0].consumed);
  EXPECT_FALSE(f.presses[1].consumed);
  EXPECT_FALSE(f.presses[2].consumed);
  EXPECT_FALSE(f.presses[3].consumed);
  // ClearSelection comes from Ctrl+D. Had Left, Home or PageDown passed the gate, a movement
  // command could stand here instead.
  EXPECT_EQ(app.tabs[0].grid.nav_command, nav(grid::NavCode::ClearSelection));
  EXPECT_TRUE(out.apply_theme);
  EXPECT_TRUE(s.focus_request);  // Ctrl+F acted
}

TEST(Shortcuts, GridKeyGates) {
  struct Case {
    const char* what;
    void (*set)(AppState&, KeyFrame&);
    // Whether Ctrl+2 still switches tabs under this gate. An open panel or popup stops the grid
    // keys but not the tab digits; a focused text field stops both.
    bool digits_read;
  };
  const Case cases[] = {
      {"filter panel open", [](AppState& a, KeyFrame&) { a.filter_panel.open = true; }, true},
      {"filter text focused",
       [](AppState& a, KeyFrame&) {
         a.filter_panel.open = true;
         a.filter_panel.text_focused = true;
       },
       false},
      {"heat-map options", [](AppState& a, KeyFrame&) { a.heat_panel.options_open = true; }, true},
      {"row-height panel", [](AppState& a, KeyFrame&) { a.row_height_panel_open = true; }, true},
      {"zoom popup", [](AppState& a, KeyFrame&) { a.zoom_popup_open = true; }, true},
      {"convert panel", [](AppState& a, KeyFrame&) { a.convert_panel_open = true; }, true},
      {"number format panel", [](AppState& a, KeyFrame&) { a.number_format_panel_open = true; },
       true},
      {"shortcuts window", [](AppState& a, KeyFrame&) { a.shortcuts_open = true; }, true},
      {"a popup", [](AppState&, KeyFrame& f) { f.popup_open = true; }, true},
  };
  for (const Case& c : cases) {
    AppState app = app_with_tabs(2);
    KeyFrame f = frame_of({press(Key::Down), press(digit_key(2), kCtrl), press(Key::Escape)});
    // Applied after both the app and the frame are built, because most gates are flags in the app
    // while the open popup is reported by the frame.
    c.set(app, f);
    run(app, f);
    EXPECT_EQ(app.tabs[0].grid.nav_command, NavCommand{}) << c.what;
    EXPECT_FALSE(f.presses[0].consumed) << c.what;
    EXPECT_FALSE(f.presses[2].consumed) << c.what;  // the grid Escape has the same gate
    // Ctrl+2 moves the pane from tab 0 to tab 1 when digits are read; otherwise the pane stays at
    // 0.
    EXPECT_EQ(app.split.panes[0], c.digits_read ? 1u : 0u) << c.what;
  }
  // An open search bar whose input lacks the focus does not take the grid keys.
  AppState app = app_with_tabs(1);
  app.tabs[0].grid.search.open = true;
  run(app, {press(Key::Down)});
  EXPECT_EQ(app.tabs[0].grid.nav_command, nav(grid::NavCode::Move, NavDirection::Down));
}

// Escape reduces the selection step by step, then closes the search bar.
TEST(Shortcuts, EscapeCascade) {
  // The three presses run on one app, and each may take one step only: shrink to the cursor's
  // cell, drop selection and cursor, close the search bar. Checking that the bar is still open
  // after the first two catches an Escape that does too much at once.
  AppState app = app_with_tabs(1);
  auto& g = app.tabs[0].grid;
  g.search.open = true;
  g.selection = grid::CellRect{2, 1, 4, 2};  // 3 rows by 2 columns
  g.cursor = grid::CellPos{4, 2};
  g.selection_kind = grid::SelectionKind::Rows;
  g.drag_selecting = true;

  run(app, {press(Key::Escape)});
  EXPECT_EQ(g.selection, (grid::CellRect{4, 2, 4, 2}));
  EXPECT_EQ(g.cursor, (grid::CellPos{4, 2}));
  // A single cell is no longer a row selection, so the kind has to go back to Cells together with
  // the shrink.
  EXPECT_EQ(g.selection_kind, grid::SelectionKind::Cells);
  EXPECT_TRUE(g.search.open);

  run(app, {press(Key::Escape)});
  EXPECT_FALSE(g.selection);
  EXPECT_FALSE(g.cursor);
  // A drag still marked as running could go on extending a selection that no longer exists, so it
  // ends with the selection.
  EXPECT_FALSE(g.drag_selecting);
  EXPECT_TRUE(g.search.open);

  run(app, {press(Key::Escape)});
  EXPECT_FALSE(g.search.open);
}

// An open status-bar popup takes Escape before the grid: the selection under
// it stays whole and the press is left for the popup, which closes on it.
TEST(Shortcuts, EscapeIsLeftToAnOpenStatusBarPopup) {
  struct Case {
    const char* what;
    void (*open)(grid::GridState&);
  };
  const Case cases[] = {
      {"aggregate group switcher", [](grid::GridState& g) { g.agg_switcher_open = true; }},
      {"a slot's function picker", [](grid::GridState& g) { g.agg_picker_slot = 2; }},
      {"type chip popover", [](grid::GridState& g) { g.type_popover_open = true; }},
  };
  for (const Case& c : cases) {
    AppState app = app_with_tabs(1);
    auto& g = app.tabs[0].grid;
    g.selection = grid::CellRect{2, 1, 4, 2};
    g.cursor = grid::CellPos{4, 2};
    c.open(g);
    // Down is sent along with Escape to show that these popups hold back the movement keys too,
    // not Escape alone.
    KeyFrame f = frame_of({press(Key::Escape), press(Key::Down)});
    run(app, f);
    EXPECT_EQ(g.selection, (grid::CellRect{2, 1, 4, 2})) << c.what;
    EXPECT_EQ(g.cursor, (grid::CellPos{4, 2})) << c.what;
    EXPECT_FALSE(f.presses[0].consumed) << c.what;
    EXPECT_EQ(g.nav_command, NavCommand{}) << c.what;
  }
  // Without a selection the bar shows no switcher or picker: a flag left set
  // does not hold Escape back from the search bar.
  AppState app = app_with_tabs(1);
  auto& g = app.tabs[0].grid;
  g.agg_switcher_open = true;
  g.agg_picker_slot = 0;
  g.search.open = true;
  run(app, {press(Key::Escape)});
  EXPECT_FALSE(g.search.open);
}

TEST(Shortcuts, EscapeShrinksToTheFirstCornerWithoutACursor) {
  AppState app = app_with_tabs(1);
  auto& g = app.tabs[0].grid;
  // The first corner lies below and to the right of the second, as after a drag up and left. The
  // selection must shrink to (5, 3), where it began, and not to the smallest row and column, (1,
  // 0). The cursor, absent until now, is placed there too.
  g.selection = grid::CellRect{5, 3, 1, 0};
  run(app, {press(Key::Escape)});
  EXPECT_EQ(g.selection, (grid::CellRect{5, 3, 5, 3}));
  EXPECT_EQ(g.cursor, (grid::CellPos{5, 3}));
}

TEST(Shortcuts, EscapeClosesTheRulesBarOfBothPanes) {
  AppState app = app_with_tabs(3);
  app.split = SplitView{true, 0, {0, 2}, 0.5f};
  app.tabs[0].show_rules = true;
  app.tabs[2].show_rules = true;
  // The search bar is open in the pane without the focus, so a single Escape has to look at both
  // panes for the rules bars and for the search bar.
  app.tabs[2].grid.search.open = true;
  run(app, {press(Key::Escape)});
  EXPECT_FALSE(app.tabs[0].show_rules);
  EXPECT_FALSE(app.tabs[2].show_rules);
  EXPECT_FALSE(app.tabs[2].grid.search.open);
}

// This is the reverse of the cascade: with the input focused, Escape belongs to the search bar
// first, and the selection is not touched. It must be handled ahead of the grid gate, which the
// open shortcuts window would otherwise keep shut.
TEST(Shortcuts, EscapeInTheFocusedSearchInputClosesTheBarAndKeepsTheSelection) {
  AppState app = app_with_tabs(1);
  auto& g = app.tabs[0].grid;
  g.search.open = true;
  g.search.input_focused = true;
  g.selection = grid::CellRect{0, 0, 3, 3};
  app.shortcuts_open = true;  // the grid gate does not matter here
  run(app, {press(Key::Escape)});
  EXPECT_FALSE(g.search.open);
  EXPECT_EQ(g.selection, (grid::CellRect{0, 0, 3, 3}));
}

TEST(Shortcuts, OpenSearchBar) {
  AppState app = app_with_tabs(3);
  app.split = SplitView{true, 1, {0, 2}, 0.5f};
  app.tabs[0].show_rules = true;
  app.tabs[2].show_rules = true;
  // The focused pane shows tab 2, so the bar opens there alone, while the rules bars of both panes
  // close.
  run(app, {press(Key::G, kCtrl)});
  const auto& s = app.tabs[2].grid.search;
  EXPECT_TRUE(s.open);
  EXPECT_TRUE(s.focus_request);
  EXPECT_EQ(s.mode, grid::SearchMode::Goto);
  EXPECT_FALSE(app.tabs[0].grid.search.open);
  EXPECT_FALSE(app.tabs[0].show_rules);
  EXPECT_FALSE(app.tabs[2].show_rules);

  AppState single = app_with_tabs(2);
  // In single view the first pane shows tab 1. The bar must open on that tab, which tells the tab
  // index apart from the pane index 0.
  single.split.panes[0] = 1;
  open_search_bar(single, grid::SearchMode::Find);
  EXPECT_TRUE(single.tabs[1].grid.search.open);
  EXPECT_FALSE(single.tabs[0].grid.search.open);
}

// A table of 6 rows and columns a, b, c, with b hidden.
AppState goto_app() {
  AppState app = app_with_tabs(1);
  auto& tab = app.tabs[0];
  std::vector<frame::Column> cols;
  for (int c = 0; c < 3; ++c)
    cols.push_back(testing::text_col({"1", "2", "3", "4", "5", "6"}));
  tab.buffer = testing::make_table({"a", "b", "c"}, std::move(cols));
  // The reset has to come before column b is hidden, since it puts the settings of all three
  // columns back to their start.
  view::reset_column_settings(tab.view, 3);
  tab.view.col_visible[1] = false;
  // The rows are shown in table order, so display row and table row are the same number in the
  // goto tests.
  tab.display_rows = std::make_shared<compute::RowList>(compute::RowList{0, 1, 2, 3, 4, 5});
  tab.grid.search.open = true;
  tab.grid.search.mode = grid::SearchMode::Goto;
  return app;
}

TEST(Shortcuts, EnterInGotoMode) {
  struct Case {
    const char* what;
    std::string input;
    std::optional<grid::CellRect> selection;
    std::optional<grid::CellPos> cursor;
    grid::SelectionKind kind;
    std::optional<grid::GotoRequest> request;
  };
  using grid::CellPos;
  using grid::CellRect;
  using grid::GotoRequest;
  using grid::SelectionKind;
  // Typed rows count from 1, so "4" is row 3. The selection and cursor count visible columns,
  // while the request names the table's own column: with b hidden, c is visible column 1 but table
  // column 2. A whole row therefore spans columns 0 to 1, and a whole column spans rows 0 to 5.
  // The hidden b has no visible position to select, so "3:b" gives a request for row 2 and column
  // 1 without a selection.
  const Case cases[] = {
      {"a row selects the whole row", "4", CellRect{3, 0, 3, 1}, CellPos{3, 0}, SelectionKind::Rows,
       GotoRequest{3, std::nullopt}},
      {"row and visible column", "2:c", CellRect{1, 1, 1, 1}, CellPos{1, 1}, SelectionKind::Cells,
       GotoRequest{1, 2}},
      {"a column selects the whole column", "c", CellRect{0, 1, 5, 1}, CellPos{0, 1},
       SelectionKind::Columns, GotoRequest{std::nullopt, 2}},
      {"row and hidden column select nothing but go to the row", "3:b", std::nullopt, std::nullopt,
       SelectionKind::Cells, GotoRequest{2, 1}},
      {"text naming nothing changes nothing", "zz", std::nullopt, std::nullopt,
       SelectionKind::Cells, std::nullopt},
  };
  for (const Case& c : cases) {
    AppState app = goto_app();
    app.tabs[0].grid.search.goto_input = c.input;
    // The bar says "not found" exactly when Enter would do nothing.
    EXPECT_EQ(ui::goto_input_valid(app.tabs[0]), c.request.has_value()) << c.what;
    run(app, {press(Key::Enter)});
    const auto& g = app.tabs[0].grid;
    EXPECT_EQ(g.selection, c.selection) << c.what;
    EXPECT_EQ(g.cursor, c.cursor) << c.what;
    EXPECT_EQ(g.selection_kind, c.kind) << c.what;
    EXPECT_EQ(g.goto_request, c.request) << c.what;
  }
}

TEST(Shortcuts, RelativeGotoStartsAtTheSelectionElseTheFirstVisibleRow) {
  AppState app = goto_app();
  auto& tab = app.tabs[0];
  // With nothing selected, "+2" counts from visible row 1 and gives row 3. That Enter selects row
  // 3, so the same text then leads to row 5, the last of the six.
  tab.first_visible_row = 1;
  tab.grid.search.goto_input = "+2";
  run(app, {press(Key::Enter)});
  ASSERT_TRUE(tab.grid.goto_request);
  EXPECT_EQ(tab.grid.goto_request->row, 3u);
  run(app, {press(Key::Enter)});  // now from the selected row 3
  EXPECT_EQ(tab.grid.goto_request->row, 5u);
}

TEST(Shortcuts, GotoMovesFromTheCurrentRowTheBarJudgesWith) {
  AppState app = goto_app();
  auto& tab = app.tabs[0];
  // A selection dragged upwards from row 4: its first corner is not the cursor's row.
  tab.grid.selection = grid::CellRect{4, 0, 1, 0};
  // The cursor is on row 1, so "+1" must lead to row 2. Counting from the selection's first corner
  // would give row 5, which also exists, so the mistake would not show as a failed jump.
  tab.grid.cursor = grid::CellPos{1, 0};
  tab.grid.search.goto_input = "+1";
  // Read before Enter, because the jump moves the selection and cursor this value is worked out
  // from.
  const std::uint64_t judged_from = ui::goto_current_row(tab);
  EXPECT_TRUE(ui::goto_input_valid(tab));
  run(app, {press(Key::Enter)});
  ASSERT_TRUE(tab.grid.goto_request);
  EXPECT_EQ(tab.grid.goto_request->row, judged_from + 1);
  // The fixed number is needed besides the comparison above, which would also hold if the bar and
  // the handler both started from the same wrong row.
  EXPECT_EQ(tab.grid.goto_request->row, 2u);
}

}  // namespace
}  // namespace velmora::app

namespace velmora::app {
namespace {

// One column "a" holding x, y, x, y; the search for "x" has hit rows 0 and 2.
AppState find_app() {
  AppState app = app_with_tabs(1);
  auto& tab = app.tabs[0];
  tab.buffer = testing::make_table({"a"}, {testing::text_col({"x", "y", "x", "y"})});
  view::reset_column_settings(tab.view, 1);
  tab.display_rows = std::make_shared<compute::RowList>(compute::RowList{0, 1, 2, 3});
  tab.grid.search.open = true;
  tab.grid.search.query = "x";
  // No search runs here; its result is filled in by hand, one flag per row with 1 for a hit. The
  // two counts have to agree with the flags, and they are equal because the table has a single
  // column.
  tab.search.hits.append({1, 0, 1, 0});
  tab.search.cell_matches = 2;
  tab.search.row_matches = 2;
  return app;
}

TEST(Shortcuts, EnterStepsThroughMatchesEvenWithoutTheInputFocus) {
  AppState app = find_app();
  auto& g = app.tabs[0].grid;
  ASSERT_FALSE(g.search.input_focused);
  // Enter goes to the first hit, row 0, then to row 2, skipping row 1, which does not match.
  // Shift+Enter steps back to row 0.
  run(app, {press(Key::Enter)});
  ASSERT_TRUE(g.search_hit);
  EXPECT_EQ(g.search_hit->row, 0u);
  run(app, {press(Key::Enter)});
  EXPECT_EQ(g.search_hit->row, 2u);
  run(app, {press(Key::Enter, kShift)});
  EXPECT_EQ(g.search_hit->row, 0u);

  // The filter panel's text field keeps Enter for itself.
  app.filter_panel.open = true;
  // The hit is on row 0, so an Enter that got past the text field would move it to row 2 and be
  // noticed.
  app.filter_panel.text_focused = true;
  KeyFrame f = frame_of({press(Key::Enter)});
  run(app, f);
  EXPECT_EQ(g.search_hit->row, 0u);
  EXPECT_FALSE(f.presses[0].consumed);
}

TEST(Shortcuts, CopyRunsWhateverHasTheFocusExceptATextField) {
  AppState app = find_app();
  app.tabs[0].grid.selection = grid::CellRect{1, 0, 2, 0};
  app.shortcuts_open = true;  // grid keys are off; copying is not
  InlineSpawner inline_jobs;
  // Copying runs as a job handed to the tab's spawner. The test polls once and does not wait, so
  // the job has to be finished by the time the handler returns.
  app.tabs[0].gui_context.spawner = &inline_jobs;
  KeyFrame f;
  f.copy_requested = true;
  const ShortcutIntents out = handle_shortcuts(app, f);
  EXPECT_EQ(out.copy, CopyOutcome::Started);
  // The poll must come before the take, as it collects the finished job's result. Rows 1 and 2 are
  // selected, which gives "y" and "x" on two lines.
  engine::poll_copy_job(app.tabs[0]);
  std::optional<FinishedCopy> copied = take_finished_copy(app);
  ASSERT_TRUE(copied && copied->text);
  EXPECT_EQ(copied->text->joined(), "y\nx");

  // Ctrl+C in a text field copies that field's text only.
  f.text_field_active = true;
  // The frame still carries the copy request, so the text field flag alone makes the difference.
  // No outcome is reported, and the empty slot shows that no second job was started.
  EXPECT_EQ(handle_shortcuts(app, f).copy, std::nullopt);
  EXPECT_TRUE(app.tabs[0].copy_slot.empty());
}

}  // namespace
}  // namespace velmora::app
