#pragma once
// The record to save for an open tab, aware of what still waits to be
// re-applied. Main thread only; the tab is only read.
//
// A restored tab whose view has not been applied yet (its header not read,
// or a load that failed before it) shows the default view: saving its
// snapshot would throw the saved view away. Likewise its first visible row
// is 0 until the pending scroll is done. And the saved search scope cannot
// tell "no column" from "every column" (both are an empty list), so a
// search limited to no column would come back searching everything.

#include <optional>
#include <span>

#include "engine/tab_document.hpp"
#include "rebind/pending.hpp"
#include "session/session.hpp"

namespace velmora::rebind {

// The scope entry that stands for a search limited to no column: it can
// never resolve, so the restore yields an empty scope, while an empty list
// still means every column.
session::ColRef no_column_scope_ref();

// None exactly when the tab has no path. The last pending view of the tab,
// when one waits, else the tab's snapshot; the viewport row taken from its
// last pending scroll when one waits; a search scope of no column saved as
// the single no_column_scope_ref().
std::optional<session::SessionTab> session_tab_for_save(const engine::TabDocument& tab,
                                                        std::span<const PendingView> views,
                                                        std::span<const PendingScroll> scrolls);

}  // namespace velmora::rebind
