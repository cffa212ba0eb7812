#pragma once
// Duplicating tabs: a copy right away when the source has finished loading,
// otherwise a placeholder that becomes the copy once the source is done.
// Main thread.

#include <vector>

#include "engine/tab_document.hpp"

namespace velmora::engine {

// Takes the next tab id. A Done source gives its copy; any other gives a
// placeholder: the source's title, path, size and time, status Loading, no
// table, no worker, waiting for the source's id.
TabDocument duplicate_or_placeholder(const TabContext& context, const TabDocument& source);

// Run after every tab was pumped, so a source done this frame is copied this
// frame. A placeholder whose source is Done is replaced in place by the copy
// (keeping the placeholder's id); one whose source Failed or is gone becomes
// Failed; one whose source still loads waits.
void finish_waiting_duplicates(const TabContext& context, std::vector<TabDocument>& tabs);

inline constexpr std::string_view kSourceClosedText =
    "the source tab closed before duplicating finished";

}  // namespace velmora::engine
