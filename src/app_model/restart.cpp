#include "app_model/restart.hpp"

#include "app_model/save_session.hpp"

namespace velmora::app {

void restart_to_update(AppState& app, const std::vector<std::string>& args,
                       const update::ReplaceProcess& replace) {
  save_session(app);
  update::ApplyOptions options;
  options.args = args;
  options.replace = replace;
  (void)update::apply_staged_update(options);  // returns only when nothing replaced us
  // The same target as the update's: $APPIMAGE when set, else this executable.
  auto program = update::update_target();
  if (!program) return;
  (void)(replace ? replace(*program, args) : update::replace_process(*program, args));
}

}  // namespace velmora::app
