#include "engine/file_reader.hpp"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <string>
#include <utility>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fmt/format.h>

namespace velmora::engine {

namespace {

std::string_view file_kind(mode_t mode) {
  if (S_ISDIR(mode)) return "a directory";
  if (S_ISFIFO(mode)) return "a named pipe";
  if (S_ISCHR(mode)) return "a character device";
  if (S_ISBLK(mode)) return "a block device";
  if (S_ISSOCK(mode)) return "a socket";
  return "not a regular file";
}

}  // namespace

BufferedFile::BufferedFile(int fd, std::filesystem::path path)
    : fd_(fd), path_(std::move(path)), buf_(new char[kReadBufferBytes]) {}

BufferedFile::BufferedFile(BufferedFile&& o) noexcept
    : fd_(std::exchange(o.fd_, -1)),
      path_(std::move(o.path_)),
      buf_(std::move(o.buf_)),
      pos_(std::exchange(o.pos_, 0)),
      len_(std::exchange(o.len_, 0)) {}

BufferedFile& BufferedFile::operator=(BufferedFile&& o) noexcept {
  if (this != &o) {
    if (fd_ >= 0) ::close(fd_);
    fd_ = std::exchange(o.fd_, -1);
    path_ = std::move(o.path_);
    buf_ = std::move(o.buf_);
    pos_ = std::exchange(o.pos_, 0);
    len_ = std::exchange(o.len_, 0);
  }
  return *this;
}

BufferedFile::~BufferedFile() {
  if (fd_ >= 0) ::close(fd_);
}

Result<BufferedFile> BufferedFile::open(const std::filesystem::path& path) {
  // O_NONBLOCK: opening a named pipe must not wait for a writer. It has no
  // effect on reads of a regular file, the only kind kept.
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
  if (fd < 0) {
    int e = errno;
    return fail(ErrorKind::Io, fmt::format("cannot open {}: {}", path.string(), std::strerror(e)));
  }
  struct stat st {};
  if (::fstat(fd, &st) != 0) {
    int e = errno;
    ::close(fd);
    return fail(ErrorKind::Io, fmt::format("cannot open {}: {}", path.string(), std::strerror(e)));
  }
  if (!S_ISREG(st.st_mode)) {
    ::close(fd);
    return fail(ErrorKind::Io, fmt::format("cannot open {}: {}, not a regular file", path.string(),
                                           file_kind(st.st_mode)));
  }
  int flags = ::fcntl(fd, F_GETFL);
  if (flags >= 0) ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
  ::posix_fadvise(fd, 0, 0, POSIX_FADV_SEQUENTIAL);
  return BufferedFile(fd, path);
}

Result<std::size_t> BufferedFile::raw_read(char* dst, std::size_t n) {
  while (true) {
    ssize_t got = ::read(fd_, dst, n);
    if (got >= 0) return static_cast<std::size_t>(got);
    if (errno == EINTR) continue;
    int e = errno;
    return fail(ErrorKind::Io, fmt::format("cannot read {}: {}", path_.string(), std::strerror(e)));
  }
}

Result<std::size_t> BufferedFile::read(char* dst, std::size_t n) {
  if (n == 0) return std::size_t{0};
  if (pos_ == len_) {
    pos_ = len_ = 0;
    if (n >= kReadBufferBytes) return raw_read(dst, n);
    auto got = raw_read(buf_.get(), kReadBufferBytes);
    if (!got) return got;
    len_ = *got;
    if (len_ == 0) return std::size_t{0};
  }
  std::size_t take = std::min(n, len_ - pos_);
  std::memcpy(dst, buf_.get() + pos_, take);
  pos_ += take;
  return take;
}

Result<void> BufferedFile::read_line(std::string& out, std::size_t max) {
  std::size_t taken = 0;
  while (taken < max) {
    if (pos_ == len_) {
      pos_ = len_ = 0;
      auto got = raw_read(buf_.get(), kReadBufferBytes);
      if (!got) return tl::unexpected(got.error());
      len_ = *got;
      if (len_ == 0) return {};
    }
    std::size_t avail = std::min(len_ - pos_, max - taken);
    const char* start = buf_.get() + pos_;
    const void* lf = std::memchr(start, '\n', avail);
    std::size_t take =
        lf ? static_cast<std::size_t>(static_cast<const char*>(lf) - start) + 1 : avail;
    out.append(start, take);
    pos_ += take;
    taken += take;
    if (lf) return {};
  }
  return {};
}

}  // namespace velmora::engine
