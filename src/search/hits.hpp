#pragma once
// The per-row match counts of a search, kept as the runs its jobs returned.
// Appending a run adopts the job's vector: its pages were first touched on
// the job's thread, and the main thread copies no hit. On a 100 M-row table
// a copy into one growing list faulted in fresh memory on the main thread
// for every chunk, milliseconds a frame. Main thread.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace velmora::search {

class SearchHits {
 public:
  using Run = std::vector<std::uint32_t>;

  std::uint64_t size() const { return size_; }
  bool empty() const { return size_ == 0; }

  // The count of row `row` (< size()): a binary search over the runs. The
  // reference stays valid until the hits are emptied.
  const std::uint32_t& operator[](std::uint64_t row) const {
    const std::size_t k = run_of(row);
    return runs_[k][row - start_of(k)];
  }

  // Continues the rows with `run`; an empty run changes nothing.
  void append(Run&& run);

  // Empties the hits, handing their runs to the caller (to free elsewhere).
  std::vector<Run> take_runs();

  // Reads rows in any order, fastest in runs of neighbouring rows: it
  // remembers the run of the last row it read. Valid while the hits are not
  // changed.
  class Reader {
   public:
    explicit Reader(const SearchHits& hits) : hits_(&hits) {}
    std::uint32_t operator[](std::uint64_t row) {
      if (row < begin_ || row >= end_) {
        const std::size_t k = hits_->run_of(row);
        run_ = hits_->runs_[k].data();
        begin_ = hits_->start_of(k);
        end_ = hits_->ends_[k];
      }
      return run_[row - begin_];
    }

   private:
    const SearchHits* hits_;
    const std::uint32_t* run_ = nullptr;
    std::uint64_t begin_ = 0;
    std::uint64_t end_ = 0;  // [begin_, end_): the remembered run's rows
  };

 private:
  std::size_t run_of(std::uint64_t row) const {
    return static_cast<std::size_t>(std::upper_bound(ends_.begin(), ends_.end(), row) -
                                    ends_.begin());
  }
  std::uint64_t start_of(std::size_t k) const { return k == 0 ? 0 : ends_[k - 1]; }

  std::vector<Run> runs_;            // none empty
  std::vector<std::uint64_t> ends_;  // ends_[k]: one past the last row of runs_[k]
  std::uint64_t size_ = 0;
};

}  // namespace velmora::search
