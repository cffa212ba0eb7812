#pragma once
// Opening a table file: the extension rule, byte-order marks, the first-line
// delimiter directive ("sep=;"), the UTF-8 decision on the file's head and the
// encoding probe thread.

#include <filesystem>
#include <memory>
#include <string>

#include "core/channel.hpp"
#include "core/result.hpp"
#include "engine/reading_state.hpp"
#include "engine/table_source.hpp"

namespace velmora::engine {

// A ready table source for `path`. On success the first line and, without a
// byte-order mark, the 64 KiB sample have been read; nothing is parsed yet.
// Runs on the caller's thread; the returned source belongs to it.
Result<std::unique_ptr<TableSource>> open_table_source(const std::filesystem::path& path,
                                                       LoadOptions options);

// The extension rule: a file name whose extension is csv or tsv in any ASCII
// letter case. Compute errors "unsupported file: no extension to determine
// the format" and "unsupported file format: .{ext}".
Result<void> check_table_extension(const std::filesystem::path& path);

struct SepDirective {
  bool has_declared_delimiter = false;
  char delimiter = ',';
  std::string data;  // what stays to be read as table text
};

// A first line whose content (without CR LF or LF) is exactly "sep=" (letters
// in any case) and one more byte declares that byte and is consumed whole;
// any other line is data, its ending included.
SepDirective take_sep_directive(std::string first_line);

// Body of the probe thread: judges up to 1 MiB of the file and sends at most
// one answer, nothing once `cancel` is seen. Opens its own handle.
void encoding_probe_worker(Sender<ProbeAnswer> sender, std::filesystem::path path,
                           CancelFlag cancel);

// A source that reads `path` from its start decoded from `encoding` (no
// byte-order mark test, no sample, no probe).
Result<std::unique_ptr<TableSource>> open_table_source_in_encoding(
    const std::filesystem::path& path, const LoadOptions& options, const std::string& encoding);

}  // namespace velmora::engine
