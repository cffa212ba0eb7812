/*
 * Builds the application record in one pass whose order matters. Preferences come first, since the
 * GUI requests and the update check read them. The data directory is settled next, because the
 * session slot, the update configuration and the just-updated note depend on it. The setup's
 * paths, loads and tab context are moved into the record last.
 */
#include "app_model/construct_app.hpp"

#include <fstream>
#include <iterator>
#include <memory>
#include <system_error>
#include <utility>

#include "core/channel.hpp"
#include "core/files.hpp"
#include "core/unicode.hpp"
#include "session/session_file.hpp"
#include "update/schedule.hpp"
#include "update/semver.hpp"
#include "update/staging.hpp"
#include "watch/watch_loop.hpp"

namespace velmora::app {

namespace {

std::optional<std::filesystem::path> resolve_data_dir(
    const std::optional<std::filesystem::path>& given) {
  if (!given) return data_dir();
  // An empty path becomes nullopt here, because joining "updates" to it would give a path relative
  // to the working directory.
  if (given->empty()) return std::nullopt;
  return *given;
}

// Claims the slot and reads its session; nothing without a data directory.
void claim_slot_and_session(AppState& app) {
  if (!app.data_dir) return;
  app.session_lock = session::claim_session_slot_in(*app.data_dir);
  // Without the slot no session is read, so pending_session stays empty.
  if (!app.session_lock.held()) return;
  // Slot 3 reads session/3.ron under the data directory.
  const std::filesystem::path file =
      *app.data_dir / "session" / (std::to_string(app.session_lock.number()) + ".ron");
  app.pending_session = session::read_session_file_at(file);
}

update::UpdateLink start_update_link(const AppSetup& setup, const AppState& app) {
  auto [requests_tx, requests_rx] = make_unbounded_channel<update::CheckRequest>();
  update::UpdateLink link{std::move(requests_tx), std::make_shared<update::UpdateShared>()};
  // Installed by the package manager: the receiver goes now, so a check
  // request sent anyway reaches nothing.
  if (update::installed_by_package_manager(setup.package_marker)) return link;
  update::UpdateThreadStart start;
  start.requests = std::move(requests_rx);
  // The link and the start data hold the same shared object.
  start.shared = link.shared;
  start.repaint = setup.tab_context.repaint;
  // A running version that does not parse counts as a default SemVer.
  start.running = update::parse_semver(update::kRunningVersion).value_or(update::SemVer{});
  start.check_at_start = app.prefs.check_for_updates;
  start.config = setup.update_config ? *setup.update_config : update::built_in_config();
  // A directory already in the configuration wins; with none known anywhere, an empty path is
  // passed.
  if (!start.config.data_dir)
    start.config.data_dir = app.data_dir.value_or(std::filesystem::path());
  // An empty origin starts nothing and drops the receiver.
  update::update_thread_start(std::move(start));
  return link;
}

}  // namespace

std::optional<std::string> take_just_updated_note(const std::filesystem::path& updates_dir) {
  const std::filesystem::path file = updates_dir / update::kJustUpdatedFile;
  std::ifstream in(file, std::ios::binary);
  if (!in) return std::nullopt;
  std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  // Returning before the remove is what keeps an unreadable note on disk. A blank note passes, is
  // deleted and gives an empty string.
  if (in.bad() || !is_valid_utf8(text)) return std::nullopt;
  in.close();
  std::error_code ec;
  std::filesystem::remove(file, ec);
  return std::string(trim_white_space(text));
}

AppState construct_app(AppSetup setup) {
  AppState app;
  if (setup.gui) setup.gui->install_program_fonts = true;

  // Clamped before anything reads them, so the GUI requests below carry the clamped values.
  app.prefs = session::clamp_prefs(
      session::read_prefs(setup.stored_prefs ? &*setup.stored_prefs : nullptr));
  if (setup.gui) {
    setup.gui->theme = app.prefs.theme;
    setup.gui->density = app.prefs.density;
    setup.gui->interface_zoom = app.prefs.interface_scale;
    setup.gui->toolkit_zoom_keys_and_id_warning_off = true;
  }

  app.data_dir = resolve_data_dir(setup.data_dir);
  claim_slot_and_session(app);

  const WatcherStarter& start_watcher = setup.start_watcher;
  app.watch = start_watcher ? start_watcher(setup.tab_context.repaint)
                            : watch::start_file_watcher(setup.tab_context.repaint);

  app.update = start_update_link(setup, app);

  if (app.data_dir) app.just_updated = take_just_updated_note(*app.data_dir / "updates");

  app.pending_open_paths = std::move(setup.open_paths);
  app.started_tabs = std::move(setup.started_tabs);
  // Moved only now: the watcher and the update link above still take their repaint handle from
  // setup.tab_context.
  app.tab_context = std::move(setup.tab_context);
  return app;
}

}  // namespace velmora::app
