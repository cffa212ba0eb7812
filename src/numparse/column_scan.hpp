#pragma once
// Parallel scans of one text column under candidate formats, shared by the
// classification steps. Internal to numparse.

#include <optional>
#include <span>
#include <vector>

#include "numparse/classify.hpp"

namespace velmora::numparse::detail {

inline constexpr std::size_t kMaxTrials = 4;

struct TrialLimits {
  std::uint64_t non_null = 0;
};

// The trials of up to kMaxTrials formats in one pass over the column, in the
// order of `formats`. With limits, a trial is given up (nullopt) as soon as
// its format can no longer qualify, so a column of words costs a few cells
// and small maps instead of one entry per distinct word.
std::vector<std::optional<FormatTrial>> run_trials(const frame::Column& column,
                                                   std::span<const NumberFormat> formats,
                                                   const TrialLimits* limits);

// Stops at the first accepted value that is not a whole int64.
bool scan_all_integer(const frame::Column& column, NumberFormat format);

// True when some non-null cell is accepted by two of `formats` with different
// values.
bool has_conflict(const frame::Column& column, std::span<const NumberFormat> formats);

}  // namespace velmora::numparse::detail
