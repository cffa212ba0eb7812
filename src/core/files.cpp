#include "core/files.hpp"

#include <atomic>
#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include <fcntl.h>
#include <pwd.h>
#include <unistd.h>

namespace velmora {

namespace {

Error io_error(const std::string& what, const std::filesystem::path& p) {
  return Error(ErrorKind::Io, what + " " + p.string() + ": " + std::strerror(errno));
}

// Creates the temporary exclusively, never through a link. A fixed name is
// replaced when a crash left it behind; a name of this writer's own is
// taken afresh when one with its number exists (a process before a reboot
// with the same id).
int create_temporary(const std::filesystem::path& path, std::string_view fixed_suffix,
                     std::filesystem::path& tmp) {
  constexpr int kFlags = O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC;
  if (!fixed_suffix.empty()) {
    tmp = path;
    tmp += std::string(fixed_suffix);
    if (::unlink(tmp.c_str()) != 0 && errno != ENOENT) return -1;
    return ::open(tmp.c_str(), kFlags, 0600);
  }
  // One counter for the whole process: two threads, like two processes,
  // never share a temporary.
  static std::atomic<std::uint64_t> next{0};
  for (int attempt = 0;; ++attempt) {
    tmp = path;
    tmp += "." + std::to_string(::getpid()) + "-" +
           std::to_string(next.fetch_add(1, std::memory_order_relaxed)) + ".tmp";
    const int fd = ::open(tmp.c_str(), kFlags, 0600);
    if (fd >= 0 || errno != EEXIST || attempt >= 64) return fd;
  }
}

}  // namespace

Result<void> atomic_write_file(const std::filesystem::path& path, std::string_view bytes,
                               std::string_view fixed_suffix) {
  std::filesystem::path tmp;
  const int fd = create_temporary(path, fixed_suffix, tmp);
  if (fd < 0) return fail(io_error("cannot create", tmp));
  const char* p = bytes.data();
  std::size_t left = bytes.size();
  while (left > 0) {
    ssize_t w = ::write(fd, p, left);
    if (w < 0) {
      if (errno == EINTR) continue;
      Error e = io_error("cannot write", tmp);
      ::close(fd);
      ::unlink(tmp.c_str());
      return fail(std::move(e));
    }
    p += w;
    left -= static_cast<std::size_t>(w);
  }
  if (::fsync(fd) != 0) {
    Error e = io_error("cannot flush", tmp);
    ::close(fd);
    ::unlink(tmp.c_str());
    return fail(std::move(e));
  }
  ::close(fd);
  if (::rename(tmp.c_str(), path.c_str()) != 0) {
    Error e = io_error("cannot replace", path);
    ::unlink(tmp.c_str());
    return fail(std::move(e));
  }
  std::filesystem::path dir = path.parent_path();
  if (dir.empty()) dir = ".";
  int dfd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dfd >= 0) {
    ::fsync(dfd);  // best effort: the rename itself already happened
    ::close(dfd);
  }
  return {};
}

std::optional<std::filesystem::path> data_dir(std::string_view app_name) {
  std::string name;
  for (char c : app_name) {
    if (c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v') continue;
    name += (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
  }
  const char* xdg = std::getenv("XDG_DATA_HOME");
  if (xdg && xdg[0] == '/') return std::filesystem::path(xdg) / name;
  std::string home;
  if (const char* h = std::getenv("HOME"); h && h[0]) {
    home = h;
  } else if (const passwd* pw = ::getpwuid(::getuid()); pw && pw->pw_dir && pw->pw_dir[0]) {
    home = pw->pw_dir;
  } else {
    return std::nullopt;
  }
  return std::filesystem::path(home) / ".local" / "share" / name;
}

}  // namespace velmora
