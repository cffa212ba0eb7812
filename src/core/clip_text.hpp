#pragma once
// A text kept as pieces in order, never joined: a copy builds its text in
// parallel, one piece per range of rows, and the clipboard serves it by
// offset, so a text of a gigabyte lives once in memory. Immutable once
// built; shared read-only between threads.

#include <cstddef>
#include <memory>
#include <string>
#include <vector>

namespace velmora {

class ClipText {
 public:
  ClipText() = default;
  explicit ClipText(std::string text);
  explicit ClipText(std::vector<std::string> pieces);

  std::size_t size() const { return size_; }
  bool empty() const { return size_ == 0; }
  // Copies up to `n` bytes from `offset` into `out`; the count copied.
  std::size_t read(std::size_t offset, char* out, std::size_t n) const;
  // The whole text in one string (for toolkits that want it so).
  std::string joined() const;

 private:
  std::vector<std::string> pieces_;  // no empty piece
  std::vector<std::size_t> starts_;  // offset of each piece
  std::size_t size_ = 0;
};

using SharedClipText = std::shared_ptr<const ClipText>;

}  // namespace velmora
