#include "core/files.hpp"

#include <cerrno>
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

}  // namespace

Result<void> atomic_write_file(const std::filesystem::path& path, std::string_view bytes,
                               std::string_view temp_suffix) {
  std::filesystem::path tmp = path;
  tmp += std::string(temp_suffix);
  // A temporary left by a crash (or planted as a link) is removed, never followed.
  if (::unlink(tmp.c_str()) != 0 && errno != ENOENT) return fail(io_error("cannot remove", tmp));
  int fd = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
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
