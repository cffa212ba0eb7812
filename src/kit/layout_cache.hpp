#pragma once
// Laid-out texts kept between frames, keyed by the whole layout job, so an
// unchanged label costs no new layout. Entries not used for a frame are
// dropped; everything is dropped when the fonts are rebuilt (advances of
// glyphs that were missing change). Main thread only.

#include <cstdint>
#include <memory>
#include <unordered_map>

#include "kit/text_layout.hpp"

namespace velmora::kit {

std::uint64_t hash_layout_job(const LayoutJob& job);

class LayoutCache {
 public:
  // `generation` is the font set's build counter.
  std::shared_ptr<const Galley> layout(const LayoutJob& job, FontMetrics& metrics,
                                       std::uint64_t generation);
  // Drops what the previous frame did not use.
  void begin_frame();
  std::size_t size() const { return entries_.size(); }
  std::uint64_t misses() const { return misses_; }

 private:
  struct Entry {
    LayoutJob job;
    std::shared_ptr<const Galley> galley;
    std::uint64_t last_used = 0;
  };
  std::unordered_multimap<std::uint64_t, Entry> entries_;
  std::uint64_t frame_ = 0;
  std::uint64_t generation_ = 0;
  std::uint64_t misses_ = 0;
};

}  // namespace velmora::kit
