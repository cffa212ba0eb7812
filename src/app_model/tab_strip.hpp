#pragma once
// The tab strip without drawing: each tab's role, width and tooltip, the
// clicks of one frame gathered into one outcome, and that outcome applied to
// the tab list and the split view through the shell's tab operations. The
// strip keeps nothing between frames. Main thread only.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "app_model/app_state.hpp"
#include "app_model/split_view.hpp"
#include "engine/tab_document.hpp"
#include "style/measurer.hpp"

namespace velmora::app {

inline constexpr float kTabStripHeight = 34.0f;
inline constexpr float kTabTitleSize = 12.5f;
inline constexpr float kTabPlusWidth = 34.0f;

enum class TabRole : std::uint8_t { Focused, OtherPane, Hidden };
TabRole tab_role(const SplitView& split, std::size_t index);

// Left margin 12, the on-disk marker 12 (when the file changed or went), the
// title, gap 8, close button 14, right margin 8.
float tab_marker_width(grid::WatchBanner banner);
float tab_width(float title_width, grid::WatchBanner banner);
float tab_width(const engine::TabDocument& tab, const ui::Measurer& measure);

// None without a path; otherwise the path (invalid UTF-8 shown as U+FFFD),
// with " — changed on disk" or " — deleted" by the tab's on-disk state.
std::optional<std::string> tab_tooltip(const engine::TabDocument& tab);

// Context-menu actions, by their codes.
enum class TabContextAction : std::uint8_t { Close = 0, Duplicate = 1, Split = 2, None = 3 };
inline constexpr std::string_view kTabContextLabels[3] = {"Close tab", "Duplicate tab",
                                                          "Split view this tab"};
inline constexpr float kTabContextMenuWidth = 200.0f;
inline constexpr std::string_view kTabPlusHover = "Open a file";

// What one tab reported this frame.
struct TabClicks {
  TabContextAction context = TabContextAction::None;
  bool close_button = false;  // main button on the close box
  bool middle = false;        // middle button on the body
  bool main = false;          // main button on the body
};

// The frame's outcome; for each kind the last tab in strip order wins.
struct TabStripOutcome {
  std::optional<std::pair<TabContextAction, std::size_t>> context;
  std::optional<std::size_t> close;
  std::optional<std::size_t> command_click;
  std::optional<std::size_t> plain_click;
};

// Adds tab `index`'s clicks: a context action hides the tab's other clicks;
// a close beats a body click; the command modifier makes a body click a
// command-click.
void record_tab_clicks(TabStripOutcome& out, std::size_t index, const TabClicks& clicks,
                       bool command_held);

// The split view after "Split view this tab" on `source` produced the copy
// at `copy` (pane indices already shifted by the insertion).
void split_with_copy(SplitView& split, std::size_t source, std::size_t copy);
// The split view after a command-click on `target`.
void command_click_tab(SplitView& split, std::size_t target);

// Carries out the first outcome that applies: context action, then close,
// then command-click, then plain click. Indices past the tab list do nothing.
void apply_tab_strip_outcome(AppState& app, const TabStripOutcome& outcome);

}  // namespace velmora::app
