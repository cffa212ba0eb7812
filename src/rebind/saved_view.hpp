#pragma once
// Turning a saved tab back into live view rules and a search bar state for a
// table whose column names are known. Pure; main thread by convention.
//
// Every saved item whose ColRef does not resolve is left out and the rest is
// still applied. Values a hand-edited or damaged file can carry that would
// break the layout or the heat scale are mended here: a width that is not a
// number is dropped and others are kept within [kMinRestoredWidth,
// kMaxRestoredWidth]; heat overrides that are not finite are dropped; a type
// override whose separators cannot read a number is dropped.

#include <optional>
#include <span>
#include <string>

#include "engine/tab_document.hpp"
#include "grid_state/grid_state.hpp"
#include "session/session.hpp"
#include "view/view_spec.hpp"

namespace velmora::rebind {

inline constexpr float kMinRestoredWidth = 1.0f;  // digit widths
inline constexpr float kMaxRestoredWidth = 10000.0f;

// A fresh view for the n = names.size() columns filled from `saved`: row
// settings copied; sorts, filters and group keys appended in saved order;
// the collapsed paths only when every group key resolved; per-column
// settings set on the columns they name; the display order the resolved
// saved order (first occurrence of each column only) followed by the
// columns not yet listed, ascending. Nothing of `reused` is kept but the
// memory of its per-column lists.
view::ViewSpec build_view_spec(const session::SessionTab& saved, std::span<const std::string> names,
                               view::ViewSpec reused = {});

// The search bar state of `saved`. An empty saved scope means every column;
// a non-empty one becomes the resolved columns in saved order, which may be
// none at all.
grid::SearchSpec build_search_spec(const session::SessionSearch& saved,
                                   std::span<const std::string> names);

// The modification time in the form it is saved in: whole seconds since the
// Unix epoch, none when unknown or before the epoch.
std::optional<std::uint64_t> saved_mtime(const std::optional<engine::FileTime>& t);

// True when the tab's file looks like the one the view was saved from: the
// tab knows its size and it equals the saved one, and the saved and the
// tab's modification times (in saved form) are both absent or equal.
bool file_looks_unchanged(const engine::TabDocument& tab, const session::SessionTab& saved);

}  // namespace velmora::rebind
