#include "app_model/reload.hpp"

#include <algorithm>
#include <string>
#include <utility>
#include <variant>

#include "engine/pump.hpp"
#include "rebind/saved_tab.hpp"

namespace velmora::app {
namespace {

enum class ReloadStep { Wait, Swap, Fail };

// Rows arrived, or the load ended (or paused) without: the file's content is
// what the tab shows from now on. A load that failed before any row read
// nothing worth showing.
ReloadStep reload_step(const engine::TabDocument& fresh) {
  if (fresh.buffer.has_data()) return ReloadStep::Swap;
  if (engine::is_failed(fresh.load_status)) return ReloadStep::Fail;
  if (engine::is_loading(fresh.load_status)) return ReloadStep::Wait;
  return ReloadStep::Swap;
}

engine::TabDocument* tab_with_id(AppState& app, std::uint64_t id) {
  auto it = std::find_if(app.tabs.begin(), app.tabs.end(),
                         [&](const engine::TabDocument& t) { return t.tab_id == id; });
  return it == app.tabs.end() ? nullptr : &*it;
}

// The fresh load takes the tab's place at its index; the tab's view as it is
// now (or as it waits to be restored) is queued for it, and so is a change
// reported while the fresh load ran.
void swap_in(AppState& app, engine::TabDocument& tab, engine::TabDocument fresh) {
  std::optional<session::SessionTab> saved =
      rebind::session_tab_for_save(tab, app.pending_views, app.pending_scrolls);
  if (saved)
    app.pending_views.push_back(rebind::PendingView{fresh.tab_id, std::move(*saved), true});
  fresh.show_rules = tab.show_rules;
  if (tab.watch_banner != grid::WatchBanner::None) {
    const auto kind =
        static_cast<watch::ChangeKind>(static_cast<std::uint8_t>(tab.watch_banner) - 1);
    if (engine::is_loading(fresh.load_status) ||
        std::holds_alternative<engine::load_status::ParseError>(fresh.load_status)) {
      app.watch_events_while_loading[fresh.tab_id] = kind;
    } else {
      fresh.watch_banner = tab.watch_banner;
    }
  }
  app.watch_events_while_loading.erase(tab.tab_id);
  // The same path under the same watch count: no Watch or Unwatch is sent.
  engine::release_tab_in_background(std::exchange(tab, std::move(fresh)));
}

}  // namespace

void start_reload(AppState& app, std::size_t index) {
  if (index >= app.tabs.size()) return;
  engine::TabDocument& tab = app.tabs[index];
  if (tab.path.empty()) return;
  auto& reloads = app.reloads;
  for (auto it = reloads.begin(); it != reloads.end();) {
    if (it->tab_id == tab.tab_id) {
      engine::release_tab_in_background(std::move(it->fresh));
      it = reloads.erase(it);
    } else {
      ++it;
    }
  }
  tab.watch_banner = grid::WatchBanner::None;
  tab.reload_failure.reset();
  reloads.push_back(PendingReload{tab.tab_id, engine::new_tab_document(app.tab_context, tab.path)});
}

void advance_reloads(AppState& app) {
  std::vector<PendingReload> waiting;
  for (PendingReload& r : std::exchange(app.reloads, {})) {
    engine::TabDocument* tab = tab_with_id(app, r.tab_id);
    if (!tab) {
      engine::release_tab_in_background(std::move(r.fresh));
      continue;
    }
    engine::pump_tab_jobs(r.fresh);
    switch (reload_step(r.fresh)) {
      case ReloadStep::Wait:
        waiting.push_back(std::move(r));
        break;
      case ReloadStep::Swap:
        swap_in(app, *tab, std::move(r.fresh));
        break;
      case ReloadStep::Fail:
        tab->reload_failure = std::get<engine::load_status::Failed>(r.fresh.load_status).text;
        engine::release_tab_in_background(std::move(r.fresh));
        break;
    }
  }
  app.reloads = std::move(waiting);
}

bool any_reload_loading(const AppState& app) {
  return std::any_of(app.reloads.begin(), app.reloads.end(), [](const PendingReload& r) {
    return engine::is_loading(r.fresh.load_status);
  });
}

}  // namespace velmora::app
