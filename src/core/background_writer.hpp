#pragma once
// Writes files on one background thread, so a periodic save never costs the
// frame a write and an fsync.
//
// The caller takes its snapshot on its own thread and hands over a write
// that owns it; the writer's thread runs the writes in hand-over order, one
// at a time, so no two writes of a file ever overlap. A write of a file whose
// earlier one has not started yet replaces it: the newer state is what the
// file should end up holding. flush waits for everything handed over, for an
// exit save and a restart.
//
// Thread affinity: submit and flush from any thread; the writes run on the
// writer's own thread, started at the first submit.

#include <condition_variable>
#include <deque>
#include <filesystem>
#include <functional>
#include <mutex>
#include <thread>

namespace velmora {

class BackgroundWriter {
 public:
  // Writes its file: true when the file was replaced.
  using Write = std::function<bool()>;

  BackgroundWriter() = default;
  BackgroundWriter(const BackgroundWriter&) = delete;
  BackgroundWriter& operator=(const BackgroundWriter&) = delete;
  // Finishes every write handed over, then ends the thread.
  ~BackgroundWriter();

  void submit(std::filesystem::path file, Write write);

  // Blocks until every write handed over so far has run (or was replaced by
  // a newer one that has). The result of the last write; true when nothing
  // was ever handed over.
  bool flush();

 private:
  struct Job {
    std::filesystem::path file;
    Write write;
  };
  void run();

  std::mutex mutex_;
  std::condition_variable cv_;
  std::deque<Job> queue_;
  bool writing_ = false;  // a job taken from the queue is being written
  bool last_ok_ = true;
  bool stopping_ = false;
  std::thread thread_;
};

}  // namespace velmora
