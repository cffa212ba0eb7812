#include "engine/line_ends.hpp"

#include <cstring>
#include <string_view>

namespace velmora::engine {

void CrLineEnds::rewrite(char* buffer, std::size_t from, std::size_t size, bool at_end) {
  if (pending_cr_ && (from < size || at_end)) {
    pending_cr_ = false;
    if (from == size || buffer[from] != '\n') buffer[from - 1] = '\n';
  }
  std::size_t i = from;
  while (i < size) {
    const void* hit = std::memchr(buffer + i, '\r', size - i);
    if (!hit) return;
    const std::size_t cr = static_cast<std::size_t>(static_cast<const char*>(hit) - buffer);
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
