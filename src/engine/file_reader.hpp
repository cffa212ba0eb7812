#pragma once
// A regular file opened for reading behind a small read buffer.
//
// Only regular files are accepted: a named pipe, a directory or a device
// would block the reading thread or never end, so they are refused at open.
// Owned by one thread at a time; while reading ahead is on, a background
// thread owned by the file reads the next bytes, always in file order.

#include <cstddef>
#include <filesystem>
#include <memory>
#include <string>

#include "core/result.hpp"

namespace velmora::engine {

inline constexpr std::size_t kReadBufferBytes = 8192;
inline constexpr std::size_t kReadStepBytes = 65536;          // the most one read asks for
inline constexpr std::size_t kReadAheadPieceBytes = 1 << 20;  // one background read
inline constexpr std::size_t kReadAheadPieces = 8;            // kept ready: one 8 MiB batch
inline constexpr std::size_t kSpreadReadBytes = 1 << 20;      // from here read_spread splits

class ReadAhead;

class BufferedFile {
 public:
  // Io error carrying the system's text, or naming the kind of file refused.
  static Result<BufferedFile> open(const std::filesystem::path& path);

  BufferedFile(BufferedFile&& o) noexcept;
  BufferedFile& operator=(BufferedFile&& o) noexcept;
  BufferedFile(const BufferedFile&) = delete;
  BufferedFile& operator=(const BufferedFile&) = delete;
  ~BufferedFile();

  // Reads at most `n` bytes; 0 at the end of the file. A request of at least
  // the buffer's size with an empty buffer goes straight to the file.
  Result<std::size_t> read(char* dst, std::size_t n);

  // As `read`, but fills all `n` bytes unless the file ends or fails first,
  // and a request of at least kSpreadReadBytes goes to the file in parts of
  // that size read at once on TBB's threads: the copy out of the page cache
  // is then no longer a stage one thread runs while the others wait, and the
  // bytes land in `dst` directly instead of being copied from a read-ahead
  // piece. Stops the read-ahead first; what it queued comes first, in order.
  Result<std::size_t> read_spread(char* dst, std::size_t n);

  // Appends every byte up to and including the first LF, or up to the end of
  // the file, but at most `max` bytes.
  Result<void> read_line(std::string& out, std::size_t max);

  // Lets a background thread read up to kReadAheadPieces pieces ahead of the
  // reads; does nothing while it runs, once it met the end of the file, or
  // while what is left of the file fits one read of kReadStepBytes. The
  // bytes and any read error come out of `read` in the same order as without.
  void start_read_ahead();
  // Stops and joins the background thread, waiting for at most one read in
  // flight. Pieces already read stay queued; once they are used up, reads go
  // to the file directly again.
  void stop_read_ahead();
  // Whether a background thread was ever started for this file.
  bool read_ahead_started() const { return ahead_ != nullptr; }

 private:
  BufferedFile(int fd, std::filesystem::path path);
  Result<std::size_t> raw_read(char* dst, std::size_t n);
  Result<std::size_t> next_bytes(char* dst, std::size_t n);
  bool rest_fits_one_read() const;

  int fd_ = -1;
  std::filesystem::path path_;
  std::unique_ptr<char[]> buf_;
  std::size_t pos_ = 0;
  std::size_t len_ = 0;
  std::unique_ptr<ReadAhead> ahead_;  // created by the first start_read_ahead
};

}  // namespace velmora::engine
