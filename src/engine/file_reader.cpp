#include "engine/file_reader.hpp"

#include <algorithm>
#include <cerrno>
#include <condition_variable>
#include <cstdint>
#include <cstring>
#include <deque>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fmt/format.h>
#include <tbb/parallel_for.h>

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

Error read_error(const std::filesystem::path& path, int e) {
  return Error(ErrorKind::Io, fmt::format("cannot read {}: {}", path.string(), std::strerror(e)));
}

// One read of the background thread: bytes, the end of the file (len 0), or
// the error that read met.
struct Piece {
  std::unique_ptr<char[]> data;
  std::size_t len = 0;
  std::optional<Error> error;
};

}  // namespace

// The background reader. Invariant: while no thread runs, the file offset is
// just past the last queued byte, so the queue followed by the file is the
// stream in order. `take` runs on the owner's thread only.
class ReadAhead {
 public:
  ReadAhead(int fd, std::filesystem::path path) : fd_(fd), path_(std::move(path)) {}
  ~ReadAhead() { stop(); }
  ReadAhead(const ReadAhead&) = delete;
  ReadAhead& operator=(const ReadAhead&) = delete;

  void start() {
    std::unique_lock lk(mu_);
    if (running_ || saw_end_) return;
    lk.unlock();
    if (thread_.joinable()) thread_.join();
    lk.lock();
    stop_ = false;
    running_ = true;
    lk.unlock();
    try {
      thread_ = std::thread([this] { run(); });
    } catch (...) {
      // No thread: reads simply stay direct.
      lk.lock();
      running_ = false;
    }
  }

  void stop() {
    {
      std::lock_guard lk(mu_);
      stop_ = true;
    }
    cv_.notify_all();
    if (thread_.joinable()) thread_.join();
  }

  // nullopt when no thread runs and everything read was handed over: the
  // caller then reads the file itself.
  std::optional<Result<std::size_t>> take(char* dst, std::size_t n) {
    if (!has_current_) {
      std::unique_lock lk(mu_);
      cv_.wait(lk, [&] { return !queue_.empty() || !running_; });
      if (queue_.empty()) return std::nullopt;
      current_ = std::move(queue_.front());
      queue_.pop_front();
      pos_ = 0;
      has_current_ = true;
      lk.unlock();
      cv_.notify_all();
    }
    if (current_.error) {
      Error e = std::move(*current_.error);
      release_current();
      return Result<std::size_t>(tl::unexpected(std::move(e)));
    }
    if (current_.len == 0) {
      release_current();
      return Result<std::size_t>(std::size_t{0});
    }
    const std::size_t take = std::min(n, current_.len - pos_);
    std::memcpy(dst, current_.data.get() + pos_, take);
    pos_ += take;
    if (pos_ == current_.len) release_current();
    return Result<std::size_t>(take);
  }

 private:
  void release_current() {
    has_current_ = false;
    if (current_.data) {
      std::lock_guard lk(mu_);
      free_.push_back(std::move(current_.data));
    }
    current_ = Piece{};
  }

  void run() {
    try {
      while (true) {
        std::unique_ptr<char[]> buf;
        {
          std::unique_lock lk(mu_);
          cv_.wait(lk, [&] { return stop_ || queue_.size() < kReadAheadPieces; });
          if (stop_) break;
          if (!free_.empty()) {
            buf = std::move(free_.back());
            free_.pop_back();
          }
        }
        if (!buf) buf.reset(new char[kReadAheadPieceBytes]);
        Piece piece;
        ssize_t got;
        do {
          got = ::read(fd_, buf.get(), kReadAheadPieceBytes);
        } while (got < 0 && errno == EINTR);
        if (got < 0) {
          piece.error = read_error(path_, errno);
        } else {
          piece.len = static_cast<std::size_t>(got);
          if (got > 0) piece.data = std::move(buf);
        }
        // Whatever was read is queued even when stopping: the file offset
        // has moved past it.
        const bool last = got <= 0;
        {
          std::lock_guard lk(mu_);
          queue_.push_back(std::move(piece));
          if (got == 0) saw_end_ = true;
        }
        cv_.notify_all();
        if (last) break;
      }
    } catch (...) {
      // Out of memory before a read: nothing was lost, reads go direct.
    }
    {
      std::lock_guard lk(mu_);
      running_ = false;
    }
    cv_.notify_all();
  }

  const int fd_;
  const std::filesystem::path path_;
  std::thread thread_;  // started and joined on the owner's thread

  std::mutex mu_;
  std::condition_variable cv_;
  std::deque<Piece> queue_;                    // guarded by mu_
  std::vector<std::unique_ptr<char[]>> free_;  // guarded by mu_
  bool running_ = false;                       // guarded by mu_
  bool stop_ = false;                          // guarded by mu_
  bool saw_end_ = false;                       // guarded by mu_

  // Owner's thread only: the piece being handed out.
  Piece current_;
  std::size_t pos_ = 0;
  bool has_current_ = false;
};

BufferedFile::BufferedFile(int fd, std::filesystem::path path)
    : fd_(fd), path_(std::move(path)), buf_(new char[kReadBufferBytes]) {}

BufferedFile::BufferedFile(BufferedFile&& o) noexcept
    : fd_(std::exchange(o.fd_, -1)),
      path_(std::move(o.path_)),
      buf_(std::move(o.buf_)),
      pos_(std::exchange(o.pos_, 0)),
      len_(std::exchange(o.len_, 0)),
      ahead_(std::move(o.ahead_)) {}

BufferedFile& BufferedFile::operator=(BufferedFile&& o) noexcept {
  if (this != &o) {
    ahead_.reset();  // joins the thread before its file closes
    if (fd_ >= 0) ::close(fd_);
    fd_ = std::exchange(o.fd_, -1);
    path_ = std::move(o.path_);
    buf_ = std::move(o.buf_);
    pos_ = std::exchange(o.pos_, 0);
    len_ = std::exchange(o.len_, 0);
    ahead_ = std::move(o.ahead_);
  }
  return *this;
}

BufferedFile::~BufferedFile() {
  ahead_.reset();  // joins the thread before its file closes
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
    return tl::unexpected(read_error(path_, errno));
  }
}

Result<std::size_t> BufferedFile::next_bytes(char* dst, std::size_t n) {
  if (ahead_) {
    if (auto got = ahead_->take(dst, n)) return std::move(*got);
  }
  return raw_read(dst, n);
}

void BufferedFile::start_read_ahead() {
  if (fd_ < 0) return;
  if (!ahead_ && rest_fits_one_read()) return;
  if (!ahead_) ahead_ = std::make_unique<ReadAhead>(fd_, path_);
  ahead_->start();
}

void BufferedFile::stop_read_ahead() {
  if (ahead_) ahead_->stop();
}

// A rest that one direct read takes is read sooner than a thread starts and
// its first piece is allocated. Asked again at every start: a file that grows
// gets its thread once the rest is big enough.
bool BufferedFile::rest_fits_one_read() const {
  struct stat st {};
  if (::fstat(fd_, &st) != 0) return false;
  const off_t at = ::lseek(fd_, 0, SEEK_CUR);
  if (at < 0) return false;
  return st.st_size <= at || static_cast<std::uint64_t>(st.st_size - at) <= kReadStepBytes;
}

Result<std::size_t> BufferedFile::read(char* dst, std::size_t n) {
  if (n == 0) return std::size_t{0};
  if (pos_ == len_) {
    pos_ = len_ = 0;
    if (n >= kReadBufferBytes) return next_bytes(dst, n);
    auto got = next_bytes(buf_.get(), kReadBufferBytes);
    if (!got) return got;
    len_ = *got;
    if (len_ == 0) return std::size_t{0};
  }
  std::size_t take = std::min(n, len_ - pos_);
  std::memcpy(dst, buf_.get() + pos_, take);
  pos_ += take;
  return take;
}

Result<std::size_t> BufferedFile::read_spread(char* dst, std::size_t n) {
  std::size_t done = 0;
  const std::size_t buffered = std::min(n, len_ - pos_);
  std::memcpy(dst, buf_.get() + pos_, buffered);
  pos_ += buffered;
  done += buffered;
  if (ahead_) {
    ahead_->stop();
    while (done < n) {
      std::optional<Result<std::size_t>> got = ahead_->take(dst + done, n - done);
      if (!got) break;  // the queue is used up: the file offset is just past it
      if (!*got) return tl::unexpected(std::move(got->error()));
      if (**got == 0) return done;  // the read-ahead met the end
      done += **got;
    }
  }
  const std::size_t rest = n - done;
  const off_t at = rest >= kSpreadReadBytes && fd_ >= 0 ? ::lseek(fd_, 0, SEEK_CUR) : -1;
  if (at < 0) {
    while (done < n) {
      auto got = raw_read(dst + done, n - done);
      if (!got) {
        if (done) return done;  // the next read meets the error again
        return got;
      }
      if (*got == 0) break;
      done += *got;
    }
    return done;
  }
  struct Part {
    std::size_t len = 0;
    int error = 0;
  };
  const std::size_t count = (rest + kSpreadReadBytes - 1) / kSpreadReadBytes;
  std::vector<Part> parts(count);
  char* const out = dst + done;
  tbb::parallel_for(std::size_t{0}, count, [&](std::size_t i) {
    const std::size_t lo = i * kSpreadReadBytes;
    const std::size_t want = std::min(kSpreadReadBytes, rest - lo);
    Part& p = parts[i];
    while (p.len < want) {
      const ssize_t got =
          ::pread(fd_, out + lo + p.len, want - p.len, at + static_cast<off_t>(lo + p.len));
      if (got < 0 && errno == EINTR) continue;
      if (got < 0) p.error = errno;
      if (got <= 0) break;
      p.len += static_cast<std::size_t>(got);
    }
  });
  // Only the parts before the first short one follow on from each other; the
  // file offset moves past them, so a later read starts where they end.
  std::size_t read = 0;
  for (std::size_t i = 0; i < count; ++i) {
    read += parts[i].len;
    const std::size_t want = std::min(kSpreadReadBytes, rest - i * kSpreadReadBytes);
    if (parts[i].len == want) continue;
    if (parts[i].error && done + read == 0)
      return tl::unexpected(read_error(path_, parts[i].error));
    break;
  }
  ::lseek(fd_, at + static_cast<off_t>(read), SEEK_SET);
  return done + read;
}

Result<void> BufferedFile::read_line(std::string& out, std::size_t max) {
  std::size_t taken = 0;
  while (taken < max) {
    if (pos_ == len_) {
      pos_ = len_ = 0;
      auto got = next_bytes(buf_.get(), kReadBufferBytes);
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
