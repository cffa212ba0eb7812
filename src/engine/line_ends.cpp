#include "engine/line_ends.hpp"

#include <cstring>
#include <string>

#include "engine/record_rules.hpp"

namespace velmora::engine {

namespace {

std::string rewritten(std::string_view head, char delimiter, bool at_end) {
  std::string copy(head);
  CrLineEnds(delimiter).rewrite(copy.data(), 0, copy.size(), at_end);
  return copy;
}

// A CR in `head` that no LF follows; found without a byte-by-byte pass, as
// most files hold no CR or only CR LF pairs.
bool has_lone_cr(std::string_view head, bool at_end) {
  const char* p = head.data();
  const char* end = p + head.size();
  while (const void* hit = std::memchr(p, '\r', static_cast<std::size_t>(end - p))) {
    const char* cr = static_cast<const char*>(hit);
    if (cr + 1 < end ? cr[1] != '\n' : at_end) return true;
    p = cr + 1;
  }
  return false;
}

}  // namespace

bool has_lone_cr_line_ends(std::string_view head, char delimiter, bool at_end) {
  if (delimiter == '\r' || !has_lone_cr(head, at_end)) return false;
  return rewritten(head, delimiter, at_end) != head;
}

char sniff_cr_delimiter(std::string_view head, bool at_end) {
  for (char candidate : kDelimiterCandidates) {
    if (delimiter_fits(rewritten(head, candidate, at_end), candidate, at_end)) return candidate;
  }
  return ',';
}

void CrLineEnds::rewrite(char* buffer, std::size_t from, std::size_t size, bool at_end) {
  frame::ScanEvent ev;
  for (std::size_t i = from; i < size; ++i) {
    const char c = buffer[i];
    if (pending_cr_) {
      pending_cr_ = false;
      if (c != '\n') buffer[i - 1] = '\n';
      state_ = frame::scan_step(state_, buffer[i - 1], delimiter_, ev);
    }
    // After a quoted field's closing quote a CR is outside it as well.
    if (c == '\r' && state_ != frame::ScanState::Quoted) {
      pending_cr_ = true;
      continue;
    }
    state_ = frame::scan_step(state_, c, delimiter_, ev);
  }
  if (pending_cr_ && at_end) {
    pending_cr_ = false;
    buffer[size - 1] = '\n';
    state_ = frame::scan_step(state_, '\n', delimiter_, ev);
  }
}

}  // namespace velmora::engine
