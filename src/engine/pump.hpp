#pragma once
// The per-frame method of a tab: drains its load worker under a time budget,
// keeps the display order growing while the file loads, moves the load
// status on, and polls, applies and starts the tab's background jobs.
//
// Main thread only; never blocks (every channel is polled without waiting),
// except that the frame in which a load ends waits for the worker, within
// the link's bound.

#include <chrono>

#include "engine/tab_document.hpp"

namespace velmora::engine {

// The load drain stops after the first chunk that ends this long after it began.
inline constexpr std::chrono::milliseconds kDrainBudget{8};
// While a file loads: compute starts and shown incremental layouts at most this often.
inline constexpr std::chrono::milliseconds kLoadingThrottle{400};

void pump_tab_jobs(TabDocument& tab);

// The grid builds a tab's width statistics from its first rows when it
// draws the tab; a tab no pane showed when its load ended has its whole-file
// sample already, and that sample would have refitted the widths had they
// existed then. Called by the grid right after it built statistics: when the
// sample is current, it refits them now as it would have on arrival.
void check_widths_against_scan(TabDocument& tab);

// The pump's "copy" step: a finished copy moves from copy_slot to copy_done.
void poll_copy_job(TabDocument& tab);

// Takes the cells a finished read-ahead job read into the cell cache, and
// starts a job for the grid's latest request when it is new. Not while the
// file loads, when the cells change faster than they are read.
void run_cells_ahead_step(TabDocument& tab);

// Shows the incremental grouped layout of a loading tab when it holds rows
// not shown yet, at most every 400 ms unless `force`.
void apply_pending_group_layout(TabDocument& tab, bool force);

}  // namespace velmora::engine
