/*
 * Rebuilds columns of a table from their source file when a new number format has to be applied.
 * reconvert_job first compares the file's stamp with the one taken at load, then read_whole_file
 * gathers the batches from a source of its own, with the requested columns forced to text. The
 * stamp and the row count are checked before anything is replaced, because new columns are paired
 * with old rows by position alone. Each request then succeeds or fails by itself.
 */
#include "engine/reconvert.hpp"

#include <sys/stat.h>

#include <memory>
#include <utility>

#include "core/cancel.hpp"
#include "engine/conversion_jobs.hpp"
#include "engine/open_table_source.hpp"
#include "engine/tab_columns.hpp"

namespace velmora::engine {
namespace {

constexpr std::string_view kChanged = "the file changed on disk since it was loaded";

struct Reread {
  buffer::TableBuffer table;
  std::optional<std::string> error;  // the whole re-read failed
  bool cancelled = false;
};

Result<std::unique_ptr<TableSource>> open_source(const ReconvertRequest& req) {
  LoadOptions options;
  options.text_columns = req.names;
  // A detected encoding is passed on so the text is decoded as the tab decoded it; any other kind
  // takes the ordinary open.
  if (req.encoding.kind == SourceEncoding::Kind::Detected && !req.encoding.detected.empty()) {
    return open_table_source_in_encoding(req.path, options, req.encoding.detected);
  }
  return open_table_source(req.path, std::move(options));
}

// The whole file with the requested columns as text, recovering the way a
// load does: a legacy encoding found late, and rows wider than the header.
Reread read_whole_file(const ReconvertRequest& req, const std::atomic<bool>& cancel) {
  Reread out;
  Result<std::unique_ptr<TableSource>> opened = open_source(req);
  if (!opened || !*opened) {
    out.error =
        "the file could not be opened" + (opened ? std::string() : ": " + opened.error().message);
    return out;
  }
  std::unique_ptr<TableSource> source = std::move(*opened);
  // Names may repeat in a header: force the requested positions too, not
  // only the first column of each name.
  source->ensure_schema(true);
  for (const PendingReconvert& r : req.requests)
    source->force_text_column_at(static_cast<std::size_t>(r.column));

  const CancelFlag never;  // the loop below polls the job's own flag
  // Allows one change of encoding, so a source that keeps failing cannot restart the read by
  // reopening again and again.
  bool reopened = false;
  for (;;) {
    if (is_cancelled(cancel)) {
      out.cancelled = true;
      return out;
    }
    Result<std::optional<frame::Table>> batch = source->next_batch(true, never);
    if (!batch) {
      const Error& e = batch.error();
      if (!reopened) {
        Result<std::unique_ptr<TableSource>> again = source->reopen_with_detected_encoding(e);
        if (again && *again) {
          source = std::move(*again);
          reopened = true;
          // Drops the rows gathered before the encoding changed, so the table holds text of one
          // decoding only.
          out.table = buffer::TableBuffer{};
          continue;
        }
      }
      if (std::optional<RaggedRows> ragged = source->recover_ragged_rows(e)) {
        // Widens the rows already gathered, so that they have the added columns too before the
        // next batch is appended.
        add_extra_columns(out.table, *ragged);
        continue;
      }
      out.error = "the file could not be read: " + e.message;
      return out;
    }
    if (!*batch) return out;
    if (Result<void> r = buffer::append_batch(out.table, std::move(**batch)); !r) {
      out.error = "the file could not be read: " + r.error().message;
      return out;
    }
  }
}

}  // namespace

FileStamp file_stamp(const std::filesystem::path& path) {
  FileStamp stamp;
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) return stamp;
  stamp.size = static_cast<std::uint64_t>(st.st_size);
  if (st.st_mtim.tv_nsec >= 0 && st.st_mtim.tv_nsec < 1000000000) {
    stamp.mtime_seconds = static_cast<std::int64_t>(st.st_mtim.tv_sec);
    stamp.mtime_nanos = static_cast<std::uint32_t>(st.st_mtim.tv_nsec);
  }
  return stamp;
}

std::optional<ConversionResult> reconvert_job(ReconvertRequest req,
                                              const std::atomic<bool>& cancel) {
  ConversionResult result;
  const std::size_t n = std::min(req.names.size(), req.requests.size());
  auto fail_all = [&](const std::string& reason) {
    for (std::size_t k = 0; k < n; ++k)
      result.failed.push_back({k, reason});
  };

  // An unknown stamp cannot vouch for the file either.
  const bool unchanged = [&] {
    // Two absent sizes compare equal, so without this test a file that could be stat'ed neither at
    // load nor now would count as unchanged.
    if (!req.loaded_stamp.size) return false;
    return file_stamp(req.path) == req.loaded_stamp;
  }();
  if (!req.table.frame) {
    fail_all("the table holds no rows");
  } else if (!unchanged) {
    fail_all(std::string(kChanged));
  } else {
    Reread reread = read_whole_file(req, cancel);
    if (reread.cancelled) return std::nullopt;
    // Catches a write that happened during the read, which the first comparison came too early to
    // see.
    if (!reread.error && file_stamp(req.path) != req.loaded_stamp) {
      reread.error = "the file changed on disk while it was read again";
    }
    if (!reread.error && !reread.table.frame) reread.error = "the file holds no rows any more";
    // Cell k of a new column lands in row k of the table, so 1000 rows read against 998 held fails
    // all requests.
    if (!reread.error && reread.table.row_count() != req.table.row_count()) {
      reread.error = std::string(kChanged);
    }
    if (reread.error) {
      fail_all(*reread.error);
    } else {
      frame::Table& table = *req.table.frame;
      const frame::Table& file = *reread.table.frame;
      for (std::size_t k = 0; k < n; ++k) {
        const std::uint64_t c = req.requests[k].column;
        // A request for column 3 needs both tables to be wider than 3 and the file's name at 3 to
        // match; a failure here skips this request only.
        if (c >= table.width() || c >= file.width() || file.names()[c] != req.names[k]) {
          result.failed.push_back({k, "the column is no longer in the file"});
          continue;
        }
        const frame::Column& text = file.column(c);
        if (text.type() != frame::DataType::Utf8) {
          result.failed.push_back({k, "the column could not be read as text"});
          continue;
        }
        const numparse::NumberFormat format = req.requests[k].format;
        std::uint64_t nulled = 0;
        frame::Column numbers =
            parse_text_column(text, {}, format, number_target_type(text, format), &nulled);
        if (!table.replace_column(c, std::move(numbers))) {
          result.failed.push_back({k, "the column could not be replaced"});
          continue;
        }
        // The old range described the numbers just replaced.
        if (c < req.table.ranges.size()) req.table.ranges.own()[c].reset();
        if (nulled > 0) result.nulled.push_back({c, nulled});
      }
    }
  }
  // Reached after failures too, so the caller gets its table back on every return except a
  // cancelled one, where the table goes with the request.
  buffer::recompute_column_ranges(req.table);
  result.table = std::move(req.table);
  return result;
}

}  // namespace velmora::engine
