#pragma once
// Saved views and saved first visible rows waiting for their tab. A saved
// view can only be applied once the tab knows its column names; the saved
// row only once enough rows are on display and the view has been computed.
//
// The shell keeps both lists (in creation order) and runs the view step and
// then the scroll step once per frame, after every tab has been pumped. The
// lists are plain values and the steps take the tabs through a lookup, so
// nothing here depends on the application record. Main thread only.

#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <vector>

#include "core/clock.hpp"
#include "engine/tab_document.hpp"
#include "session/session.hpp"

namespace velmora::rebind {

// A saved tab (from the session restore, or from "Reload" of a changed file)
// waiting for the columns of tab `tab_id`.
struct PendingView {
  std::uint64_t tab_id = 0;
  session::SessionTab view;
  // From a Reload: the search bar is the one the tab showed a moment ago,
  // so it comes back whatever the file's size and time now are.
  bool reload = false;
};

// The saved first visible row of a tab whose view was applied.
struct PendingScroll {
  Instant created{};                   // when the view was applied
  std::optional<Instant> ready_since;  // first frame the row was reachable during the load
  std::uint64_t tab_id = 0;
  std::uint64_t target_row = 0;  // the saved viewport_top_row, a display row
  bool moved = false;            // the tab's first visible row was seen away from 0
};

// While loading, the target must have stayed reachable this long.
inline constexpr std::chrono::milliseconds kScrollReadyDelay{500};
// A user who scrolled meanwhile keeps their place once this has passed.
inline constexpr std::chrono::seconds kScrollGiveUp{5};

// The tab with this id, or null.
using TabLookup = std::function<engine::TabDocument*(std::uint64_t tab_id)>;

// Looks tabs up by id in a list of tabs.
TabLookup tabs_by_id(std::span<engine::TabDocument> tabs);

// The rows the grid shows for the tab: the grouped layout's rows (group rows
// included) when the tab is grouped, else the length of its display order.
std::uint64_t display_row_total(const engine::TabDocument& tab);

// Applies `saved` to the tab once it has column names; none (nothing
// changed) before. Replaces the view and raises view_changed; puts back the
// search bar when the file looks unchanged or `reload` is set (then raising
// search_changed with the old results cleared); queues the conversions a
// type override needs that the end-of-load classification will not do. The
// result is the tab's PendingScroll, created at `now`.
std::optional<PendingScroll> apply_pending_view(engine::TabDocument& tab,
                                                const session::SessionTab& saved, Instant now,
                                                bool reload = false);

enum class ScrollStep : std::uint8_t { Wait, Finished };

// One frame of a pending scroll. The tab is busy while a recompute is
// requested or runs. Not loading: applies once not busy. Loading: applies
// 500 ms after the target first became a row on display with the tab not
// busy. Applying gives up (no scroll) when 5 s have passed since `created`
// and the user has moved; otherwise sets the first visible row to the
// target clamped to the rows on display (0 without rows) and, for a row
// other than 0, posts a scroll to it at the top of the view.
ScrollStep advance_pending_scroll(PendingScroll& entry, engine::TabDocument& tab, Instant now);

// The view step: every entry in order; one whose tab is gone is dropped,
// one whose tab has no column names yet waits (order kept), the others are
// applied and their PendingScroll appended to `scrolls`.
void run_view_step(std::vector<PendingView>& views, std::vector<PendingScroll>& scrolls,
                   const TabLookup& find_tab, const Clock& clock);

// The scroll step: every entry in order; one whose tab is gone is dropped,
// waiting ones stay with their updated fields.
void run_scroll_step(std::vector<PendingScroll>& scrolls, const TabLookup& find_tab,
                     const Clock& clock);

}  // namespace velmora::rebind
