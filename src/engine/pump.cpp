#include "engine/pump.hpp"

#include "engine/conversion_queue.hpp"
#include "engine/jobs.hpp"
#include "engine/pump_steps.hpp"

namespace velmora::engine {

// The order is binding: a later step sees what an earlier one did in the
// same frame (a rechunk result is in place before a compute copies the
// buffer; an applied compute result is seen by the aggregates, heights and
// search steps).
void pump_tab_jobs(TabDocument& tab) {
  // 1. Load drain.
  bool left_loading = false;
  if (is_loading(tab.load_status) && tab.load_link) left_loading = pump::drain_load(tab);

  // 2. The incremental grouped layout of a loading tab.
  apply_pending_group_layout(tab, false);

  // 3. End of loading.
  tab.ragged_notice_raised = false;
  if (left_loading) pump::end_of_loading(tab);

  // 4. "rechunk", 5. "sentinel_classify", 6. "sentinel_cast", 7. "reconvert".
  pump::run_rechunk_step(tab);
  pump::run_classify_step(tab);
  pump::run_cast_step(tab);
  pump::run_reconvert_step(tab);

  // 8. View change hand-off, 9. "compute" and the grouped layout.
  pump::hand_off_view_change(tab);
  const bool applied_frame = pump::run_compute_step(tab);  // read by steps 10–12 and 16

  // 10. "agg_fast", 11. "agg_sort", 12. "group_agg" (poll).
  pump::run_aggregate_steps(tab, applied_frame);

  // 13. "heights", 14. "width_scan", 15. the width-fit job.
  pump::run_heights_step(tab);
  pump::run_width_scan_step(tab);
  pump::run_width_fit_step(tab);

  // 15 (intake): the grid's number, format and text requests join the conversion queues.
  drain_conversion_requests(tab);

  // 16. "search".
  pump::run_search_step(tab, applied_frame);

  // 17. "copy": started by the copy command, taken by the window.
  poll_copy_job(tab);

  // The grid's cells around its view, for its next frames.
  run_cells_ahead_step(tab);
}

void poll_copy_job(TabDocument& tab) {
  if (std::optional<SelectionCopy> r = poll_job_result(tab.copy_slot, "copy"))
    tab.copy_done = std::move(*r);
}

void run_cells_ahead_step(TabDocument& tab) {
  if (std::optional<std::vector<buffer::ReadCell>> r = poll_job_result(tab.cells_ahead_slot, ""))
    tab.cell_cache.keep_ahead(std::move(*r));
  if (!tab.cells_ahead_slot.empty() || is_loading(tab.load_status) || !tab.buffer.frame) return;
  if (tab.cells_ahead.empty() || tab.cells_ahead == tab.cells_ahead_started) return;
  tab.cells_ahead_started = tab.cells_ahead;
  // No repaint when done: the cells serve the frames that scroll to them.
  spawn_job(
      tab.cells_ahead_slot, std::string(),
      [cells = buffer::locate_cells(tab.buffer.frame->columns(), tab.cells_ahead)](
          const std::atomic<bool>& cancel) -> std::optional<std::vector<buffer::ReadCell>> {
        return buffer::read_cells(cells, &cancel);
      },
      *tab.gui_context.spawner);
}

}  // namespace velmora::engine
