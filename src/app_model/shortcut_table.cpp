/*
 * Builds the shortcut data once and serves it in two shapes: sections of rows for the window and a
 * flat list for the handler. build_table writes each row through small helpers that fill in step,
 * lane, rank and chord; build_run_order then copies the bindings out and sorts them on the first
 * three. The order of the rows therefore matters for display, while the numbers given beside a key
 * decide which chord is tried first. The last functions turn a row's first chord into the text of
 * its key cell.
 */
#include "app_model/shortcut_table.hpp"

#include <algorithm>
#include <array>
#include <tuple>

#include <fmt/format.h>

namespace velmora::app {

namespace {

using grid::NavCode;
using grid::NavDirection;
using grid::ViewportCode;

// The constants below fill these flags by position, so reordering the fields would silently change
// their chords.
struct Mods {
  bool ctrl = false;
  bool cmd = false;
  bool shift = false;
  bool alt = false;
};
constexpr Mods kPlain{};
constexpr Mods kCmd{false, true, false, false};
constexpr Mods kCmdShift{false, true, true, false};
constexpr Mods kCtrl{true, false, false, false};
constexpr Mods kShift{false, false, true, false};
constexpr Mods kAlt{false, false, false, true};

// Leaves nav, viewport and tab at their defaults; the caller fills the one its action reads. Rank
// comes before lane in the parameters although the sort compares lane first, so a lone trailing
// number is a rank.
ShortcutBinding bind(ShortcutStep step, Mods m, Key key, ShortcutAction action,
                     std::uint8_t rank = 0, std::uint8_t lane = 0) {
  ShortcutBinding b;
  b.step = step;
  b.lane = lane;
  b.rank = rank;
  b.chord = Chord{key, m.ctrl, m.cmd, m.shift, m.alt};
  b.action = action;
  return b;
}

// Only the arrow rows pass a direction; for the other codes it stays Left.
ShortcutBinding nav(ShortcutStep step, Mods m, Key key, NavCode code, std::uint8_t rank = 0,
                    std::uint8_t lane = 0, NavDirection dir = NavDirection::Left) {
  ShortcutBinding b = bind(step, m, key, ShortcutAction::Nav, rank, lane);
  b.nav.code = code;
  b.nav.direction = dir;
  return b;
}

// Only the column digits pass a payload, a position counted from 0; pans and page moves leave it
// at 0.
ShortcutBinding viewport(ShortcutStep step, Mods m, Key key, ViewportCode code,
                         std::uint8_t rank = 0, std::uint8_t lane = 0, std::uint64_t payload = 0) {
  ShortcutBinding b = bind(step, m, key, ShortcutAction::Viewport, rank, lane);
  b.viewport = grid::ViewportCommand{code, payload};
  return b;
}

// Each arrow key is a lane of the Arrows step, in the order Left, Right, Up,
// Down; `rank` orders the rows of one arrow (Ctrl, Alt, Shift, plain).
struct ArrowKey {
  Key key;
  NavDirection dir;
  ViewportCode pan;
};
constexpr std::array<ArrowKey, 4> kArrowKeys{{
    {Key::Left, NavDirection::Left, ViewportCode::PanLeft},
    {Key::Right, NavDirection::Right, ViewportCode::PanRight},
    {Key::Up, NavDirection::Up, ViewportCode::PanUp},
    {Key::Down, NavDirection::Down, ViewportCode::PanDown},
}};

// The four bindings share one rank because lanes do not compete. The index into kArrowKeys is the
// lane, so arrows_pan has to walk the same array for its Alt chords to be ranked against these on
// the same key.
std::vector<ShortcutBinding> arrows_nav(Mods m, NavCode code, std::uint8_t rank) {
  std::vector<ShortcutBinding> out;
  for (std::uint8_t lane = 0; lane < kArrowKeys.size(); ++lane)
    out.push_back(
        nav(ShortcutStep::Arrows, m, kArrowKeys[lane].key, code, rank, lane, kArrowKeys[lane].dir));
  return out;
}

std::vector<ShortcutBinding> arrows_pan(std::uint8_t rank) {
  std::vector<ShortcutBinding> out;
  for (std::uint8_t lane = 0; lane < kArrowKeys.size(); ++lane)
    out.push_back(viewport(ShortcutStep::Arrows, kAlt, kArrowKeys[lane].key, kArrowKeys[lane].pan,
                           rank, lane));
  return out;
}

// Digit d is lane d; the window writes the keys as "1..9, 0" and 0 is the tenth.
std::size_t tenth_last(int d) {
  // Digit 1 gives 0 and digit 9 gives 8; the subtraction would turn 0 into -1, so it is mapped to
  // 9 on its own.
  return d == 0 ? 9 : static_cast<std::size_t>(d - 1);
}

// The handler compares the position with the tab count: with three tabs, Cmd+4 (position 3)
// selects nothing.
std::vector<ShortcutBinding> tab_digits() {
  std::vector<ShortcutBinding> out;
  for (int d = 0; d <= 9; ++d) {
    ShortcutBinding b = bind(ShortcutStep::TabByDigit, kCmd, digit_key(d),
                             ShortcutAction::SelectTab, 0, static_cast<std::uint8_t>(d));
    b.tab = tenth_last(d);
    out.push_back(b);
  }
  return out;
}

// Unlike the tab digits, these belong to a grid step, so they run only while the grid keys are
// enabled.
std::vector<ShortcutBinding> column_digits() {
  std::vector<ShortcutBinding> out;
  for (int d = 0; d <= 9; ++d)
    out.push_back(viewport(ShortcutStep::ColumnByDigit, kAlt, digit_key(d),
                           ViewportCode::JumpToColumn, 0, static_cast<std::uint8_t>(d),
                           tenth_last(d)));
  return out;
}

ShortcutRow row(std::string description, std::string key_text,
                std::vector<ShortcutBinding> bindings) {
  return ShortcutRow{std::move(description), std::move(key_text), std::move(bindings)};
}

// Ranks are shared across sections: a new chord on a key must be weighed against the rows
// elsewhere with the same step and lane. For the arrows, Ctrl is 0 (Selection), Alt 1 (Viewport),
// Shift 2 and plain 3 (Navigation). A repeated rank would leave the choice to the order of the
// rows.
ShortcutTable build_table() {
  using S = ShortcutStep;
  using A = ShortcutAction;
  ShortcutTable t;
  // Home and End try Cmd+Shift (0), Cmd (1), Shift (2), then plain (3). PageUp and PageDown start
  // at 1 here because rank 0 is the Alt paging of the Viewport section.
  t.left.push_back(
      {"Navigation",
       {row("Move focus one cell", "arrow keys", arrows_nav(kPlain, NavCode::Move, 3)),
        row("Extend the selection", "arrow keys", arrows_nav(kShift, NavCode::Extend, 2)),
        row("First / last column of the row", "Home / End",
            {nav(S::Home, kPlain, Key::Home, NavCode::RowStart, 3),
             nav(S::End, kPlain, Key::End, NavCode::RowEnd, 3)}),
        row("Extend to first / last column", "Home / End",
            {nav(S::Home, kShift, Key::Home, NavCode::ExtendRowStart, 2),
             nav(S::End, kShift, Key::End, NavCode::ExtendRowEnd, 2)}),
        row("First / last cell of the table", "Home / End",
            {nav(S::Home, kCmd, Key::Home, NavCode::TableStart, 1),
             nav(S::End, kCmd, Key::End, NavCode::TableEnd, 1)}),
        row("Extend to first / last cell of the table", "Home / End",
            {nav(S::Home, kCmdShift, Key::Home, NavCode::ExtendTableStart, 0),
             nav(S::End, kCmdShift, Key::End, NavCode::ExtendTableEnd, 0)}),
        row("One screen of rows up / down", "PageUp / PageDown",
            {nav(S::PageUp, kPlain, Key::PageUp, NavCode::PageUp, 2),
             nav(S::PageDown, kPlain, Key::PageDown, NavCode::PageDown, 2)}),
        row("Extend by one screen of rows", "PageUp / PageDown",
            {nav(S::PageUp, kShift, Key::PageUp, NavCode::ExtendPageUp, 1),
             nav(S::PageDown, kShift, Key::PageDown, NavCode::ExtendPageDown, 1)})}});
  // The two Space chords are separate steps, so running one does not end the search for the other,
  // as it would within a lane.
  t.left.push_back(
      {"Selection",
       {row("Translate the selection one cell", "arrow keys",
            arrows_nav(kCtrl, NavCode::Translate, 0)),
        row("Select all", "", {nav(S::SelectAll, kCmd, Key::A, NavCode::SelectAll)}),
        row("Clear selection", "", {nav(S::ClearSelection, kCmd, Key::D, NavCode::ClearSelection)}),
        row("Select the whole column(s)", "Space",
            {nav(S::SelectColumns, kCtrl, Key::Space, NavCode::SelectColumns)}),
        row("Select the whole row(s)", "Space",
            {nav(S::SelectRows, kShift, Key::Space, NavCode::SelectRows)}),
        row("Collapse the selection, then clear it", "Escape",
            {bind(S::Escape, kPlain, Key::Escape, A::Escape)})}});
  // Cmd+PageUp and Cmd+PageDown are steps of their own that run before the grid steps. They
  // therefore work while the grid keys are off and need no rank against the Alt, Shift and plain
  // uses of those keys.
  t.right.push_back({"Viewport",
                     {row("Pan the viewport one cell", "arrow keys", arrows_pan(1)),
                      row("Pan one screen sideways", "PageUp / PageDown",
                          {viewport(S::PageUp, kAlt, Key::PageUp, ViewportCode::PageLeft, 0),
                           viewport(S::PageDown, kAlt, Key::PageDown, ViewportCode::PageRight, 0)}),
                      row("Jump to the 1st..10th visible column", "1..9, 0", column_digits())}});
  // The next-tab row names only Cmd+PageDown; Cmd+PageUp goes back.
  t.right.push_back({"Tabs",
                     {row("Open\u2026", "", {bind(S::OpenFile, kCmd, Key::O, A::OpenFile)}),
                      row("Close tab", "", {bind(S::CloseTab, kCmd, Key::W, A::CloseTab)}),
                      row("Next / previous tab", "",
                          {bind(S::NextTab, kCmd, Key::PageDown, A::NextTab),
                           bind(S::PreviousTab, kCmd, Key::PageUp, A::PreviousTab)}),
                      row("Jump to the 1st..10th tab", "1..9, 0", tab_digits())}});
  // The handler acts on a copy request when it meets this binding in the run order, so removing
  // the row would stop copying as well as its listing.
  t.right.push_back({"Edit", {row("Copy", "", {bind(S::Copy, kCmd, Key::C, A::Copy)})}});
  // Both zoom-in chords share a lane, so a frame makes at most one step from them. Equals stands
  // first because the key cell names the first binding.
  t.right.push_back(
      {"View",
       {row("Find\u2026", "", {bind(S::Find, kCmd, Key::F, A::OpenFind)}),
        row("Go to row\u2026", "", {bind(S::GoToRow, kCmd, Key::G, A::OpenGoto)}),
        row("Toggle theme", "", {bind(S::ToggleTheme, kCmd, Key::J, A::ToggleTheme)}),
        // Cmd+= or else Cmd+Plus (the keypad's plus, or a layout's own key).
        row("Zoom grid text in", "",
            {bind(S::ZoomIn, kCmd, Key::Equals, A::ZoomIn, 0),
             bind(S::ZoomIn, kCmd, Key::Plus, A::ZoomIn, 1)}),
        row("Zoom grid text out", "", {bind(S::ZoomOut, kCmd, Key::Minus, A::ZoomOut)})}});
  // The question-mark key, or else Shift+Slash where the layout reports that.
  t.right.push_back({"Help",
                     {row("Show this list", "?",
                          {bind(S::ShowShortcuts, kPlain, Key::Question, A::ShowShortcuts, 0),
                           bind(S::ShowShortcuts, kShift, Key::Slash, A::ShowShortcuts, 1)})}});
  // These rows enter the run order like the listed ones. Shift+Enter has rank 0 but is passed over
  // outside Find mode, and the handler then goes on to rank 1.
  t.unlisted = {
      row("Quit", "", {bind(S::Quit, kCmd, Key::Q, A::Quit)}),
      row("Previous match", "", {bind(S::SearchEnter, kShift, Key::Enter, A::PreviousMatch, 0)}),
      row("Next match, or go to the row", "",
          {bind(S::SearchEnter, kPlain, Key::Enter, A::NextMatchOrGoto, 1)}),
  };
  return t;
}

// The bindings are copied, so the result holds no pointers into the table's rows.
std::vector<ShortcutBinding> build_run_order(const ShortcutTable& t) {
  std::vector<ShortcutBinding> out;
  auto add = [&](const std::vector<ShortcutRow>& rows) {
    for (const ShortcutRow& r : rows)
      out.insert(out.end(), r.bindings.begin(), r.bindings.end());
  };
  for (const auto* side : {&t.left, &t.right})
    for (const ShortcutSection& s : *side)
      add(s.rows);
  add(t.unlisted);
  // The handler ends a step or lane at the first binding that differs and finds the grid and late
  // parts by comparing steps, so equal steps and lanes must lie together and steps must rise. For
  // Up (lane 2) the result is Ctrl, Alt, Shift, plain, drawn from three sections.
  std::stable_sort(out.begin(), out.end(), [](const ShortcutBinding& a, const ShortcutBinding& b) {
    return std::tuple(a.step, a.lane, a.rank) < std::tuple(b.step, b.lane, b.rank);
  });
  return out;
}

}  // namespace

const ShortcutTable& shortcut_table() {
  // A local static is initialised once even when threads race to the first call, which lets any
  // thread read the table without a lock.
  static const ShortcutTable table = build_table();
  return table;
}

const std::vector<ShortcutBinding>& shortcut_run_order() {
  // Asking for the table through its function builds it first, whichever of the two is called
  // first.
  static const std::vector<ShortcutBinding> order = build_run_order(shortcut_table());
  return order;
}

ui::KeyModifiers chord_modifiers(const Chord& chord) {
  // Filled by position in another order than Mods: alt, ctrl, shift, a flag no chord carries, then
  // cmd. Cmd+Shift becomes false, false, true, false, true.
  return ui::KeyModifiers{chord.alt, chord.ctrl, chord.shift, false, chord.cmd};
}

// A row with empty key text depends on this switch: the first key it binds needs a case here, or
// its cell would have no key name.
std::optional<ui::Key> display_key(Key key) {
  switch (key) {
    case Key::A:
      return ui::Key::A;
    case Key::C:
      return ui::Key::C;
    case Key::D:
      return ui::Key::D;
    case Key::F:
      return ui::Key::F;
    case Key::G:
      return ui::Key::G;
    case Key::J:
      return ui::Key::J;
    case Key::O:
      return ui::Key::O;
    case Key::Q:
      return ui::Key::Q;
    case Key::W:
      return ui::Key::W;
    case Key::Equals:
      return ui::Key::Equals;
    case Key::Plus:
      return ui::Key::Plus;
    case Key::Minus:
      return ui::Key::Minus;
    case Key::Space:
      return ui::Key::Space;
    case Key::Left:
      return ui::Key::ArrowLeft;
    case Key::Right:
      return ui::Key::ArrowRight;
    case Key::Up:
      return ui::Key::ArrowUp;
    case Key::Down:
      return ui::Key::ArrowDown;
    case Key::Home:
      return ui::Key::Home;
    case Key::End:
      return ui::Key::End;
    case Key::PageUp:
      return ui::Key::PageUp;
    case Key::PageDown:
      return ui::Key::PageDown;
    case Key::Enter:
      return ui::Key::Enter;
    case Key::Escape:
      return ui::Key::Escape;
    default:
      return std::nullopt;
  }
}

// With Cmd on Home and the text "Home / End", the cell is the modifier's text, a plus and "Home /
// End". Later bindings do not count: the Help row shows just "?" though its second chord has
// Shift.
std::string shortcut_key_cell(const ShortcutRow& row, ui::ShortcutStyle style) {
  // Must come before front(), which is undefined on an empty vector.
  if (row.bindings.empty()) return row.key_text;
  const Chord& first = row.bindings.front().chord;
  const ui::KeyModifiers mods = chord_modifiers(first);
  if (row.key_text.empty()) {
    if (auto key = display_key(first.key)) return ui::format_shortcut(mods, *key, style);
  }
  if (!mods.any()) return row.key_text;
  return fmt::format("{}+{}", ui::modifier_text(mods, style), row.key_text);
}

}  // namespace velmora::app
