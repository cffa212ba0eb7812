/*
 * Claims a numbered slot through file locks and loads or replaces the session text kept under that
 * number. A claim tries the lock files upward from 1 and hands the locked descriptor to a
 * SessionSlot, which gives the slot up by closing it. Reading passes the bytes through a UTF-8
 * check, the parser and a version check. Writing creates the directory, builds the text and
 * replaces the file in one step. Neither reading nor writing looks at the lock, so the caller must
 * hold the slot whose number it uses.
 */
#include "session/session_file.hpp"

#include <cerrno>
#include <string>
#include <system_error>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include "core/files.hpp"
#include "core/unicode.hpp"
#include "session/session_text.hpp"

namespace velmora::session {

SessionSlot::SessionSlot(SessionSlot&& o) noexcept : fd_(o.fd_), number_(o.number_) {
  // Without this both objects would close the same descriptor. The number can stay, since number()
  // gives 0 once the descriptor is negative.
  o.fd_ = -1;
}

SessionSlot& SessionSlot::operator=(SessionSlot&& o) noexcept {
  // Moving a slot onto itself would otherwise close its descriptor and lose the lock.
  if (this != &o) {
    if (fd_ >= 0) ::close(fd_);
    fd_ = o.fd_;
    number_ = o.number_;
    o.fd_ = -1;
  }
  return *this;
}

SessionSlot::~SessionSlot() {
  if (fd_ >= 0) ::close(fd_);
}

std::optional<std::filesystem::path> session_file_path(std::uint32_t number) {
  auto dir = data_dir();
  if (!dir) return std::nullopt;
  return *dir / "session" / (std::to_string(number) + ".ron");
}

SessionSlot claim_session_slot_in(const std::filesystem::path& data) {
  std::filesystem::path dir = data / "session";
  std::error_code ec;
  std::filesystem::create_directories(dir, ec);
  if (ec || !std::filesystem::is_directory(dir, ec)) return {};
  for (std::uint32_t n = 1; n <= kSessionSlots; ++n) {
    std::filesystem::path lock = dir / (std::to_string(n) + ".lock");
    // Never truncated and never written: only the lock on it matters.
    int fd = ::open(lock.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0666);
    if (fd < 0) continue;
    // LOCK_NB makes a taken slot fail at once instead of waiting: with 1 and 2 locked elsewhere,
    // the claim ends at 3. The descriptor stays open on success because closing it would drop the
    // lock.
    if (::flock(fd, LOCK_EX | LOCK_NB) == 0) return SessionSlot(fd, n);
    ::close(fd);
  }
  return {};
}

SessionSlot claim_session_slot() {
  auto dir = data_dir();
  if (!dir) return {};
  return claim_session_slot_in(*dir);
}

namespace {

// The whole file, read through a close-on-exec descriptor like every file
// the program opens; none when it cannot be opened or read.
std::optional<std::string> read_whole(const std::filesystem::path& file) {
  int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return std::nullopt;
  std::string text;
  char buf[65536];
  for (;;) {
    ssize_t n = ::read(fd, buf, sizeof buf);
    // A signal arrived before any data was read, so the call is simply repeated.
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      ::close(fd);
      return std::nullopt;
    }
    // Zero means the end of the file, so an empty file gives an empty text, not none.
    if (n == 0) break;
    text.append(buf, static_cast<std::size_t>(n));
  }
  ::close(fd);
  return text;
}

}  // namespace

std::optional<Session> read_session_file_at(const std::filesystem::path& file) {
  auto text = read_whole(file);
  if (!text || !is_valid_utf8(*text)) return std::nullopt;
  auto s = read_session_text(*text);
  if (!s || s->version != kSessionVersion) return std::nullopt;
  return std::move(*s);
}

std::optional<Session> read_session_file(std::uint32_t number) {
  auto file = session_file_path(number);
  if (!file) return std::nullopt;
  return read_session_file_at(*file);
}

Result<void> write_session_file_checked(const std::filesystem::path& file, const Session& s) {
  std::error_code ec;
  std::filesystem::create_directories(file.parent_path(), ec);
  if (ec) {
    return fail(ErrorKind::Io,
                "cannot create " + file.parent_path().string() + ": " + ec.message());
  }
  std::string text = write_session_text(s);
  // "N.ron" + ".tmp": only the slot's holder writes it, so the fixed name
  // of the slot serves; one a crash left behind is replaced, never followed.
  return atomic_write_file(file, text, ".tmp");
}

bool write_session_file_at(const std::filesystem::path& file, const Session& s) {
  return write_session_file_checked(file, s).has_value();
}

bool write_session_file(std::uint32_t number, const Session& s) {
  auto file = session_file_path(number);
  if (!file) return false;
  return write_session_file_at(*file, s);
}

}  // namespace velmora::session
