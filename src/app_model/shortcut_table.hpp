#pragma once
// The one table of keyboard shortcuts: the keyboard shortcuts window lists
// its sections, and the shortcut handler runs its bindings, so a key the
// window names is the key that acts. Pure; built once, read on any thread.
//
// A row is one line of the window: a description, a key cell and the key
// chords that carry it out (an "arrow keys" row binds all four arrows). The
// key cell is made from the row's first binding: its modifiers, then the
// row's free key text or, without one, the name of the bound key.
//
// The handler does not read the rows in display order: every binding names
// its place in the run order (step, lane, rank). Steps run in the order of
// ShortcutStep; the lanes of one step are independent of each other (one per
// arrow or digit key); within a lane the bindings are tried by rank and the
// first that matches wins, so more specific chords come first.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "app_model/key_events.hpp"
#include "grid_state/grid_state.hpp"
#include "toolbar_logic/shortcut_text.hpp"

namespace velmora::app {

// In run order. The global keys are read every frame; the grid keys only
// while no text field, panel, window or popup takes the keyboard; the rest
// after them.
enum class ShortcutStep : std::uint8_t {
  OpenFile,
  CloseTab,
  Quit,
  ToggleTheme,
  Find,
  GoToRow,
  ZoomIn,
  ZoomOut,
  NextTab,
  PreviousTab,
  TabByDigit,
  ClearSelection,
  // Grid keys.
  Arrows,
  Home,
  End,
  PageDown,
  PageUp,
  SelectColumns,
  SelectRows,
  SelectAll,
  ColumnByDigit,
  ShowShortcuts,
  // After the grid keys.
  Copy,
  SearchEnter,
  Escape,
};

inline constexpr ShortcutStep kFirstGridStep = ShortcutStep::Arrows;
inline constexpr ShortcutStep kFirstLateStep = ShortcutStep::Copy;

enum class ShortcutAction : std::uint8_t {
  OpenFile,
  CloseTab,
  Quit,
  ToggleTheme,
  OpenFind,
  OpenGoto,
  ZoomIn,
  ZoomOut,
  NextTab,
  PreviousTab,
  SelectTab,  // `tab`
  Nav,        // posts `nav` into the active tab
  Viewport,   // posts `viewport` into the active tab
  ShowShortcuts,
  // Runs from the runner's copy request (Ctrl+C, Ctrl+Insert, the Copy key),
  // not from the chord, which only names it.
  Copy,
  NextMatchOrGoto,
  PreviousMatch,
  Escape,  // closes a focused search bar, else collapses or clears the selection
};

struct ShortcutBinding {
  ShortcutStep step = ShortcutStep::OpenFile;
  std::uint8_t lane = 0;
  std::uint8_t rank = 0;
  Chord chord;
  ShortcutAction action = ShortcutAction::OpenFile;
  grid::NavCommand nav;
  grid::ViewportCommand viewport;
  std::size_t tab = 0;
};

struct ShortcutRow {
  std::string description;
  std::string key_text;  // free text naming the keys ("Home / End"); empty: the key's name
  std::vector<ShortcutBinding> bindings;
};

struct ShortcutSection {
  std::string title;
  std::vector<ShortcutRow> rows;
};

struct ShortcutTable {
  std::vector<ShortcutSection> left;   // Navigation, Selection
  std::vector<ShortcutSection> right;  // Viewport, Tabs, Edit, View, Help
  // Keys the window does not list: Quit (the File menu shows it) and the
  // search bar's Enter.
  std::vector<ShortcutRow> unlisted;
};

// Built once on first use.
const ShortcutTable& shortcut_table();

// Every binding of the table (listed or not) in run order.
const std::vector<ShortcutBinding>& shortcut_run_order();

// The modifiers a chord lists, as the shortcut formatter names them.
ui::KeyModifiers chord_modifiers(const Chord& chord);

// The formatter's key for a logical key; none for keys it does not name
// (digits, slash, question mark).
std::optional<ui::Key> display_key(Key key);

// The row's key cell: "{mods}+{key text}", the key text alone without
// modifiers, or the formatted shortcut of the first binding.
std::string shortcut_key_cell(const ShortcutRow& row, ui::ShortcutStyle style);

}  // namespace velmora::app
