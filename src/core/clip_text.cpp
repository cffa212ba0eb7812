/*
 * Keeps a text as pieces with their start offsets, so a byte range can be copied out without
 * joining them.
 */
#include "core/clip_text.hpp"

#include <algorithm>
#include <cstring>

namespace velmora {

ClipText::ClipText(std::string text) {
  std::vector<std::string> one;
  one.push_back(std::move(text));
  *this = ClipText(std::move(one));
}

ClipText::ClipText(std::vector<std::string> pieces) {
  pieces_.reserve(pieces.size());
  for (std::string& p : pieces) {
    // Keeps starts_ strictly increasing, so each pass of read's loop copies at least one byte.
    if (p.empty()) continue;
    starts_.push_back(size_);
    size_ += p.size();
    pieces_.push_back(std::move(p));
  }
}

std::size_t ClipText::read(std::size_t offset, char* out, std::size_t n) const {
  if (offset >= size_) return 0;
  // After the check above this cannot wrap; offset + n could.
  n = std::min(n, size_ - offset);
  // The last piece starting at or before offset.
  std::size_t i = static_cast<std::size_t>(
      std::upper_bound(starts_.begin(), starts_.end(), offset) - starts_.begin() - 1);
  std::size_t done = 0;
  while (done < n) {
    const std::string& p = pieces_[i];
    // Pieces "abc" and "de", 2 bytes from offset 2: "c" at 2, then "d" at 0.
    const std::size_t at = offset + done - starts_[i];
    const std::size_t take = std::min(n - done, p.size() - at);
    std::memcpy(out + done, p.data() + at, take);
    done += take;
    ++i;
  }
  return done;
}

std::string ClipText::joined() const {
  std::string out;
  // The exact total, so appending never reallocates.
  out.reserve(size_);
  for (const std::string& p : pieces_)
    out += p;
  return out;
}

}  // namespace velmora
