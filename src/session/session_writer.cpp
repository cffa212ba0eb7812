/*
 * Packs each snapshot, its path and the write function into one background job whose outcome goes
 * to the shared report.
 */
#include "session/session_writer.hpp"

#include <utility>

#include "session/session_file.hpp"

namespace velmora::session {

SessionWriter::SessionWriter() : SessionWriter(write_session_file_checked) {}

SessionWriter::SessionWriter(Write write) : write_(std::move(write)) {}

void SessionWriter::submit(std::filesystem::path file, Session session) {
  // Copied first, because `file` is moved into the writer's call while the job still needs the
  // path.
  std::filesystem::path target = file;
  writer_.submit(std::move(file), [&write = write_, report = report_, target = std::move(target),
                                   session = std::move(session)] {
    Result<void> written = write(target, session);
    report->report(written ? SaveOutcome{} : SaveOutcome{false, written.error().message});
    return written.has_value();
  });
}

}  // namespace velmora::session
