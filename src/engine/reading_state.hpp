#pragma once
// The reading state of a table source: the open file, how its bytes are
// decoded, the decoded text not parsed yet, and what the first batch decided.
//
// Owned by the table source and used on its owner's thread only, except
// `probe_cancel`, which the probe thread reads.

#include <atomic>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/channel.hpp"
#include "core/result.hpp"
#include "engine/charset.hpp"
#include "engine/file_reader.hpp"
#include "engine/line_ends.hpp"
#include "engine/probe_thread.hpp"
#include "engine/table_source.hpp"
#include "engine/wide_delimiter.hpp"
#include "frame/pod_vector.hpp"
#include "frame/types.hpp"

namespace velmora::engine {

// The probe's one message: the WHATWG name of its guess, or nullopt when the
// file's head is valid UTF-8 (or could not be opened).
using ProbeAnswer = std::optional<std::string>;

struct ReadingState {
  Receiver<ProbeAnswer> probe_receiver;  // empty (false) when no probe runs or it was taken
  SourceEncoding encoding;
  std::filesystem::path path;
  LoadOptions options;
  frame::PodVector<char> buffer;  // UTF-8 text read but not parsed yet
  std::vector<std::string> forced_text_names;
  std::optional<TextDecoder> decoder;  // for UTF-16 and detected encodings
  std::optional<BufferedFile> reader;
  CancelFlag probe_cancel = make_cancel_flag();
  std::optional<frame::Schema> schema;
  std::uint64_t rows_emitted = 0;
  bool at_end = false;
  bool first_batch = true;
  bool has_declared_delimiter = false;
  char delimiter = ',';
  // Set when the declared delimiter is a character outside ASCII; `delimiter`
  // is then kWideDelimiterByte, and every byte that enters `buffer` has been
  // rewritten by it. Only ever with a decoder, whose output holds whole
  // characters.
  std::optional<WideDelimiter> wide_delimiter;
  // Set once the first batch's head has fixed the delimiter; from then on,
  // with `cr_line_ends` (absent only when CR is the declared delimiter),
  // every byte that enters `buffer` has its lone CRs outside quotes
  // rewritten as LF.
  bool line_ends_decided = false;
  std::optional<CrLineEnds> cr_line_ends;
  // How long a reopen waits for the probe's answer. The probe reads at most
  // 1 MiB of a regular file; a file system that stalls longer must not freeze
  // the load for good.
  std::chrono::milliseconds probe_wait{10000};
  // Last, so it is stopped and joined first when the state goes.
  ProbeThread probe_thread;
};

// Grows `buffer` towards `target` bytes of decoded text, reading at most
// 64 KiB at a time and looking at `cancel` before every read. The file is
// read ahead on its background thread meanwhile; a cancel stops that. Returns
// early (without error) on cancel; a read error keeps what was appended
// before it.
Result<void> fill_read_buffer(ReadingState& state, std::uint64_t target, const CancelFlag& cancel);

// Moves the bytes after the first `n` to the buffer's front.
void drop_front(frame::PodVector<char>& buffer, std::size_t n);

// Consumes the first `n` bytes of `buffer`, which end at a record boundary.
void consume_front(ReadingState& state, std::size_t n);

}  // namespace velmora::engine
