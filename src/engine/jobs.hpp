#pragma once
// Polling a tab's job slots from the job pump. Main thread; never blocks.

#include <optional>
#include <string_view>

#include "core/job.hpp"

namespace velmora::engine {

// The job's result once it is there (the slot is then empty). A job whose
// thread ended without a result empties the slot too and, unless `label` is
// empty (the unlabelled width job), writes the dead-worker line with the
// label to standard error. Nothing yet, or an empty slot: no result.
template <class T>
std::optional<T> poll_job_result(JobSlot<T>& slot, std::string_view label) {
  JobPoll<T> poll = velmora::poll_job_result(slot);
  if (poll.state == JobState::Died && !label.empty()) report_dead_worker(std::string(label));
  return std::move(poll.value);
}

}  // namespace velmora::engine
