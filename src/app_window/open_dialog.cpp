/*
 * Asks for a file through a chain of sources and returns the first real answer. An environment
 * override comes first, then the portal, then a zenity child process whose output is read through
 * a pipe. The zenity path checks the cancel flag between short waits, and reaps its child before
 * it returns. The URI decoder works on its own and shares only the hex helper.
 */
#include "app_window/open_dialog.hpp"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <vector>

extern char** environ;

namespace velmora::app::window {

namespace {

int hex_value(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Ends a dialog that is no longer wanted and reaps it; one that does not
// end within a second of SIGTERM is killed.
void end_child(pid_t pid) {
  kill(pid, SIGTERM);
  int status = 0;
  // Twenty checks 50 ms apart make up the second of grace; a successful waitpid also reaps the
  // child.
  for (int i = 0; i < 20; ++i) {
    if (waitpid(pid, &status, WNOHANG) == pid) return;
    usleep(50'000);
  }
  kill(pid, SIGKILL);
  // SIGKILL cannot be caught, so a blocking wait is fine here; it is repeated only when a signal
  // interrupts it.
  while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
}

// zenity's answer on its standard output. No shell: the arguments are fixed.
// The outer none: no zenity. A raised cancel flag terminates it.
std::optional<std::optional<std::filesystem::path>> zenity_dialog(const std::atomic<bool>& cancel) {
  int fds[2];
  // Close-on-exec keeps both pipe ends out of the child, except for the copy dup2 puts on its
  // standard output, which does not inherit the flag.
  if (pipe2(fds, O_CLOEXEC) != 0) return std::nullopt;
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, fds[1], STDOUT_FILENO);
  std::vector<std::string> args = {
      "zenity", "--file-selection", "--file-filter=All Supported | *.csv *.CSV *.tsv *.TSV",
      "--file-filter=CSV | *.csv *.CSV", "--file-filter=TSV | *.tsv *.TSV"};
  // These pointers lead into the strings of `args`, which must stay unchanged until the spawn.
  std::vector<char*> argv;
  for (auto& a : args)
    argv.push_back(a.data());
  argv.push_back(nullptr);
  pid_t pid = 0;
  const int rc = posix_spawnp(&pid, "zenity", &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  // The parent must drop its write end, or the read below would never see the end of the output.
  close(fds[1]);
  if (rc != 0) {
    close(fds[0]);
    return std::nullopt;  // no zenity
  }
  std::string out;
  char buf[4096];
  bool cancelled = false;
  for (;;) {
    if (cancel.load()) {
      cancelled = true;
      end_child(pid);
      break;
    }
    pollfd p{fds[0], POLLIN, 0};
    // Waits at most 100 ms, so a raised cancel flag is noticed even while the dialog prints
    // nothing.
    const int ready = poll(&p, 1, 100);
    if (ready < 0 && errno != EINTR) break;
    if (ready <= 0) continue;
    const ssize_t n = read(fds[0], buf, sizeof buf);
    if (n == 0) break;
    if (n < 0) {
      if (errno == EINTR || errno == EAGAIN) continue;
      break;
    }
    out.append(buf, static_cast<std::size_t>(n));
  }
  close(fds[0]);
  if (cancelled) return std::optional<std::filesystem::path>{};
  int status = 0;
  while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  // A child ended by a signal gave no answer, so it is reported like a missing zenity, not as a
  // cancel.
  if (!WIFEXITED(status)) return std::nullopt;
  if (WEXITSTATUS(status) != 0) return std::optional<std::filesystem::path>{};  // cancelled
  while (!out.empty() && (out.back() == '\n' || out.back() == '\r'))
    out.pop_back();
  if (out.empty()) return std::optional<std::filesystem::path>{};
  return std::optional<std::filesystem::path>{std::filesystem::path(out)};
}

}  // namespace

std::optional<std::filesystem::path> path_from_file_uri(std::string_view uri) {
  constexpr std::string_view kScheme = "file://";
  if (uri.substr(0, kScheme.size()) != kScheme) return std::nullopt;
  std::string_view rest = uri.substr(kScheme.size());
  const auto slash = rest.find('/');
  if (slash == std::string_view::npos) return std::nullopt;
  rest = rest.substr(slash);  // an authority ("localhost") is dropped
  std::string out;
  for (std::size_t i = 0; i < rest.size(); ++i) {
    if (rest[i] != '%') {
      out += rest[i];
      continue;
    }
    // Both digits must exist: \"%4\" at the end is refused, while \"%41\" gives 4 * 16 + 1 = 65,
    // the letter A.
    if (i + 2 >= rest.size()) return std::nullopt;
    const int hi = hex_value(rest[i + 1]), lo = hex_value(rest[i + 2]);
    if (hi < 0 || lo < 0) return std::nullopt;
    out += static_cast<char>(hi * 16 + lo);
    i += 2;
  }
  return std::filesystem::path(out);
}

std::optional<std::filesystem::path> open_file_dialog_native(const PortalBounds& bounds,
                                                             const std::atomic<bool>& cancel) {
  if (const char* answer = std::getenv("VELMORA_OPEN_DIALOG_RESULT")) {
    if (!*answer) return std::nullopt;
    return std::filesystem::path(answer);
  }
  PortalAnswer portal = portal_open_file(bounds, cancel);
  // A cancel in the portal is an answer too, so zenity does not open a second dialog after it.
  if (portal.outcome == PortalOutcome::Answered) return portal.chosen;
  // The flag may have been raised during the portal's wait; checking it here avoids starting
  // zenity just to end it.
  if (cancel.load()) return std::nullopt;
  if (auto z = zenity_dialog(cancel)) return *z;
  return std::nullopt;  // no dialog could be shown: as cancelled
}

}  // namespace velmora::app::window
