#pragma once
// Running the deferred UI actions: the per-frame update applies each action a
// panel returned with apply_ui_action right after that panel. Main thread.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "agg/agg_fn.hpp"
#include "ui_action/ui_action.hpp"
#include "app_model/app_state.hpp"

namespace velmora::app {

inline constexpr std::size_t kMaxRecentAggSets = 3;

// What is left for the window layer after an action ran.
enum class UiIntent : std::uint8_t {
  None,
  // Store the preferences, then prepare_restart, then apply the staged
  // update (which replaces the process when it installs one); when it
  // returns, start restart_command and exit 0 only once that started.
  RestartToUpdate,
};

// Opening the filter editor rebuilds its rows from the active tab's filter
// rules first, then selects the edited rule when it still exists.
UiIntent apply_ui_action(AppState& app, UiAction action);

// Puts `fns` first in the recent sets: equal sets (same functions in the same
// order) are removed, at most three are kept.
void push_recent_agg_set(std::vector<std::vector<agg::AggFn>>& recent, std::vector<agg::AggFn> fns);

// Before a restart: writes the session, then gives up the session slot, so
// the new process (exec'd or started beside this one) claims the same slot
// and restores these tabs instead of racing this process for it.
void prepare_restart(AppState& app);

struct RestartCommand {
  std::filesystem::path program;
  std::vector<std::string> args;  // after the program name, in order
  bool operator==(const RestartCommand&) const = default;
};

// The program a restart starts when no update replaced the process: the
// AppImage named by `appimage` (the APPIMAGE variable) when set and not
// empty, else the running executable; none when neither is known.
std::optional<RestartCommand> restart_command(const char* appimage,
                                              const std::optional<std::filesystem::path>& self_exe,
                                              std::vector<std::string> args);

}  // namespace velmora::app
