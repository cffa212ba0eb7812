#pragma once
// The one application record: every open tab, the preferences, the split
// view, the panels' state, the restore work waiting for the first frames,
// this instance's session slot and the links to the watch and update-check
// threads. Built once by construct_app and released by the runner at exit;
// everything in it is touched on the main thread only. Releasing it closes
// the slot's lock, and dropping the two links ends both threads.

#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "agg/agg_fn.hpp"
#include "app_model/hidden_head_samples.hpp"
#include "app_model/panel_state.hpp"
#include "app_model/split_view.hpp"
#include "engine/tab_document.hpp"
#include "rebind/pending.hpp"
#include "session/prefs.hpp"
#include "session/session.hpp"
#include "session/session_file.hpp"
#include "session/session_writer.hpp"
#include "toolbar_logic/heatmap.hpp"
#include "toolbar_logic/number_format_panel.hpp"
#include "ui_action/ui_action.hpp"
#include "update/status.hpp"
#include "watch/watch_types.hpp"

namespace velmora::app {

// A Reload of tab `tab_id` whose fresh load has no rows yet. The tab stays as
// it is meanwhile; `fresh` takes its place once it has rows (or ends without
// any), and is dropped, the tab kept with a message, when it fails first.
struct PendingReload {
  std::uint64_t tab_id = 0;
  engine::TabDocument fresh;
};

struct AppState {
  AppState() = default;
  AppState(AppState&&) noexcept = default;
  AppState& operator=(AppState&&) noexcept = default;

  std::vector<engine::TabDocument> tabs;  // tab-strip order
  SplitView split;
  session::Prefs prefs;

  // Taken by the first frame: the session tabs first, then these paths.
  std::vector<std::filesystem::path> pending_open_paths;
  // Loads started before the window existed, one per command-line path in
  // order, so the file is read while the window and the GPU come up. The
  // first frame hands each to the tab it opens for that path and releases
  // the rest, which stops their workers.
  std::vector<engine::TabDocument> started_tabs;
  std::optional<session::Session> pending_session;
  std::vector<rebind::PendingView> pending_views;
  std::vector<rebind::PendingScroll> pending_scrolls;
  // The last change reported for a tab while it was still loading, by tab id.
  std::map<std::uint64_t, watch::ChangeKind> watch_events_while_loading;
  // Reloads under way: the tab keeps its rows until its fresh load has some.
  std::vector<PendingReload> reloads;

  std::optional<watch::WatchLink> watch;  // absent: files are not watched
  update::UpdateLink update;              // always present; may have no thread behind it
  session::SessionSlot session_lock;      // unheld: this instance never saves its session
  // Writes the session file off the main thread; shared so the record stays copyable.
  std::shared_ptr<session::SessionWriter> session_writer =
      std::make_shared<session::SessionWriter>();
  std::optional<std::string> just_updated;

  std::optional<std::vector<agg::AggFn>> custom_aggregates;
  // The text of the update notice the user dismissed; no notice with that
  // text is shown again in this run.
  std::optional<std::string> dismissed_update_notice;
  std::string window_title;
  // Whether each tab had view rules in the last frame, by tab id; a tab
  // not listed is not seen yet (its first frame opens no rules bar).
  std::unordered_map<std::uint64_t, bool> rules_seen;
  // The width samples taken for tabs no pane shows (hidden_head_samples.hpp).
  HiddenHeadSamples hidden_head_samples;

  FilterPanelState filter_panel;
  ui::HeatPanelState heat_panel;
  // What the heat-map button and panel show of their scope, kept between frames.
  ui::HeatScopeCache heat_scope_cache;
  ui::HeatHintCache heat_hint_cache;
  ui::NumberFormatScopeCache number_format_scope_cache;
  LicencesWindowState licences;
  bool about_open = false;
  bool shortcuts_open = false;
  bool row_height_panel_open = false;
  bool zoom_popup_open = false;
  bool convert_panel_open = false;
  bool number_format_panel_open = false;

  // What every tab is built with (repaint handle, clock, job spawner).
  engine::TabContext tab_context;
  // The per-user data directory found at start; the slot's session file
  // lives under it. Absent: no slot, no session, no just-updated note.
  std::optional<std::filesystem::path> data_dir;
};

}  // namespace velmora::app
