#pragma once
// Draw buffers handed between table scroll areas. A scroll area shown for the
// first time (a tab shown for the first time, or the tab that becomes active
// when another closes) would grow its draw list from empty: a dozen
// reallocations, each copying what was drawn so far into freshly faulted
// pages, which made that one frame several times slower than the next. The
// area takes the buffers of another table's scroll area that has not begun
// this frame instead: those hold nothing that will be drawn (its own next
// Begin clears them). GUI thread only.

struct ImGuiWindow;

namespace vl_table {

// The window name part of every table scroll area.
inline constexpr const char* kScrollAreaName = "vl_table";

// Called right after `area` (a table scroll area) began: when `area` was not
// drawn last frame and an idle table scroll area holds larger vertex buffers,
// the two exchange their buffers and `area` keeps what it has drawn so far.
// The buffers' contents of the idle area are dead; nothing else changes.
void adopt_idle_draw_buffers(ImGuiWindow& area);

}  // namespace vl_table
