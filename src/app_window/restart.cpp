/*
 * Replaces the running program: tries the staged update first, then has restart_command build a
 * command from APPIMAGE, the /proc/self/exe path and the arguments, and spawns it.
 */
#include "app_window/restart.hpp"

#include <spawn.h>
#include <unistd.h>

#include <cstdlib>

#include "app_model/ui_action.hpp"
#include "update/apply.hpp"

extern char** environ;

namespace velmora::app::window {

void restart_to_update(const std::vector<std::string>& args) {
  update::ApplyOptions options;
  options.args = args;
  (void)update::apply_staged_update(options);  // returns only when nothing replaced us
  std::optional<std::filesystem::path> self;
  std::error_code ec;
  auto exe = std::filesystem::read_symlink("/proc/self/exe", ec);
  if (!ec) self = exe;
  auto cmd = restart_command(std::getenv("APPIMAGE"), self, args);
  if (!cmd) return;
  std::string program = cmd->program.string();
  std::vector<char*> argv{program.data()};
  for (auto& a : cmd->args)
    argv.push_back(a.data());
  argv.push_back(nullptr);
  pid_t pid = 0;
  if (posix_spawn(&pid, program.c_str(), nullptr, nullptr, argv.data(), environ) != 0) return;
  // _Exit skips destructors and exit handlers, so whatever must be saved has to be saved before
  // this function is called.
  std::_Exit(0);
}

}  // namespace velmora::app::window
