/*
 * Adopts and hands over whole runs; skipping empty ones keeps the ends strictly increasing for the
 * binary search.
 */
#include "search/hits.hpp"

#include <utility>

namespace velmora::search {

void SearchHits::append(Run&& run) {
  if (run.empty()) return;
  size_ += run.size();
  ends_.push_back(size_);
  runs_.push_back(std::move(run));
}

std::vector<SearchHits::Run> SearchHits::take_runs() {
  ends_.clear();
  size_ = 0;
  return std::exchange(runs_, {});
}

}  // namespace velmora::search
