#pragma once
// Timed background jobs of `velmora-bench view` (see job_cases.cpp).

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "engine/tab_document.hpp"

namespace velmora::bench {

// ",\"agg_fast_s\":…,\"agg_sort_s\":…,\"search_s\":…,\"width_scan_s\":…":
// the median seconds of `runs` runs of each (only the case named `only`,
// when it is not empty), over the loaded tab's table in its display order.
// A whole-table search of `text` over every column in `order`, run as the
// job pump runs it; the matching cells.
std::uint64_t search_whole_table(const engine::TabDocument& tab, const compute::SharedRows& order,
                                 std::string_view text);

std::string time_job_cases(const engine::TabDocument& tab, std::size_t float_column,
                           std::size_t runs, const std::string& only);

}  // namespace velmora::bench
