#pragma once
// Deferred UI actions. The panels, the shortcuts and the central area are
// drawn while parts of the application record are lent to them; when a click
// there must change something they do not hold, the panel returns a UiAction
// and the per-frame update runs it right after the panel. An action lives
// within that one frame. Plain values, main thread.

#include <cstdint>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "agg/agg_fn.hpp"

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
// The user closed the update notice: its text, which every later notice
// with the same text is hidden by (its detail plays no part).
struct DismissUpdateNotice {
  std::string text;
  bool operator==(const DismissUpdateNotice&) const = default;
};
}  // namespace ui_action

// None first, so a default-constructed action does nothing.
using UiAction = std::variant<ui_action::None, ui_action::OpenFilterEditor, ui_action::EditFilter,
                              ui_action::RestartToUpdate, ui_action::SetCustomAggregates,
                              ui_action::PushRecentAggSet, ui_action::DismissUpdateNotice>;

}  // namespace velmora::app
