#pragma once
// Deferred UI actions. The status bar and the rules and search row are drawn
// while parts of the application record are lent to them; when a click there
// must change something they do not hold, the panel returns one UiAction and
// the per-frame update runs it with apply_ui_action right after the panel.
// An action lives within that one frame. Main thread.

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "agg/agg_fn.hpp"
#include "app/model/app_state.hpp"

namespace velmora::app {

namespace ui_action {
struct None {
  bool operator==(const None&) const = default;
};
// The filter editor, opened on a new rule.
struct OpenFilterEditor {
  bool operator==(const OpenFilterEditor&) const = default;
};
// The filter editor, opened on the active tab's filter rule `index`.
struct EditFilter {
  std::uint64_t index = 0;
  bool operator==(const EditFilter&) const = default;
};
// Install the staged update and restart (the status bar's notice).
struct RestartToUpdate {
  bool operator==(const RestartToUpdate&) const = default;
};
// A new custom aggregate set for the status bar.
struct SetCustomAggregates {
  std::vector<agg::AggFn> fns;
  bool operator==(const SetCustomAggregates&) const = default;
};
// Remember an aggregate set among the recent ones.
struct PushRecentAggSet {
  std::vector<agg::AggFn> fns;
  bool operator==(const PushRecentAggSet&) const = default;
};
// The user closed the update notice with this text.
struct DismissUpdateNotice {
  std::string text;
  bool operator==(const DismissUpdateNotice&) const = default;
};
}  // namespace ui_action

// None first, so a default-constructed action does nothing.
using UiAction = std::variant<ui_action::None, ui_action::OpenFilterEditor, ui_action::EditFilter,
                              ui_action::RestartToUpdate, ui_action::SetCustomAggregates,
                              ui_action::PushRecentAggSet, ui_action::DismissUpdateNotice>;

inline constexpr std::size_t kMaxRecentAggSets = 3;

// What the filter editor provides: rebuilds its edit rows from the active
// tab's filter rules, one per rule in rule order. Empty: the rows stay.
struct UiActionHooks {
  std::function<void(AppState&)> rebuild_filter_edit_rows;
};

// What is left for the window layer after an action ran.
enum class UiIntent : std::uint8_t {
  None,
  // Store the preferences, then prepare_restart, then apply the staged
  // update (which replaces the process when it installs one); when it
  // returns, start restart_command and exit 0 only once that started.
  RestartToUpdate,
};

UiIntent apply_ui_action(AppState& app, UiAction action, const UiActionHooks& hooks = {});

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
