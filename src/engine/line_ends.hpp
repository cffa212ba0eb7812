#pragma once
// One rule for line ends, the one Python's csv module follows: a CR outside a
// quoted field ends a record whether or not an LF follows (CR LF is one end),
// wherever in the file it stands. The CSV layer ends records at LF only, so
// the reading state rewrites every lone CR (one that no LF follows) outside
// quotes as an LF as its bytes arrive, once the delimiter is known; everything
// after the read then sees an ordinary file. A CR LF stays as it is (the
// reader drops its CR), a CR inside quotes stays data.

#include <cstddef>

#include "frame/csv_scan.hpp"

namespace velmora::engine {

// Rewrites lone CRs outside quotes as LF in bytes that arrive piece by piece,
// following the reader's quote rules; each call resumes in the state the
// previous one left. The quote state is only worked out up to a lone CR, so
// bytes without one cost a search for CR and nothing more. Owned by the
// reading state's thread.
class CrLineEnds {
 public:
  explicit CrLineEnds(char delimiter) : delimiter_(delimiter) {}
  // Rewrites bytes [from, size) of `buffer`; [0, from) are those of the
  // earlier calls (less what front_replaced took). A CR that ends one call is
  // decided by the first byte of the next, and rewritten in place then: the
  // caller keeps it at buffer[from - 1] (nothing consumes the record it may
  // end before that). With `at_end` nothing follows, and a last CR is a line
  // end.
  void rewrite(char* buffer, std::size_t from, std::size_t size, bool at_end);
  // The owner replaced the first `old_len` bytes, which end at a record
  // boundary, by `new_len` bytes (0 when it consumed them).
  void front_replaced(std::size_t old_len, std::size_t new_len);

 private:
  char delimiter_;
  // The quote state at buffer[known_]; the buffer's first byte starts a
  // record, so it is FieldStart at 0.
  frame::ScanState state_ = frame::ScanState::FieldStart;
  std::size_t known_ = 0;
  bool pending_cr_ = false;  // buffer[from - 1] of the next call is a CR outside quotes
};

}  // namespace velmora::engine
