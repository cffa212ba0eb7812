#pragma once
// A font without an atlas: every character advances `size` points (CJK
// ideographs and kana twice that), every line is `size` high. At size 1 a
// text's width is its scalar count.

#include <cstdint>
#include <utility>
#include <vector>

#include "kit/text_layout.hpp"

namespace velmora::kit::testing {

class FakeMetrics final : public FontMetrics {
 public:
  std::uint32_t face(Family family, float size) override {
    for (std::uint32_t i = 0; i < faces_.size(); ++i) {
      if (faces_[i] == std::pair(family, size)) return i;
    }
    faces_.emplace_back(family, size);
    return static_cast<std::uint32_t>(faces_.size() - 1);
  }
  float advance(std::uint32_t face, char32_t c) override {
    float s = faces_[face].second;
    bool wide = (c >= 0x3040 && c <= 0x30FF) || (c >= 0x4E00 && c <= 0x9FFF);
    return wide ? 2 * s : s;
  }
  float line_height(std::uint32_t face) override { return faces_[face].second; }

 private:
  std::vector<std::pair<Family, float>> faces_;
};

}  // namespace velmora::kit::testing
