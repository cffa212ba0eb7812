#include "frame/sort_pairs.hpp"

#include <algorithm>
#include <cstring>

namespace velmora::frame::detail {

namespace {

// Stable by key; with ascending idx input that is (key, idx) order.
void insertion_sort(KeyIdx* a, std::size_t n) {
  for (std::size_t i = 1; i < n; ++i) {
    KeyIdx x = a[i];
    std::size_t j = i;
    while (j > 0 && a[j - 1].key > x.key) {
      a[j] = a[j - 1];
      --j;
    }
    a[j] = x;
  }
}

// LSD radix sort by key, one byte per pass; passes where every key has the
// same byte are skipped. Returns where the sorted data ended up (a or tmp).
KeyIdx* radix_sort(KeyIdx* a, KeyIdx* tmp, std::size_t n) {
  if (n <= 64) {
    insertion_sort(a, n);
    return a;
  }
  std::uint32_t count[8][256] = {};
  for (std::size_t i = 0; i < n; ++i) {
    std::uint64_t k = a[i].key;
    for (int d = 0; d < 8; ++d)
      ++count[d][(k >> (8 * d)) & 0xFF];
  }
  KeyIdx* src = a;
  KeyIdx* dst = tmp;
  for (int d = 0; d < 8; ++d) {
    std::uint32_t* c = count[d];
    if (c[(a[0].key >> (8 * d)) & 0xFF] == n) continue;
    std::uint32_t sum = 0;
    for (int b = 0; b < 256; ++b) {
      std::uint32_t k = c[b];
      c[b] = sum;
      sum += k;
    }
    const int shift = 8 * d;
    for (std::size_t i = 0; i < n; ++i) {
      KeyIdx x = src[i];
      dst[c[(x.key >> shift) & 0xFF]++] = x;
    }
    std::swap(src, dst);
  }
  return src;
}

}  // namespace

void sort_key_idx(std::span<KeyIdx> v, std::span<KeyIdx> tmp) {
  KeyIdx* out = radix_sort(v.data(), tmp.data(), v.size());
  if (out != v.data()) std::memcpy(v.data(), out, v.size() * sizeof(KeyIdx));
}

Classifier::Classifier(const std::vector<KeyIdx>& sorted_splitters, std::size_t buckets)
    : tree_(buckets), buckets_(buckets), levels_(std::countr_zero(buckets)) {
  std::size_t next = 0;
  build(1, sorted_splitters, next);
}

Classifier sample_classifier(std::vector<KeyIdx> sample, std::size_t buckets) {
  std::sort(sample.begin(), sample.end());
  std::vector<KeyIdx> splitters(buckets - 1, KeyIdx{~std::uint64_t{0}, ~std::uint32_t{0}});
  if (!sample.empty()) {
    for (std::size_t b = 0; b + 1 < buckets; ++b)
      splitters[b] = sample[(b + 1) * sample.size() / buckets];
  }
  return Classifier(splitters, buckets);
}

void Classifier::build(std::size_t k, const std::vector<KeyIdx>& s, std::size_t& next) {
  if (k >= buckets_) return;
  build(2 * k, s, next);
  tree_[k] = s[next++];
  build(2 * k + 1, s, next);
}

}  // namespace velmora::frame::detail
