// Building the application record: preferences and their clamps, the GUI
// steps, the session slot and its session, the watcher, the update link and
// the just-updated note, each failing on its own without stopping the start.

#include <cmath>
#include <fstream>
#include <limits>

#include <gtest/gtest.h>

#include "app_model/construct_app.hpp"
#include "app_fixture.hpp"
#include "session/session_file.hpp"
#include "session/session_text.hpp"

namespace velmora::app {
namespace {

using testing::TempDir;

// Starts application records through construct_app, mostly in throwaway data directories, and
// checks what each start step leaves behind. A test takes the setup from setup_in, puts files such
// as session/1.ron or the update note in place, changes the fields it is about and only then
// constructs, because those files are read during that call. The returned AppState holds its
// session slot until it is destroyed or overwritten, so the lifetimes of the instances decide
// which slot the next one gets. Sessions and paths to open are only left pending here; no tab is
// opened.
AppSetup setup_in(const std::filesystem::path& data) {
  AppSetup s;
  s.tab_context = testing::threadless_context();
  s.data_dir = data;
  s.update_config = update::UpdateConfig{};  // empty origin: no update thread
  // The marker must name a file that does not exist, so that an installed package on the test
  // machine cannot change the outcome; the package manager test points it at a real file.
  s.package_marker = "/nonexistent/velmora.list";
  return s;
}

// The parent directories come first because an ofstream creates none. The stream is a temporary,
// so the text is flushed and closed before the function returns, and binary mode keeps its bytes
// exactly as given.
void write_file(const std::filesystem::path& p, const std::string& text) {
  std::filesystem::create_directories(p.parent_path());
  std::ofstream(p, std::ios::binary) << text;
}

session::Session session_with(const std::string& path) {
  session::Session s;
  s.tabs.push_back(session::SessionTab{});
  s.tabs.back().path = path;
  return s;
}

TEST(ConstructApp, StartsEmptyWithClampedPrefsAndRecordsWhatTheGuiMustApply) {
  // Declared before the application record so that it is destroyed after it: the slot and the
  // watcher are let go before the directory is removed.
  TempDir dir("fresh");
  session::Prefs stored;
  stored.theme = ui::Theme::Light;
  stored.interface_scale = 5.0f;
  // NaN compares false with both bounds, so a plain clamp would let it through; it needs a rule of
  // its own.
  stored.cell_font_scale = std::numeric_limits<float>::quiet_NaN();
  stored.recent = {"/d/a.csv"};
  GuiRequests gui;
  AppSetup setup = setup_in(dir.path);
  setup.stored_prefs = session::write_prefs(stored);
  // The setup only points at this record, so it must outlive the construct_app call.
  setup.gui = &gui;
  setup.open_paths = {"b.csv", "a.csv"};

  AppState app = construct_app(std::move(setup));
  EXPECT_EQ(app.prefs.theme, ui::Theme::Light);
  EXPECT_FLOAT_EQ(app.prefs.interface_scale, 2.0f);
  EXPECT_FLOAT_EQ(app.prefs.cell_font_scale, 1.0f) << "a NaN scale falls back to the default";
  EXPECT_EQ(app.prefs.recent, stored.recent);
  EXPECT_EQ(gui, (GuiRequests{true, ui::Theme::Light, ui::Density::Compact, 2.0f, true}))
      << "the window layer applies the clamped zoom, not the stored one";

  EXPECT_TRUE(app.tabs.empty()) << "construction opens no tab";
  // The order given is kept, b before a, because the first frame opens the paths in turn and shows
  // the last one.
  EXPECT_EQ(app.pending_open_paths, (std::vector<std::filesystem::path>{"b.csv", "a.csv"}));
  EXPECT_FALSE(app.pending_session.has_value());
  EXPECT_EQ(app.split, SplitView{});
  EXPECT_TRUE(app.window_title.empty());
  EXPECT_FALSE(app.filter_panel.open);
  EXPECT_EQ(app.filter_panel.mode, FilterPanelMode::Builder);
  EXPECT_EQ(app.heat_panel.custom_min, (view::Rgb{42, 111, 219}));
  EXPECT_EQ(app.heat_panel.custom_max, (view::Rgb{217, 64, 64}));
  EXPECT_FALSE(app.custom_aggregates.has_value());

  EXPECT_EQ(app.session_lock.number(), 1u);
  EXPECT_TRUE(std::filesystem::exists(dir.path / "session" / "1.lock"));
  ASSERT_TRUE(app.watch.has_value()) << "the inotify watcher starts";
  EXPECT_FALSE(app.just_updated.has_value());

  ASSERT_NE(app.update.shared, nullptr);
  EXPECT_EQ(update::read_update_status(*app.update.shared).status.kind,
            update::UpdateStatus::Kind::Idle);
  EXPECT_EQ(app.update.check_requests.try_send(update::CheckRequest{}), SendStatus::Closed)
      << "an empty origin starts no thread: requests reach nothing";
}

TEST(ConstructApp, UnreadablePrefsGiveTheDefaults) {
  TempDir dir("prefs");
  AppSetup setup = setup_in(dir.path);
  // One unknown theme name makes the whole text unreadable, so the result equals a default Prefs
  // in every field.
  setup.stored_prefs = "(theme: Purple)";
  EXPECT_EQ(construct_app(std::move(setup)).prefs, session::Prefs{});
}

TEST(ConstructApp, EachInstanceClaimsTheNextSlotAndRestoresOnlyItsOwnSession) {
  TempDir dir("slots");
  ASSERT_TRUE(session::write_session_file_at(dir.path / "session" / "1.ron",
                                             session_with("/data/one.csv")));
  ASSERT_TRUE(session::write_session_file_at(dir.path / "session" / "2.ron",
                                             session_with("/data/two.csv")));
  AppState first = construct_app(setup_in(dir.path));
  // The first instance must still be alive here: its hold on slot 1 is what pushes this one to
  // slot 2 and so to 2.ron.
  AppState second = construct_app(setup_in(dir.path));
  EXPECT_EQ(first.session_lock.number(), 1u);
  EXPECT_EQ(second.session_lock.number(), 2u);
  ASSERT_TRUE(first.pending_session && second.pending_session);
  EXPECT_EQ(first.pending_session->tabs.at(0).path, "/data/one.csv");
  EXPECT_EQ(second.pending_session->tabs.at(0).path, "/data/two.csv");

  // The lock file of an ended instance is reused as it is.
  first = AppState();
  // Slot 2 is still held, so this start gets the lowest free number, 1. It finds the same session
  // again, since restoring it did not remove 1.ron.
  AppState third = construct_app(setup_in(dir.path));
  EXPECT_EQ(third.session_lock.number(), 1u);
  EXPECT_EQ(third.pending_session->tabs.at(0).path, "/data/one.csv");
  EXPECT_EQ(std::filesystem::file_size(dir.path / "session" / "1.lock"), 0u);
}

TEST(ConstructApp, WithEverySlotTakenStartsWithoutSlotOrSession) {
  TempDir dir("full");
  ASSERT_TRUE(session::write_session_file_at(dir.path / "session" / "1.ron",
                                             session_with("/data/one.csv")));
  // Keeps the claims alive; a slot dropped inside the loop would be free again and the same number
  // could be handed out repeatedly.
  std::vector<session::SessionSlot> held;
  for (int i = 0; i < 64; ++i)
    held.push_back(session::claim_session_slot_in(dir.path));
  // The 64th claim must succeed, otherwise the refusal below would not show that the limit is
  // exactly 64.
  ASSERT_TRUE(held.back().held());
  AppState app = construct_app(setup_in(dir.path));
  EXPECT_FALSE(app.session_lock.held());
  // 1.ron does exist, but it belongs to slot 1, and an instance without a slot reads no session at
  // all.
  EXPECT_FALSE(app.pending_session.has_value());
}

TEST(ConstructApp, ASessionOfAnotherVersionOrUnparseableIsIgnoredAndKept) {
  for (const std::uint32_t version : {6u, 8u}) {
    TempDir dir("version");
    session::Session s = session_with("/data/old.csv");
    s.version = version;
    const std::string text = session::write_session_text(s);
    write_file(dir.path / "session" / "1.ron", text);
    AppState app = construct_app(setup_in(dir.path));
    EXPECT_FALSE(app.pending_session.has_value()) << version;
    std::ifstream in(dir.path / "session" / "1.ron");
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), text) << "file unchanged";
  }
  TempDir dir("garbage");
  // The text breaks off inside the tab list. Its version is neither of the two refused above, so
  // here the parse is what fails.
  write_file(dir.path / "session" / "1.ron", "(version: 7, tabs: [");
  EXPECT_FALSE(construct_app(setup_in(dir.path)).pending_session.has_value());
}

TEST(ConstructApp, TakesTheJustUpdatedNoteTrimmedAndDeletesIt) {
  // An empty note and no note differ: an empty file gives a present but empty string and is
  // deleted, while nullopt means that nothing was taken.
  struct Case {
    std::string text;
    std::optional<std::string> note;
    bool deleted;
  };
  const Case cases[] = {
      {"  0.4.0\n", "0.4.0", true},
      {"", "", true},
      {"0.4\xff", std::nullopt, false},  // not UTF-8: left for a later start
  };
  for (const Case& c : cases) {
    TempDir dir("note");
    const auto note = dir.path / "updates" / "just_updated.txt";
    write_file(note, c.text);
    AppState app = construct_app(setup_in(dir.path));
    EXPECT_EQ(app.just_updated, c.note) << c.text;
    EXPECT_EQ(!std::filesystem::exists(note), c.deleted) << c.text;
  }
}

TEST(ConstructApp, WithoutADataDirectoryKeepsOnlyThePreferences) {
  TempDir dir("none");
  session::Prefs stored;
  stored.compact_numbers = true;
  // An empty path counts as no data directory. The preferences survive because they arrive as text
  // in the setup and are not read from that directory.
  AppSetup setup = setup_in("");
  setup.stored_prefs = session::write_prefs(stored);
  AppState app = construct_app(std::move(setup));
  EXPECT_FALSE(app.data_dir.has_value());
  EXPECT_FALSE(app.session_lock.held());
  EXPECT_FALSE(app.pending_session.has_value());
  EXPECT_FALSE(app.just_updated.has_value());
  EXPECT_TRUE(app.prefs.compact_numbers);
}

TEST(ConstructApp, AWatcherThatCannotStartLeavesWatchingOut) {
  TempDir dir("nowatch");
  AppSetup setup = setup_in(dir.path);
  // Stands in for the real watcher, which runs when this field is left as setup_in returns it.
  setup.start_watcher = [](RepaintHandle) { return std::nullopt; };
  AppState app = construct_app(std::move(setup));
  EXPECT_FALSE(app.watch.has_value());
  EXPECT_TRUE(app.session_lock.held()) << "the rest still starts";
}

TEST(ConstructApp, InstalledByThePackageManagerNoCheckRequestReachesAnything) {
  TempDir dir("dpkg");
  // The file is empty because its presence alone marks a package install.
  write_file(dir.path / "velmora.list", "");
  AppSetup setup = setup_in(dir.path);
  setup.package_marker = (dir.path / "velmora.list").string();
  setup.update_config->origin = "https://127.0.0.1:9";  // would start a thread otherwise
  AppState app = construct_app(std::move(setup));
  // Closed is the same answer an empty origin gives, so the marker wins over a configured origin.
  EXPECT_EQ(app.update.check_requests.try_send(update::CheckRequest{}), SendStatus::Closed);
}

}  // namespace
}  // namespace velmora::app
