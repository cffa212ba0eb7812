#pragma once
// The record to save for an open tab, aware of what still waits to be
// re-applied. Main thread only; the tab is only read.
//
// A restored tab whose view has not been applied yet (its header not read,
// or a load that failed before it) shows the default view: saving its
// snapshot would throw the saved view away. Likewise its first visible row
// is 0 until the pending scroll is done.

#include <optional>
#include <span>

#include "engine/tab_document.hpp"
#include "rebind/pending.hpp"
#include "session/session.hpp"

namespace velmora::rebind {

// None exactly when the tab has no path. The last pending view of the tab,
// when one waits, else the tab's snapshot; the viewport row taken from its
// last pending scroll when one waits. A search scope of no column is saved
// as an empty list, as every column is: the saved form has no other way to
// say it (a made-up reference would name a column), so it comes back
// searching every column.
std::optional<session::SessionTab> session_tab_for_save(const engine::TabDocument& tab,
                                                        std::span<const PendingView> views,
                                                        std::span<const PendingScroll> scrolls);

}  // namespace velmora::rebind
