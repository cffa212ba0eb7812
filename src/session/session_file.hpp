#pragma once
// The session slots: 64 numbered slots in <data dir>/session, each guarded by
// an exclusive flock on its lock file "N.lock", holding "N.ron" (the only file
// read) written through "N.ron.tmp". One slot per running instance; between
// instances the lock is the only coordination. Main thread only; every
// failure is silent (nothing restored, or the previous file kept).

#include <cstdint>
#include <filesystem>
#include <optional>

#include "core/result.hpp"
#include "session/session.hpp"

namespace velmora::session {

inline constexpr std::uint32_t kSessionSlots = 64;

// The claimed slot: owns the locked descriptor (opened close-on-exec, so a
// program that replaces itself leaves the lock behind). Move-only; the lock
// is released when the slot is destroyed or the process ends.
class SessionSlot {
 public:
  SessionSlot() = default;
  SessionSlot(int fd, std::uint32_t number) : fd_(fd), number_(number) {}
  SessionSlot(SessionSlot&& o) noexcept;
  SessionSlot& operator=(SessionSlot&& o) noexcept;
  SessionSlot(const SessionSlot&) = delete;
  SessionSlot& operator=(const SessionSlot&) = delete;
  ~SessionSlot();

  bool held() const { return fd_ >= 0; }
  // 1 to 64 while held, 0 otherwise.
  std::uint32_t number() const { return held() ? number_ : 0; }

 private:
  int fd_ = -1;
  std::uint32_t number_ = 0;
};

// "<data_dir>/session/<number>.ron", or none without a data directory.
std::optional<std::filesystem::path> session_file_path(std::uint32_t number);

// The lowest slot whose lock file opens and locks, creating the directory and
// the lock file as needed; an unheld slot when there is no data directory, it
// cannot be created or all 64 are taken.
SessionSlot claim_session_slot();
// The same under an explicit data directory (tests, and the shell's own
// lookup when it has one).
SessionSlot claim_session_slot_in(const std::filesystem::path& data_dir);

// The slot's session when the file exists, is valid UTF-8, reads completely
// and holds the current version; none otherwise.
std::optional<Session> read_session_file(std::uint32_t number);
std::optional<Session> read_session_file_at(const std::filesystem::path& file);

// Replaces the slot's file with the session's text: the temporary is written
// whole and flushed, then renamed over the file, so a crash leaves the old or
// the new text. Returns whether the file was replaced (callers may ignore it).
bool write_session_file(std::uint32_t number, const Session& s);
bool write_session_file_at(const std::filesystem::path& file, const Session& s);
// The same, with why the file could not be replaced.
Result<void> write_session_file_checked(const std::filesystem::path& file, const Session& s);

}  // namespace velmora::session
