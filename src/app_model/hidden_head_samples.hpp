#pragma once
// The width sample of a tab no pane shows, taken on a job. A tab's first draw
// builds its grid width statistics from its first rows; the load worker's
// head sample serves it unless a column changed since the first chunk (a
// column turned to text, a conversion) or columns were added. Then that draw
// samples up to 100,000 cells on the UI thread: several milliseconds in the
// frame that shows the tab left after a close. For a hidden tab whose first
// rows are settled, a job takes the same sample and hands it in as the tab's
// head sample, so the first draw only builds the statistics from it. A tab
// shown before its job ends samples itself, as before. Main thread.

#include <cstdint>
#include <unordered_map>

#include "compute/width_sampling.hpp"
#include "core/job.hpp"

namespace velmora::app {

struct AppState;

// The jobs in flight, by tab id.
using HiddenHeadSamples = std::unordered_map<std::uint64_t, JobSlot<compute::WidthScanResult>>;

// Hands in the samples that finished and still fit their tab, drops the
// jobs of tabs closed or shown meanwhile, and starts one for each hidden tab
// that needs it. Once per frame, after the tabs' pumps.
void run_hidden_head_samples(AppState& app);

}  // namespace velmora::app
