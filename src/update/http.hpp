#pragma once
// HTTPS GETs for the updater. Only https is allowed, for the request and for
// every redirect; peers are always verified; an HTTP error status is a
// failure; stalled transfers time out. Runs on the calling thread (the
// update-check thread).

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

#include "update/error.hpp"

namespace velmora::update {

struct HttpOptions {
  std::string ca_file;  // empty: the system's trust store
};

// The whole body, at most `limit` bytes; anything else is Transfer.
UpdateResult<std::string> fetch_bytes(std::string_view url, const HttpOptions& options,
                                      std::uint64_t limit);

struct Download {
  std::string sha256_hex;  // of the bytes written, lowercase
  std::uint64_t bytes = 0;
};

// Streams the body into `path`, created (a stale file of that name is
// replaced, links never followed) only once the server has answered without
// an error and announced no more than `limit` bytes. Request, read and write
// failures and a body above `limit` are Transfer; a file that cannot be
// created is Other "create tmp: ...". The bytes are hashed as they are
// written. On any failure `path` is removed.
UpdateResult<Download> download_to_file(std::string_view url, const std::filesystem::path& path,
                                        const HttpOptions& options, std::uint64_t limit);

}  // namespace velmora::update
