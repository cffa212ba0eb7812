#pragma once
// The decisions of one grid pane, without drawing: which banners and which
// load-state placeholder show, the reshape banner's label and delay, the
// inputs the pane computes for the table, what the pane does after the table
// (first visible row, group-aggregate request), and the effects of the
// parse-error dialog and the ragged-row notice. The draw code reads the tab,
// calls these and paints what they return. Main thread only.

#include <chrono>
#include <cstdint>
#include <optional>
#include <span>
#include <string>

#include "core/clock.hpp"
#include "engine/load_msg.hpp"
#include "engine/tab_document.hpp"
#include "grid_state/width_sample.hpp"

namespace velmora::grid {

// The banner button the user pressed this frame; the caller acts on it.
enum class BannerAction : std::uint8_t { Reload = 0, Dismiss = 1, None = 2 };

// How the table's layout relates to the requested view.
enum class ReshapeKind : std::uint8_t {
  Current = 0,           // the applied result is the latest requested
  GroupingExtended = 1,  // outstanding, and the request only appends group-by levels
  Other = 2,
};

// The table shows a waiting state for group figures only after this.
inline constexpr std::chrono::milliseconds kAggregatesPendingDelay = engine::kAggWaitShownDelay;

ReshapeKind reshape_kind(const engine::TabDocument& tab);

// "Grouping… {} of {} rows" at once while an incremental grouping loads;
// otherwise, once a compute has been pending for 300 ms, "Grouping…",
// "Sorting…" or "Filtering…" for the first rule kind whose requested form
// differs from the applied one (group keys first), or, with every rule
// applied, for the kind the requested view uses. None: no banner.
std::optional<std::string> reshape_banner_label(const engine::TabDocument& tab, Instant now);

// The on-disk banner: its text, whether it offers "Reload", and the palette
// colour of its text (drawn with enough contrast against colour 2). A Reload
// that could not read the file says so, and offers Reload again.
struct DiskBanner {
  std::string text;
  bool reload = false;
  std::uint8_t colour = 14;
  bool operator==(const DiskBanner&) const = default;
};
std::optional<DiskBanner> disk_banner(const engine::TabDocument& tab);

// What the pane shows instead of the table while the tab has no data.
enum class PlaceholderKind : std::uint8_t { Spinner, Paused, NoData, Failed };
struct Placeholder {
  PlaceholderKind kind = PlaceholderKind::Spinner;
  std::string text;                    // empty for the spinner
  std::optional<std::uint8_t> colour;  // palette colour, against colour 2; none: plain label
  bool operator==(const Placeholder&) const = default;
};
// None once the table has data: the table is shown.
std::optional<Placeholder> load_placeholder(const engine::TabDocument& tab);

// The inputs the pane computes for the table each frame.
struct PaneTableInputs {
  bool loading = false;
  ReshapeKind reshape = ReshapeKind::Current;
  // The latest full width scan, only while it describes the current rows and
  // data; its length is given either way.
  std::optional<std::span<const WidthSample>> width_scan;
  std::size_t width_scan_len = 0;
  std::optional<std::uint64_t> busy_column;  // converting now, else the first queued
  bool aggregates_pending = false;           // the group figures job has run 500 ms
};
PaneTableInputs pane_table_inputs(const engine::TabDocument& tab, Instant now);

// After the table: the first visible row the table reported becomes the
// tab's saved top row, and the group figures of the selected columns are
// requested (an unchanged request starts nothing).
void finish_pane_frame(engine::TabDocument& tab);

// The dialog's close request (backdrop, the content's own, Escape when
// topmost) overrides the content's choice and counts as Cancel.
std::optional<engine::ParseDecision> resolve_parse_dialog(
    std::optional<engine::ParseDecision> chosen, bool close_requested);

// Rows loaded so far, for the parse-error dialog.
std::uint64_t rows_loaded(const engine::TabDocument& tab);

// Carries out the user's answer to a paused load. Retry and Ignore are sent
// to the worker and the load goes on (Ignore marks the tab lossy). Cancel
// stops the worker without blocking the frame past the link's bound (the
// worker is let go if it does not end in time), drops the link and leaves
// the tab Failed("load cancelled") with the rows read so far. Without a
// worker link nothing changes. Asks for a repaint either way.
void apply_parse_decision(engine::TabDocument& tab, engine::ParseDecision decision);

// The ragged-row notice shows while it is pending and there are rows to list.
bool ragged_notice_shown(const engine::TabDocument& tab);

// The user chose "row N" in the notice: the notice closes; the first display
// position holding data row N - 1 is expanded out of collapsed groups,
// selected as a whole row and scrolled to, centred. Row 0 or a row not on
// display (filtered out) only closes the notice.
void choose_ragged_row(engine::TabDocument& tab, std::uint64_t row_number);

struct RaggedNoticeOutcome {
  std::optional<std::uint64_t> clicked_row;
  bool close_requested = false;
  bool got_it = false;
};
void resolve_ragged_notice(engine::TabDocument& tab, const RaggedNoticeOutcome& outcome);

}  // namespace velmora::grid
