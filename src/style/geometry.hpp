#pragma once
// The one geometry vocabulary of the program: points and sizes, and
// axis-aligned rectangles by their corners, in points. Plain values; only the
// kit converts them to the GUI toolkit's types.

#include <algorithm>

namespace velmora::ui {

struct Vec2 {
  float x = 0;
  float y = 0;
  friend bool operator==(const Vec2&, const Vec2&) = default;
};

struct Rect {
  Vec2 min, max;

  static Rect from_size(Vec2 pos, Vec2 size) { return {pos, {pos.x + size.x, pos.y + size.y}}; }
  float width() const { return max.x - min.x; }
  float height() const { return max.y - min.y; }
  Vec2 size() const { return {width(), height()}; }
  Vec2 center() const { return {(min.x + max.x) * 0.5f, (min.y + max.y) * 0.5f}; }
  bool is_positive() const { return max.x > min.x && max.y > min.y; }
  // Edges included.
  bool contains(Vec2 p) const {
    return p.x >= min.x && p.x <= max.x && p.y >= min.y && p.y <= max.y;
  }
  Rect intersect(const Rect& o) const {
    return {{std::max(min.x, o.min.x), std::max(min.y, o.min.y)},
            {std::min(max.x, o.max.x), std::min(max.y, o.max.y)}};
  }
  Rect expand(float d) const { return {{min.x - d, min.y - d}, {max.x + d, max.y + d}}; }
  friend bool operator==(const Rect&, const Rect&) = default;
};

}  // namespace velmora::ui
