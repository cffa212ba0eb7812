#pragma once
// Files whose lines end in a lone CR (classic Mac text, still offered by
// spreadsheet programs). The CSV layer ends records at LF only, so such a
// file's reading state rewrites every CR outside a quoted field as an LF as
// its bytes arrive; everything after the read then sees an ordinary file. A
// CR inside quotes stays data. Files that end a record with an LF in their
// head are never rewritten.

#include <cstddef>
#include <string_view>

#include "frame/csv_scan.hpp"

namespace velmora::engine {

// Whether `head` ends its lines with a lone CR: no LF ends a record in it
// under `delimiter`, but a CR outside quotes would.
bool ends_lines_with_cr(std::string_view head, char delimiter);

// The delimiter sniff of a head that ends its lines with CR: each candidate
// is judged on the head with its record-ending CRs read as line ends.
char sniff_cr_delimiter(std::string_view head, bool count_unended);

// Rewrites record-ending CRs as LF in bytes that arrive piece by piece,
// following the reader's quote rules; each call resumes in the state the
// previous one left.
class CrLineEnds {
 public:
  explicit CrLineEnds(char delimiter) : delimiter_(delimiter) {}
  void rewrite(char* bytes, std::size_t n);

 private:
  char delimiter_;
  frame::ScanState state_ = frame::ScanState::FieldStart;
};

}  // namespace velmora::engine
