#pragma once
// Writes session files on one background thread, so the periodic save never
// costs the frame a write and an fsync.
//
// The caller takes the snapshot (a Session value) on its own thread and hands
// it over with submit; the writer's thread serialises and writes in hand-over
// order, one file at a time, so no two writes of a file ever overlap. A
// snapshot of a file whose earlier one has not started yet replaces it: the
// newer state is what the file should end up holding. flush waits for
// everything handed over, for the exit save and a restart.
//
// Thread affinity: submit and flush from any thread; the write runs on the
// writer's own thread, started at the first submit.

#include <condition_variable>
#include <deque>
#include <filesystem>
#include <functional>
#include <mutex>
#include <thread>

#include "session/session.hpp"

namespace velmora::session {

class SessionWriter {
 public:
  // The write itself: true when the file was replaced.
  using Write = std::function<bool(const std::filesystem::path&, const Session&)>;

  SessionWriter();  // writes with write_session_file_at
  explicit SessionWriter(Write write);
  SessionWriter(const SessionWriter&) = delete;
  SessionWriter& operator=(const SessionWriter&) = delete;
  // Finishes every write handed over, then ends the thread.
  ~SessionWriter();

  void submit(std::filesystem::path file, Session session);

  // Blocks until every snapshot handed over so far is written (or replaced
  // by a newer one that is). The result of the last write; true when
  // nothing was ever handed over.
  bool flush();

 private:
  struct Job {
    std::filesystem::path file;
    Session session;
  };
  void run();

  Write write_;
  std::mutex mutex_;
  std::condition_variable cv_;
  std::deque<Job> queue_;
  bool writing_ = false;  // a job taken from the queue is being written
  bool last_ok_ = true;
  bool stopping_ = false;
  std::thread thread_;
};

}  // namespace velmora::session
