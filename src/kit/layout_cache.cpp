/*
 * Finds a finished layout by a 64-bit hash of the job, then compares the full job, so two jobs
 * with one hash get separate entries. begin_frame advances the counter that layout stamps on each
 * entry it serves, and evicts by that stamp. Callers share ownership of the galley, so eviction
 * does not invalidate one they hold.
 */
#include "kit/layout_cache.hpp"

#include <bit>
#include <cstring>
#include <functional>
#include <string_view>

namespace velmora::kit {

namespace {
// The result depends on the order of the calls, so swapped field values hash differently.
void mix(std::uint64_t& h, std::uint64_t v) {
  h ^= v + 0x9E3779B97F4A7C15ull + (h << 6) + (h >> 2);
}
std::uint64_t bits(float f) {
  return std::bit_cast<std::uint32_t>(f);
}
std::uint64_t rgba(ui::Rgba c) {
  return (std::uint64_t{c.r} << 24) | (std::uint64_t{c.g} << 16) | (std::uint64_t{c.b} << 8) | c.a;
}
}  // namespace

std::uint64_t hash_layout_job(const LayoutJob& job) {
  std::uint64_t h = std::hash<std::string_view>{}(job.text);
  for (const Section& s : job.sections) {
    mix(h, s.byte_begin);
    mix(h, s.byte_end);
    mix(h, bits(s.leading_space));
    mix(h, static_cast<std::uint64_t>(s.format.family) |
               (std::uint64_t{static_cast<std::uint8_t>(s.format.valign)} << 8));
    mix(h, bits(s.format.size));
    // rgba fills only the low 32 bits, so the shifted background and the text colour do not
    // overlap.
    mix(h, rgba(s.format.color) ^ (rgba(s.format.background) << 32));
  }
  mix(h, bits(job.wrap.max_width));
  mix(h, job.wrap.max_rows);
  mix(h, job.wrap.break_anywhere ? 1 : 0);
  mix(h, job.wrap.overflow ? *job.wrap.overflow : 0xFFFFFFFFull);
  mix(h, static_cast<std::uint64_t>(job.halign));
  return h;
}

std::shared_ptr<const Galley> LayoutCache::layout(const LayoutJob& job, FontMetrics& metrics,
                                                  std::uint64_t generation) {
  if (generation != generation_) {
    entries_.clear();
    generation_ = generation;
  }
  std::uint64_t h = hash_layout_job(job);
  auto [first, last] = entries_.equal_range(h);
  for (auto it = first; it != last; ++it) {
    if (it->second.job == job) {
      it->second.last_used = frame_;
      return it->second.galley;
    }
  }
  ++misses_;
  auto galley = std::make_shared<const Galley>(layout_text(job, metrics));
  entries_.emplace(h, Entry{job, galley, frame_});
  return galley;
}

void LayoutCache::begin_frame() {
  ++frame_;
  for (auto it = entries_.begin(); it != entries_.end();) {
    // An entry used in frame 5 survives the step to 6 (5 + 1 < 6 fails) and goes at the step to 7.
    if (it->second.last_used + 1 < frame_) {
      it = entries_.erase(it);
    } else {
      ++it;
    }
  }
}

}  // namespace velmora::kit
