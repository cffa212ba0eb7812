#include "app_model/save_session.hpp"

#include <string>

#include "app_model/tabs.hpp"
#include "rebind/saved_tab.hpp"
#include "session/session_file.hpp"

namespace velmora::app {

session::Session session_of(const AppState& app) {
  session::Session s;
  s.version = session::kSessionVersion;
  const auto active = active_tab_index(app.split, app.tabs.size());
  for (std::size_t i = 0; i < app.tabs.size(); ++i) {
    // A restored tab whose saved view or row still waits is saved as it was
    // restored: its live state is the default view at row 0 until then.
    auto tab = rebind::session_tab_for_save(app.tabs[i], app.pending_views, app.pending_scrolls);
    if (!tab) continue;
    if (active && *active == i) s.active = s.tabs.size();
    s.tabs.push_back(std::move(*tab));
  }
  return s;
}

bool save_session_in_background(const AppState& app) {
  if (!app.session_lock.held() || !app.data_dir || !app.session_writer) return false;
  std::filesystem::path file =
      *app.data_dir / "session" / (std::to_string(app.session_lock.number()) + ".ron");
  app.session_writer->submit(std::move(file), session_of(app));
  return true;
}

bool finish_session_saves(const AppState& app) {
  return app.session_writer ? app.session_writer->flush() : true;
}

bool save_session(const AppState& app) {
  return save_session_in_background(app) && finish_session_saves(app);
}

}  // namespace velmora::app
