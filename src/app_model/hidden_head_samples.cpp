#include "app_model/hidden_head_samples.hpp"

#include <atomic>
#include <optional>
#include <string>
#include <utility>

#include "app_model/app_state.hpp"
#include "buffer/table_buffer.hpp"
#include "core/cancel.hpp"
#include "engine/jobs.hpp"
#include "grid_model/auto_widths.hpp"

namespace velmora::app {

namespace {

// The tab's head sample as the grid would take it: only for the data
// version it describes.
std::optional<grid::SampledHead> current_head(const engine::TabDocument& tab) {
  const auto& h = tab.head_width_sample;
  if (!h || h->data_version != tab.data_version) return std::nullopt;
  return grid::SampledHead{h->samples, h->row_count};
}

// A hidden tab's first draw would sample on the UI thread: it has no
// statistics yet, its head sample does not fit, and the rows the draw would
// sample are settled (no later chunk adds to them).
bool needs_sample(const engine::TabDocument& tab) {
  if (tab.layout_cache.statistics || !tab.buffer.has_data()) return false;
  const buffer::TableBuffer& table = tab.buffer;
  if (table.row_count() == 0 || table.frame->width() == 0 ||
      table.frame->width() != table.names.size())
    return false;
  const std::optional<grid::SampledHead> head = current_head(tab);
  if (head && grid::head_sample_fits(table, *head)) return false;
  return !engine::is_loading(tab.load_status) ||
         table.row_count() >= compute::grid_sample_row_limit(table.names.size());
}

// The finished sample becomes the tab's head sample when it still describes
// the rows the grid would sample.
void hand_in(engine::TabDocument& tab, compute::WidthScanResult r) {
  if (tab.layout_cache.statistics || r.data_version != tab.data_version) return;
  const grid::SampledHead head{r.samples, r.row_count};
  if (!grid::head_sample_fits(tab.buffer, head)) return;
  tab.head_width_sample =
      engine::WidthSampleRecord{std::move(r.samples), r.row_count, r.data_version};
}

bool start(JobSlot<compute::WidthScanResult>& slot, const engine::TabDocument& tab) {
  compute::WidthScanRequest req{buffer::clone_table_buffer(tab.buffer),
                                grid::statistics_sample_rows(tab.buffer), tab.data_version};
  return spawn_job(
      slot, std::string(),
      [req = std::move(req)](const std::atomic<bool>& cancel) mutable {
        compute::WidthScanResult out;
        out.row_count = req.row_count;
        out.data_version = req.data_version;
        out.samples = compute::sample_column_widths(req.table, req.row_count, &cancel);
        req.table = {};
        if (is_cancelled(&cancel)) return std::optional<compute::WidthScanResult>();
        return std::optional<compute::WidthScanResult>(std::move(out));
      },
      *tab.gui_context.spawner, tab.gui_context.repaint);
}

}  // namespace

void run_hidden_head_samples(AppState& app) {
  HiddenHeadSamples& jobs = app.hidden_head_samples;
  const std::size_t n = app.tabs.size();
  HiddenHeadSamples kept;
  for (std::size_t i = 0; i < n; ++i) {
    engine::TabDocument& tab = app.tabs[i];
    auto it = jobs.find(tab.tab_id);
    // Unlabelled: a lost sample only leaves the draw to sample itself.
    if (it != jobs.end()) {
      if (std::optional<compute::WidthScanResult> r = engine::poll_job_result(it->second, ""))
        hand_in(tab, std::move(*r));
    }
    // A shown tab samples in its draw; a job would only race it.
    if (tab_shown(app.split, i, n)) continue;
    if (it != jobs.end() && !it->second.empty()) {
      kept.emplace(tab.tab_id, std::move(it->second));
      continue;
    }
    if (!needs_sample(tab)) continue;
    JobSlot<compute::WidthScanResult> slot;
    if (start(slot, tab)) kept.emplace(tab.tab_id, std::move(slot));
  }
  // The slots left behind (closed or shown tabs) cancel their jobs as they go.
  jobs = std::move(kept);
}

}  // namespace velmora::app
