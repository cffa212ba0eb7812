#pragma once
// Files whose records end, all or some of them, with a lone CR (classic Mac
// text, still offered by spreadsheet programs, and files pieced together from
// several sources). The CSV layer ends records at LF only, so such a file's
// reading state rewrites every lone CR (one that no LF follows) outside a
// quoted field as an LF as its bytes arrive; everything after the read then
// sees an ordinary file. A CR LF stays as it is (the reader drops its CR), a
// CR inside quotes stays data. Files whose head holds no lone CR outside
// quotes are never rewritten.

#include <cstddef>
#include <string_view>

#include "frame/csv_scan.hpp"

namespace velmora::engine {

// Whether `head` ends some record with a lone CR under `delimiter`: a CR
// outside quotes that no LF follows. A CR that ends `head` counts only when
// `at_end` (the head is the whole file); otherwise the next byte decides.
bool has_lone_cr_line_ends(std::string_view head, char delimiter, bool at_end);

// The delimiter sniff of such a head: each candidate is judged on the head
// with its lone CRs outside quotes read as line ends.
char sniff_cr_delimiter(std::string_view head, bool at_end);

// Rewrites lone CRs outside quotes as LF in bytes that arrive piece by piece,
// following the reader's quote rules; each call resumes in the state the
// previous one left. Owned by the reading state's thread.
class CrLineEnds {
 public:
  explicit CrLineEnds(char delimiter) : delimiter_(delimiter) {}
  // Rewrites bytes [from, size) of `buffer`. A CR that ends one call is
  // decided by the first byte of the next, and rewritten in place then: the
  // caller keeps it at buffer[from - 1] (nothing consumes the record it may
  // end before that). With `at_end` nothing follows, and a last CR is a line
  // end.
  void rewrite(char* buffer, std::size_t from, std::size_t size, bool at_end);

 private:
  char delimiter_;
  frame::ScanState state_ = frame::ScanState::FieldStart;
  bool pending_cr_ = false;  // the byte before the next call's first is a CR outside quotes
};

}  // namespace velmora::engine
