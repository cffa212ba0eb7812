#include "engine/line_ends.hpp"

#include <algorithm>
#include <cstring>
#include <string_view>
#include <vector>

#include <tbb/parallel_for.h>

namespace velmora::engine {

namespace {

// Most files hold no CR at all, yet the search for one reads every byte a
// load brings, on the load worker while the pool waits for the batch. A long
// range is therefore cut into parts whose first CR is found in parallel,
// once; the search then goes on part by part, so a CR LF file (a CR on every
// line) reads each byte about twice, never once per CR found.
constexpr std::size_t kSearchPart = std::size_t{1} << 20;
constexpr std::size_t kParallelSearch = 4 * kSearchPart;

const char* find_cr(const char* from, const char* end) {
  return static_cast<const char*>(std::memchr(from, '\r', static_cast<std::size_t>(end - from)));
}

// The CRs of buffer[from, size), found front to back. Owned by one call.
class CrSearch {
 public:
  CrSearch(const char* buffer, std::size_t from, std::size_t size)
      : buffer_(buffer), from_(from), size_(size) {
    if (size - from < kParallelSearch) return;
    first_.resize((size - from + kSearchPart - 1) / kSearchPart);
    tbb::parallel_for(std::size_t{0}, first_.size(),
                      [&](std::size_t k) { first_[k] = find_cr(part_begin(k), part_end(k)); });
  }

  // The first CR at or after buffer[i], or nullptr.
  const char* next(std::size_t i) const {
    const char* p = buffer_ + i;
    if (first_.empty()) return find_cr(p, buffer_ + size_);
    for (std::size_t k = (i - from_) / kSearchPart; k < first_.size(); ++k) {
      if (!first_[k]) continue;  // none in this part
      if (first_[k] >= p) return first_[k];
      if (const char* hit = find_cr(p, part_end(k))) return hit;
    }
    return nullptr;
  }

 private:
  const char* part_begin(std::size_t k) const { return buffer_ + from_ + k * kSearchPart; }
  const char* part_end(std::size_t k) const {
    return buffer_ + std::min(size_, from_ + (k + 1) * kSearchPart);
  }

  const char* buffer_;
  std::size_t from_, size_;
  std::vector<const char*> first_;  // part k's first CR, or nullptr; empty: one serial search
};

}  // namespace

void CrLineEnds::rewrite(char* buffer, std::size_t from, std::size_t size, bool at_end) {
  if (pending_cr_ && (from < size || at_end)) {
    pending_cr_ = false;
    if (from == size || buffer[from] != '\n') buffer[from - 1] = '\n';
  }
  std::size_t i = from;
  const CrSearch search(buffer, from, size);
  while (i < size) {
    const char* hit = search.next(i);
    if (!hit) return;
    const std::size_t cr = static_cast<std::size_t>(hit - buffer);
    i = cr + 1;
    // A CR LF is one line end outside quotes and data inside: never rewritten.
    if (i < size && buffer[i] == '\n') continue;
    if (known_ < cr) {
      frame::detail::scan_records(std::string_view(buffer, cr), known_, state_, 0, delimiter_);
      known_ = cr;
    }
    // After a quoted field's closing quote a CR is outside it as well.
    if (state_ == frame::ScanState::Quoted) continue;
    if (i < size || at_end) {
      buffer[cr] = '\n';
    } else {
      pending_cr_ = true;
    }
  }
}

void CrLineEnds::front_replaced(std::size_t old_len, std::size_t new_len) {
  if (known_ <= old_len) {
    known_ = 0;
    state_ = frame::ScanState::FieldStart;
  } else {
    known_ = known_ - old_len + new_len;
  }
}

}  // namespace velmora::engine
