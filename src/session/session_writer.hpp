#pragma once
// Writes session files on the background writer, so the periodic save never
// costs the frame a write and an fsync.
//
// The caller takes the snapshot (a Session value) on its own thread and hands
// it over with submit; the writer serialises and writes in hand-over order,
// and a snapshot of a file whose earlier one has not started yet replaces it
// (see BackgroundWriter). flush waits for everything handed over, for the
// exit save and a restart.
//
// Thread affinity: submit and flush from any thread; the write runs on the
// writer's own thread, started at the first submit.

#include <filesystem>
#include <functional>
#include <memory>

#include "core/background_writer.hpp"
#include "core/result.hpp"
#include "core/save_report.hpp"
#include "session/session.hpp"

namespace velmora::session {

class SessionWriter {
 public:
  // The write itself: why the file was not replaced, when it was not.
  using Write = std::function<Result<void>(const std::filesystem::path&, const Session&)>;

  SessionWriter();  // writes with write_session_file_checked
  explicit SessionWriter(Write write);
  // Finishes every write handed over (the writer goes first).
  ~SessionWriter() = default;

  void submit(std::filesystem::path file, Session session);

  // The outcome of every write, for the window to tell a failure.
  SaveReport& report() { return *report_; }

  // Blocks until every snapshot handed over so far is written (or replaced
  // by a newer one that is). The result of the last write; true when
  // nothing was ever handed over.
  bool flush() { return writer_.flush(); }

 private:
  Write write_;
  std::shared_ptr<SaveReport> report_ = std::make_shared<SaveReport>();
  BackgroundWriter writer_;  // last: its thread ends before write_ goes
};

}  // namespace velmora::session
