#include "app_model/frame_update_steps.hpp"

#include <algorithm>
#include <system_error>
#include <utility>

#include "app_model/reload.hpp"
#include "app_model/tabs.hpp"
#include "engine/pump.hpp"
#include "watch/path_key.hpp"

namespace velmora::app {

namespace {

bool finished(const engine::LoadStatus& s) {
  return engine::is_done(s) || engine::is_failed(s);
}

grid::WatchBanner banner_for(watch::ChangeKind kind) {
  return static_cast<grid::WatchBanner>(static_cast<std::uint8_t>(kind) + 1);
}

// A watcher event is newer than a failed Reload: its banner takes the place
// of the failure's.
void show_watch_banner(engine::TabDocument& tab, watch::ChangeKind kind) {
  tab.watch_banner = banner_for(kind);
  tab.reload_failure.reset();
}

// The tab for `path`: the first load started early for the same file, taken
// out of the list, else a new one.
engine::TabDocument tab_for(AppState& app, const std::filesystem::path& path) {
  std::error_code ec;
  std::filesystem::path absolute = std::filesystem::absolute(path, ec);
  if (ec) absolute = path;
  auto& started = app.started_tabs;
  auto it = std::find_if(started.begin(), started.end(), [&](const engine::TabDocument& t) {
    return !t.path.empty() && watch::same_path(t.path, absolute);
  });
  if (it == started.end()) return engine::new_tab_document(app.tab_context, path);
  engine::TabDocument tab = std::move(*it);
  started.erase(it);
  return tab;
}

}  // namespace

void restore_session(AppState& app) {
  if (!app.pending_session) return;
  session::Session saved = std::move(*app.pending_session);
  app.pending_session.reset();

  std::optional<std::size_t> active;
  for (std::uint64_t k = 0; k < saved.tabs.size(); ++k) {
    session::SessionTab& entry = saved.tabs[k];
    const std::filesystem::path path(entry.path);
    std::error_code ec;
    if (path.empty() || !std::filesystem::is_regular_file(path, ec)) continue;
    // The loads started early belong to the command-line paths, each of
    // which opens a tab of its own.
    engine::TabDocument tab = engine::new_tab_document(app.tab_context, path);
    // The tab's absolute path, as open_path_in_tab and close_tab use it, so
    // the watcher's per-path count stays balanced.
    if (app.watch) (void)app.watch->commands.try_send(watch::WatchCommand::watch(tab.path));
    app.pending_views.push_back(rebind::PendingView{tab.tab_id, std::move(entry)});
    app.tabs.push_back(std::move(tab));
    if (k == saved.active) active = app.tabs.size() - 1;
  }
  if (active) show_single(app.split, *active);
}

void open_command_line_paths(AppState& app) {
  std::vector<std::filesystem::path> paths = std::move(app.pending_open_paths);
  app.pending_open_paths.clear();
  // Every path opens a tab, also one the restored session already shows and
  // one named twice: what open_path_in_tab does, with the load started early
  // for the path when there is one.
  for (const auto& p : paths)
    open_tab(app, tab_for(app, p));
  // Early loads no path took (none, unless the list changed meanwhile).
  app.started_tabs.clear();
}

void open_dropped_files(AppState& app,
                        const std::vector<std::optional<std::filesystem::path>>& dropped) {
  for (const auto& p : dropped)
    if (p && !p->empty()) open_path_in_tab(app, *p);
}

void pump_all_tabs(AppState& app) {
  for (auto& tab : app.tabs) {
    tab.view_waits_for_names =
        std::any_of(app.pending_views.begin(), app.pending_views.end(),
                    [&](const rebind::PendingView& v) { return v.tab_id == tab.tab_id; });
    engine::pump_tab_jobs(tab);
    // The grid shows the notice from this one flag, so clearing it here is
    // what keeps "don't show again" working.
    if (tab.ragged_notice_raised && app.prefs.hide_ragged_row_notice)
      tab.grid.ragged_notice_pending = false;
  }
}

bool any_tab_loading(const AppState& app) {
  for (const auto& tab : app.tabs)
    if (engine::is_loading(tab.load_status)) return true;
  return any_reload_loading(app);
}

void route_watch_event(AppState& app, const watch::WatchEvent& event) {
  for (auto& tab : app.tabs) {
    if (tab.path.empty() || !watch::same_path(tab.path, event.file_path)) continue;
    if (finished(tab.load_status)) {
      show_watch_banner(tab, event.change);
    } else {
      app.watch_events_while_loading[tab.tab_id] = event.change;
    }
  }
}

void flush_buffered_watch_events(AppState& app) {
  auto& kept = app.watch_events_while_loading;
  if (kept.empty()) return;
  std::map<std::uint64_t, watch::ChangeKind> still_loading;
  for (auto& tab : app.tabs) {
    auto it = kept.find(tab.tab_id);
    if (it == kept.end()) continue;
    if (finished(tab.load_status)) {
      show_watch_banner(tab, it->second);
    } else {
      still_loading.emplace(it->first, it->second);
    }
  }
  // Entries of tabs closed or replaced meanwhile go too.
  kept = std::move(still_loading);
}

void apply_watch_events(AppState& app) {
  if (!app.watch) return;
  for (;;) {
    auto r = app.watch->events.try_recv();
    if (!r.value) break;
    route_watch_event(app, *r.value);
  }
  flush_buffered_watch_events(app);
}

std::string window_title_for(const AppState& app) {
  const engine::TabDocument* tab = active_tab(app);
  if (!tab) return "Velmora";
  return "Velmora \u2014 " + tab->title;
}

bool overlay_open(const AppState& app, bool toolkit_popup_open) {
  return app.row_height_panel_open || app.zoom_popup_open || app.convert_panel_open ||
         app.number_format_panel_open || app.heat_panel.options_open || app.filter_panel.open ||
         app.shortcuts_open || toolkit_popup_open;
}

void apply_banner_action(AppState& app, std::size_t index, grid::BannerAction action) {
  if (index >= app.tabs.size()) return;
  engine::TabDocument& tab = app.tabs[index];
  if (action == grid::BannerAction::Dismiss) {
    tab.watch_banner = grid::WatchBanner::None;
    tab.reload_failure.reset();
    return;
  }
  if (action == grid::BannerAction::Reload) start_reload(app, index);
}

namespace {

bool has_rules(const engine::TabDocument& tab) {
  return !tab.view.sorts.empty() || !tab.view.filters.empty() || !tab.view.group_by.empty();
}

bool view_waits(const AppState& app, std::uint64_t tab_id) {
  return std::any_of(app.pending_views.begin(), app.pending_views.end(),
                     [&](const rebind::PendingView& v) { return v.tab_id == tab_id; });
}

// The tabs a rules-bar change applies to: both panes' tabs in split view
// when both indices are valid, else the active tab; in single view the first
// pane's tab when valid.
template <typename F>
void for_shown_tabs(AppState& app, F&& f) {
  const std::size_t n = app.tabs.size();
  const auto& panes = app.split.panes;
  if (app.split.is_split) {
    if (panes[0] < n && panes[1] < n) {
      f(app.tabs[panes[0]]);
      f(app.tabs[panes[1]]);
    } else if (auto* tab = active_tab(app)) {
      f(*tab);
    }
  } else if (panes[0] < n) {
    f(app.tabs[panes[0]]);
  }
}

}  // namespace

void apply_pending_views(AppState& app, const Clock& clock) {
  std::vector<std::pair<std::uint64_t, bool>> waited;  // tab id, from a Reload
  waited.reserve(app.pending_views.size());
  for (const rebind::PendingView& v : app.pending_views)
    waited.emplace_back(v.tab_id, v.reload);
  const rebind::TabLookup find_tab = rebind::tabs_by_id(app.tabs);
  rebind::run_view_step(app.pending_views, app.pending_scrolls, find_tab, clock);
  const engine::TabDocument* active = active_tab(app);
  for (const auto& [id, reload] : waited) {
    engine::TabDocument* tab = find_tab(id);
    if (!tab || view_waits(app, id)) continue;
    const bool rules = has_rules(*tab);
    // Seen with its rules already: their coming back is no appearance that
    // would close the search bar the view brought back.
    app.rules_seen[id] = rules;
    // A reloaded tab keeps the bar it had; a restored one shows its rules
    // as they would show on appearing.
    if (!reload && rules && tab == active) tab->show_rules = true;
  }
}

void sync_rules_bar(AppState& app) {
  std::optional<bool> appeared;  // true: appeared, false: vanished
  if (const engine::TabDocument* active = active_tab(app)) {
    auto seen = app.rules_seen.find(active->tab_id);
    const bool now = has_rules(*active);
    if (seen != app.rules_seen.end() && seen->second != now) appeared = now;
  }
  if (appeared) {
    for_shown_tabs(app, [&](engine::TabDocument& t) {
      if (*appeared) t.grid.search.open = false;
      t.show_rules = *appeared;
    });
  }
  std::unordered_map<std::uint64_t, bool> seen;
  seen.reserve(app.tabs.size());
  for (const auto& t : app.tabs)
    seen.emplace(t.tab_id, has_rules(t));
  app.rules_seen = std::move(seen);
}

bool rules_search_bar_shown(const AppState& app) {
  const engine::TabDocument* tab = active_tab(app);
  return tab && (tab->grid.search.open || tab->show_rules);
}

}  // namespace velmora::app
