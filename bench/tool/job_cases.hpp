#pragma once
// Timed background jobs of `velmora-bench view` (see job_cases.cpp).

#include <cstddef>
#include <string>

#include "engine/tab_document.hpp"

namespace velmora::bench {

// ",\"agg_fast_s\":…,\"agg_sort_s\":…,\"search_s\":…,\"width_scan_s\":…":
// the median seconds of `runs` runs of each (only the case named `only`,
// when it is not empty), over the loaded tab's table in its display order.
std::string time_job_cases(const engine::TabDocument& tab, std::size_t float_column,
                           std::size_t runs, const std::string& only);

}  // namespace velmora::bench
