#pragma once
// The "reconvert" job: reads columns of a numeric table again from its file,
// as text, and parses them under a new number format. Numbers no longer hold
// the text they were read from, so a new format cannot be applied to them.
//
// Runs on its own thread with an owned snapshot; reads the file through its
// own source and never touches the tab.

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "buffer/table_buffer.hpp"
#include "engine/conversion_types.hpp"
#include "engine/table_source.hpp"

namespace velmora::engine {

// Size and modification time of the file as the tab loaded it. The re-read
// is refused when the file on disk no longer matches: values of a newer
// version would land beside the old rows of the other columns.
struct FileStamp {
  std::optional<std::uint64_t> size;
  std::optional<std::int64_t> mtime_seconds;
  std::uint32_t mtime_nanos = 0;
  bool operator==(const FileStamp&) const = default;
};

// The stamp of `path` now; size absent when the file cannot be stat'ed.
FileStamp file_stamp(const std::filesystem::path& path);

struct ReconvertRequest {
  std::vector<std::string> names;  // current name of each requested column, in request order
  buffer::TableBuffer table;       // the tab's table; changed and sent back
  std::filesystem::path path;
  std::vector<PendingReconvert> requests;
  FileStamp loaded_stamp;   // what the tab read
  SourceEncoding encoding;  // how the tab decoded the file (a detected legacy one is reused)
};

// Re-reads every requested column (by index, its name checked against the
// file's header) and replaces it in the table by its numbers under the new
// format; cells that are not numbers become null and are counted. A request
// that cannot be carried out leaves its column as it was and is listed in
// `failed` with a reason the user can act on. The file is read once for all
// requests. Gives up (no result) when `cancel` is raised between batches.
std::optional<ConversionResult> reconvert_job(ReconvertRequest request,
                                              const std::atomic<bool>& cancel);

}  // namespace velmora::engine
