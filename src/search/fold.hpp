#pragma once
// Full Unicode lower-casing that remembers where each piece of the result
// came from. Lower-casing can change the length of a text (U+0130 becomes
// two code points), so offsets found in the lower-cased text must be mapped
// back before they are used on the original.

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace velmora::search {

// True when every byte is below 0x80: lower-casing is then A-Z -> a-z and
// keeps every offset.
bool is_ascii(std::string_view text);

// The full lower-casing (root locale, as core's to_lower_full) written into
// `out` (replaced). ASCII text takes a fast path with the same result.
void lower_into(std::string_view text, std::string& out);

// A lower-cased text with a map from its byte offsets to those of the
// original.
class FoldedText {
 public:
  FoldedText() = default;
  explicit FoldedText(std::string_view original);

  const std::string& text() const { return folded_; }
  // Original byte offset of the start of the folded byte range beginning at
  // `pos`: a position inside a character that changed maps to the start of
  // the original character.
  std::size_t source_start(std::size_t pos) const;
  // Original byte offset of the end of a folded byte range ending at `pos`:
  // a position inside a changed character maps to the end of the original
  // character.
  std::size_t source_end(std::size_t pos) const;

 private:
  // A run of the folded text: unchanged bytes copied from the original, or
  // the replacement of one changed original character.
  struct Segment {
    std::size_t src = 0;
    std::size_t dst = 0;
    std::size_t src_len = 0;
    std::size_t dst_len = 0;
    bool changed = false;
  };
  std::string folded_;
  std::vector<Segment> segments_;  // ascending by dst; empty when offsets are kept
  bool identity_ = true;           // offsets in both texts agree
};

}  // namespace velmora::search
