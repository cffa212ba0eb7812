#include "engine/line_ends.hpp"

#include <cstring>
#include <string>

#include "engine/record_rules.hpp"

namespace velmora::engine {

namespace {

std::string rewritten(std::string_view head, char delimiter) {
  std::string copy(head);
  CrLineEnds(delimiter).rewrite(copy.data(), copy.size());
  return copy;
}

}  // namespace

bool ends_lines_with_cr(std::string_view head, char delimiter) {
  // The common file has no CR at all, or ends a record with an LF early:
  // both are told without a byte-by-byte pass.
  if (std::memchr(head.data(), '\r', head.size()) == nullptr) return false;
  if (frame::find_record_cut(head, delimiter) > 0) return false;
  return frame::find_record_cut(rewritten(head, delimiter), delimiter) > 0;
}

char sniff_cr_delimiter(std::string_view head, bool count_unended) {
  for (char candidate : kDelimiterCandidates) {
    if (delimiter_fits(rewritten(head, candidate), candidate, count_unended)) return candidate;
  }
  return ',';
}

void CrLineEnds::rewrite(char* bytes, std::size_t n) {
  frame::ScanEvent ev;
  for (std::size_t i = 0; i < n; ++i) {
    // After a quoted field's closing quote a CR is outside it as well.
    if (bytes[i] == '\r' && state_ != frame::ScanState::Quoted) bytes[i] = '\n';
    state_ = frame::scan_step(state_, bytes[i], delimiter_, ev);
  }
}

}  // namespace velmora::engine
