#pragma once
// The saved form of one open tab. Kept out of velmora_session (in
// velmora_session_snapshot) because it reads the tab document: the record
// and file code stays free of the engine, so anything below the shell may use
// it. Main thread only; the tab is only read.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "engine/tab_document.hpp"
#include "session/session.hpp"

namespace velmora::rebind {

// The reference of column `index` among `names` (file order, hidden columns
// included): its name (empty past the end) and how many of the first
// min(index, size) columns bear exactly that name.
session::ColRef column_ref(const std::vector<std::string>& names, std::uint64_t index);

// The tab's path, view rules, top row, search bar and recorded file size and
// modification time, every column index turned into a ColRef by the column
// names as they stand now. None exactly when the tab has no path. Per-column
// settings are listed in ascending column index, collapsed paths sorted by
// their bytes, so the same view always gives the same text.
std::optional<session::SessionTab> snapshot_tab(const engine::TabDocument& tab);

}  // namespace velmora::rebind
