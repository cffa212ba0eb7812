// The menu bar's items, the Open Recent labels and the manual update check.

#include <gtest/gtest.h>

#include <chrono>

#include "tab_fixture.hpp"
#include "toolbar_logic/menu_bar.hpp"

namespace velmora::ui {
namespace {

using M = MenuCommand;

// Each command is checked against three contexts: no tab, tabs without a selection, and tabs with
// one. The rows fall into four groups: off in all three, on in all three, needing a tab, and
// needing a selection.
TEST(MenuBar, EnabledItems) {
  const MenuContext no_tab{0, false}, tab{2, false}, selection{2, true};
  struct Case {
    M command;
    bool no_tab, tab, selection;
  };
  const Case cases[] = {
      {M::NewTab, false, false, false},
      {M::Save, false, false, false},
      {M::Undo, false, false, false},
      {M::Redo, false, false, false},
      {M::Open, true, true, true},
      {M::OpenRecent, true, true, true},
      {M::Quit, true, true, true},
      {M::CloseTab, false, true, true},
      {M::SelectAll, false, true, true},
      {M::Find, false, true, true},
      {M::GotoRow, false, true, true},
      {M::Copy, false, false, true},
      {M::ClearSelection, false, false, true},
      {M::KeyboardShortcuts, true, true, true},
      {M::About, true, true, true},
      {M::CheckForUpdates, true, true, true},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(menu_command_enabled(c.command, no_tab), c.no_tab) << menu_command_label(c.command);
    EXPECT_EQ(menu_command_enabled(c.command, tab), c.tab) << menu_command_label(c.command);
    EXPECT_EQ(menu_command_enabled(c.command, selection), c.selection)
        << menu_command_label(c.command);
  }

  // The flag comes from the tab's own grid selection, and a null tab counts as having none, so the
  // context can be built with no tab open.
  engine::TabDocument t = testing::sample_tab();
  EXPECT_FALSE(menu_context(1, &t).active_has_selection);
  t.grid.selection = testing::rect(0, 0, 1, 1);
  EXPECT_TRUE(menu_context(1, &t).active_has_selection);
  EXPECT_FALSE(menu_context(0, nullptr).active_has_selection);
}

// A shortcut is looked up independently of whether the item is enabled: NewTab still reports
// Ctrl+T although the table above has it off in every context. Commands without a key give
// nullopt, not an empty string.
TEST(MenuBar, LabelsAndShortcuts) {
  EXPECT_EQ(menu_command_label(M::Open), "Open\u2026");
  EXPECT_EQ(menu_command_label(M::GotoRow), "Go to Row\u2026");
  EXPECT_EQ(menu_command_label(M::About), "About Velmora");
  EXPECT_EQ(menu_command_shortcut(M::NewTab, ShortcutStyle::Names), "Ctrl+T");
  EXPECT_EQ(menu_command_shortcut(M::ClearSelection, ShortcutStyle::Names), "Ctrl+D");
  EXPECT_EQ(menu_command_shortcut(M::KeyboardShortcuts, ShortcutStyle::Names), "?");
  EXPECT_EQ(menu_command_shortcut(M::OpenRecent, ShortcutStyle::Names), std::nullopt);
  EXPECT_EQ(menu_command_shortcut(M::About, ShortcutStyle::Names), std::nullopt);
  // Redo names the Control key itself, also where the command key is Cmd.
  EXPECT_EQ(menu_command_shortcut(M::Redo, ShortcutStyle::MacSymbols),
            format_shortcut(kCtrl, Key::Y, ShortcutStyle::MacSymbols));
  // Undo is the contrast to Redo: its modifier follows the platform's command key, so in the Mac
  // style it must differ from a plain Control+Z.
  EXPECT_NE(menu_command_shortcut(M::Undo, ShortcutStyle::MacSymbols),
            format_shortcut(kCtrl, Key::Z, ShortcutStyle::MacSymbols));
}

TEST(MenuBar, EditCommandsPostIntoTheGrid) {
  engine::TabDocument t = testing::sample_tab();
  post_edit_command(t, M::SelectAll);
  EXPECT_EQ(t.grid.nav_command.code, grid::NavCode::SelectAll);
  post_edit_command(t, M::ClearSelection);
  EXPECT_EQ(t.grid.nav_command.code, grid::NavCode::ClearSelection);
  // Clears the ClearSelection code left by the previous call; without this the check below could
  // not show that Copy posts no navigation command.
  t.grid.nav_command = {};
  post_edit_command(t, M::Copy);
  EXPECT_EQ(t.grid.nav_command.code, grid::NavCode::None);
}

TEST(MenuBar, RecentLabels) {
  struct Case {
    std::string path, label;
  };
  // The label is the last path component, with a trailing slash or "/." ignored. "/" and
  // "/data/.." end in no usable name, so the whole path is shown instead. Paths may hold bytes
  // that are not UTF-8; each of the two bad bytes here becomes its own U+FFFD.
  const Case cases[] = {
      {"/data/sales.csv", "sales.csv"},
      {"/", "/"},
      {"/data/..", "/data/.."},
      {"/data/", "data"},
      {"/data/.", "data"},
      {"relative.tsv", "relative.tsv"},
      {"/data/bad\xFF\xFEname.csv", "bad\uFFFD\uFFFDname.csv"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(recent_label(c.path), c.label) << c.path;
  EXPECT_EQ(recent_tooltip("/data/sales.csv"), "/data/sales.csv");
  // 0xC3 starts a two-byte UTF-8 sequence that never gets its second byte, so it becomes one
  // replacement character while the rest of the path stays.
  EXPECT_EQ(recent_tooltip("/x/\xC3"), "/x/\uFFFD");
}

// The return value, the queued request and show_until go together: a call that returns false must
// leave show_until unset.
TEST(MenuBar, ManualUpdateCheck) {
  TestClock clock;
  // The test keeps the receiving end itself, in place of the update thread, so it can see whether
  // a request was really queued.
  auto [tx, rx] = make_unbounded_channel<update::CheckRequest>();
  update::UpdateLink link{tx, std::make_shared<update::UpdateShared>()};

  EXPECT_FALSE(manual_update_check(link, clock.now(), true)) << "package-manager install";
  EXPECT_FALSE(link.shared->show_until);
  EXPECT_EQ(rx.try_recv().status, RecvStatus::Empty);

  // A running check does not block a manual one: the request is still queued and the status stays
  // on show for 20 seconds from the click.
  link.shared->status.kind = update::UpdateStatus::Kind::Checking;  // a check already runs
  EXPECT_TRUE(manual_update_check(link, clock.now(), false));
  EXPECT_EQ(link.shared->show_until, clock.now() + std::chrono::seconds(20));
  EXPECT_EQ(rx.try_recv().status, RecvStatus::Value);

  // An empty sender means there is no thread to ask, so the call fails before touching show_until.
  update::UpdateLink no_thread{{}, std::make_shared<update::UpdateShared>()};
  EXPECT_FALSE(manual_update_check(no_thread, clock.now(), false));
  EXPECT_FALSE(no_thread.shared->show_until);

  // Replacing the receiver destroys the old one, which closes the channel, so sending through tx
  // now fails although the sender itself is still there. The link gets a new UpdateShared because
  // the first one already has show_until set from the successful call.
  rx = Receiver<update::CheckRequest>();  // the thread ended
  update::UpdateLink ended{tx, std::make_shared<update::UpdateShared>()};
  EXPECT_FALSE(manual_update_check(ended, clock.now(), false));
  EXPECT_FALSE(ended.shared->show_until);
}

// Alpha runs from 0 to 255, so true gives a fully opaque button and false a faint one at about 16
// percent (41 / 255 = 0.161).
TEST(MenuBar, HelpButton) {
  EXPECT_EQ(kShortcutsHelpHover, "Keyboard Shortcuts (?)");
  EXPECT_EQ(shortcuts_help_alpha(true), 255);
  EXPECT_EQ(shortcuts_help_alpha(false), 41);
}

}  // namespace
}  // namespace velmora::ui
