/*
 * Hands a URL to the desktop's opener once its bytes and scheme pass the check. open_url() reports
 * a refused URL or a failed spawn; the opener's own exit status is collected on a detached thread
 * and dropped, so success means only that the program started.
 */
#include "runner/platform.hpp"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>

#include <fmt/format.h>
#include <spawn.h>
#include <sys/wait.h>

extern char** environ;

namespace velmora::runner {

bool is_openable_url(std::string_view url) {
  if (url.empty() || url.size() > 8192) return false;
  for (unsigned char c : url) {
    if (c <= 0x20 || c == 0x7F) return false;  // no spaces, controls or line breaks
  }
  auto scheme_is = [&](std::string_view s) {
    if (url.size() <= s.size()) return false;
    for (std::size_t i = 0; i < s.size(); ++i) {
      char c = url[i];
      if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
      if (c != s[i]) return false;
    }
    return true;
  };
  return scheme_is("https://") || scheme_is("http://") || scheme_is("mailto:");
}

Result<void> open_url(std::string_view url) {
  if (!is_openable_url(url)) {
    return fail(ErrorKind::InvalidArgument, fmt::format("refusing to open \"{}\"", url));
  }
  const char* opener = std::getenv("VELMORA_URL_OPENER");
  std::string program = opener && *opener ? opener : "xdg-open";
  std::string arg(url);
  char* argv[] = {program.data(), arg.data(), nullptr};
  pid_t pid = 0;
  // posix_spawnp returns its error number, so rc is read, not errno.
  int rc = ::posix_spawnp(&pid, program.c_str(), nullptr, nullptr, argv, environ);
  if (rc != 0) {
    return fail(ErrorKind::Io, fmt::format("cannot start {}: {}", program, std::strerror(rc)));
  }
  std::thread([pid] {
    int status = 0;
    // A signal can interrupt the wait; without the retry the child would stay a zombie.
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
  }).detach();
  return {};
}

}  // namespace velmora::runner
