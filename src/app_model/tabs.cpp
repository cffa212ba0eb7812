/*
 * Changes the tab list and carries the recent files, watch commands and split indices along with
 * it. Opening appends a tab and shows it, closing hands the removed tab to a background release,
 * and duplicating inserts a copy beside its source. A copy that has to wait stays in the list as a
 * placeholder until finish_waiting_duplicates replaces it or marks it failed.
 */
#include "app_model/tabs.hpp"

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "engine/tab_duplicates.hpp"
#include "watch/path_key.hpp"

namespace velmora::app {

namespace {

// Without a watcher nothing is sent, and the result of try_send is dropped, so the tab operation
// goes on either way.
void send_watch(AppState& app, watch::WatchCommand command) {
  if (app.watch) (void)app.watch->commands.try_send(std::move(command));
}

}  // namespace

// The path must not refer to an element of prefs.recent: it is read again after the erase has
// moved or destroyed entries.
void push_recent(session::Prefs& prefs, const std::filesystem::path& path) {
  auto& recent = prefs.recent;
  std::erase_if(recent, [&](const std::filesystem::path& p) { return watch::same_path(p, path); });
  recent.insert(recent.begin(), path);
  if (recent.size() > kMaxRecentFiles) recent.resize(kMaxRecentFiles);
}

std::size_t open_path_in_tab(AppState& app, const std::filesystem::path& path) {
  return open_tab(app, engine::new_tab_document(app.tab_context, path));
}

std::size_t open_tab(AppState& app, engine::TabDocument tab) {
  // The tab's absolute path is what the watcher, the session and the recent
  // menu all see, whatever directory the program runs in later.
  push_recent(app.prefs, tab.path);
  send_watch(app, watch::WatchCommand::watch(tab.path));
  app.tabs.push_back(std::move(tab));
  // The push has to come first so that size() - 1 names the new tab. A third tab is shown as index
  // 2, while the returned count is 3.
  show_single(app.split, app.tabs.size() - 1);
  return app.tabs.size();
}

void open_dialog_result(AppState& app, const std::optional<std::filesystem::path>& chosen) {
  if (chosen && !chosen->empty()) open_path_in_tab(app, *chosen);
}

engine::TabDocument* active_tab(AppState& app) {
  auto i = active_tab_index(app.split, app.tabs.size());
  return i ? &app.tabs[*i] : nullptr;
}

const engine::TabDocument* active_tab(const AppState& app) {
  auto i = active_tab_index(app.split, app.tabs.size());
  return i ? &app.tabs[*i] : nullptr;
}

void close_tab(AppState& app, std::size_t index) {
  if (index >= app.tabs.size()) return;
  engine::TabDocument& tab = app.tabs[index];
  // The path and id are read before the tab is moved from below.
  if (!tab.path.empty()) send_watch(app, watch::WatchCommand::unwatch(tab.path));
  app.watch_events_while_loading.erase(tab.tab_id);
  engine::TabDocument closed = std::move(tab);
  app.tabs.erase(app.tabs.begin() + static_cast<std::ptrdiff_t>(index));
  engine::release_tab_in_background(std::move(closed));
  // Expects the count after the erase, which tells it whether the closed tab was the last one.
  adjust_after_close(app.split, index, app.tabs.size());
}

std::optional<std::size_t> duplicate_tab(AppState& app, std::size_t index) {
  if (index >= app.tabs.size()) return std::nullopt;
  // The copy is finished before the insert, which may reallocate the list and invalidate
  // references to the source.
  engine::TabDocument copy = engine::duplicate_or_placeholder(app.tab_context, app.tabs[index]);
  if (!copy.path.empty()) send_watch(app, watch::WatchCommand::watch(copy.path));
  adjust_after_insert_after(app.split, index);
  app.tabs.insert(app.tabs.begin() + static_cast<std::ptrdiff_t>(index) + 1, std::move(copy));
  return index + 1;
}

void finish_waiting_duplicates(AppState& app) {
  std::vector<std::pair<std::size_t, engine::TabDocument>> copies;
  std::vector<std::size_t> failures;
  auto& tabs = app.tabs;
  for (std::size_t i = 0; i < tabs.size(); ++i) {
    if (!tabs[i].pending_duplicate) continue;
    const std::uint64_t source_id = tabs[i].pending_duplicate->source_id;
    // The source is found by id because its index shifts when other tabs open or close.
    auto source = std::find_if(tabs.begin(), tabs.end(),
                               [&](const engine::TabDocument& t) { return t.tab_id == source_id; });
    if (source == tabs.end() || engine::is_failed(source->load_status)) {
      failures.push_back(i);
    } else if (engine::is_done(source->load_status)) {
      // Results are collected first and stored after the loop, so every decision sees the tabs as
      // they were when the call began.
      copies.emplace_back(i,
                          engine::duplicate_tab_document(app.tab_context, *source, tabs[i].tab_id));
    }
    // Loading or waiting for a parse decision: keep waiting.
  }
  // The id stays, so pending views and scrolls still find the tab; its watch
  // carries over.
  for (auto& [i, copy] : copies)
    tabs[i] = std::move(copy);
  for (std::size_t i : failures) {
    // Clearing the request keeps later frames from examining this tab again.
    tabs[i].pending_duplicate.reset();
    tabs[i].load_status = engine::load_status::Failed{std::string(kDuplicateSourceClosed)};
  }
}

}  // namespace velmora::app
