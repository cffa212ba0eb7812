#pragma once
// The steps of pump_tab_jobs, one file per group of steps. Internal to the
// engine; main thread only.

#include <cstdint>
#include <string>
#include <vector>

#include "engine/tab_document.hpp"
#include "frame/table.hpp"

namespace velmora::engine::pump {

// Step 1. True when the load status left Loading in this drain.
bool drain_load(TabDocument& tab);

// Step 3, on the frame the status left Loading.
void end_of_loading(TabDocument& tab);

// Chunk step 7, second case: the chunk's rows join the pending group tree.
void group_chunk_incrementally(TabDocument& tab, const frame::Table& chunk, std::uint64_t old_rows,
                               const std::vector<std::size_t>& groups,
                               const std::vector<view::FilterRule>& filters);

// The end-of-load finish of the pending layout: shown once more when its
// last step lands, then dropped, or replaced by a compute when not final.
void finish_pending_layout(TabDocument& tab);

// Forgets the pending layout and abandons its step in flight.
void drop_pending_layout(TabDocument& tab);

// Steps 4 to 7, the conversion jobs: "rechunk", "sentinel_classify",
// "sentinel_cast", "reconvert".
void run_rechunk_step(TabDocument& tab);
void run_classify_step(TabDocument& tab);
void run_cast_step(TabDocument& tab);
void run_reconvert_step(TabDocument& tab);

// Step 8.
void hand_off_view_change(TabDocument& tab);
// Step 9 with the grouped-layout refresh and the busy stamp after it.
// True in an applied frame.
bool run_compute_step(TabDocument& tab);

// Steps 10 and 11 ("agg_fast", "agg_sort") and 12 (the "group_agg" poll).
void run_aggregate_steps(TabDocument& tab, bool applied_frame);

// Step 13 ("heights"), 14 ("width_scan") and 15 (the unlabelled width job
// serving the queued "Fit to data" requests).
void run_heights_step(TabDocument& tab);
void run_width_scan_step(TabDocument& tab);
void run_width_fit_step(TabDocument& tab);

// Step 16 ("search"): restarts, clears or continues the chunked search.
void run_search_step(TabDocument& tab, bool applied_frame);

// The request of the next compute job, built from the tab's view, table and
// shown layout; gives the tab a fresh compute cancel flag.
compute::ComputeRequest build_compute_request(TabDocument& tab);

// Header lists at least this long get a collapse change laid out by a job
// instead of in the frame.
inline constexpr std::size_t kInlineLayoutHeaders = 50'000;

// Orders shorter than this grow on the main thread alone: copying them is
// cheaper than a job.
inline constexpr std::size_t kDisplayRoomMinRows = std::size_t{1} << 16;

// From this width on, a load's later batches are appended on a worker while
// the drain waits, rather than in one long frame.
inline constexpr std::size_t kAppendJobMinColumns = 4096;

// A loaded column at least this tall is turned into text on a worker while
// the drain waits, rather than in one long frame.
inline constexpr std::size_t kTextRevertJobMinRows = std::size_t{1} << 16;

// Appends the row indices display_rows lacks up to the table's row count,
// copying the list first when another holder shares it. While the file
// loads, a worker builds the room the order grows into next.
void extend_display_rows(TabDocument& tab);

// Elapsed time since `since`, zero when the clock reads earlier.
Nanos elapsed_since(const TabContext& context, Instant since);

std::string row_limit_text(std::uint64_t limit);

}  // namespace velmora::engine::pump
