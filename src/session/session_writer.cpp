#include "session/session_writer.hpp"

#include <utility>

#include "session/session_file.hpp"

namespace velmora::session {

SessionWriter::SessionWriter() : SessionWriter(write_session_file_at) {}

SessionWriter::SessionWriter(Write write) : write_(std::move(write)) {}

void SessionWriter::submit(std::filesystem::path file, Session session) {
  std::filesystem::path target = file;
  writer_.submit(std::move(file),
                 [&write = write_, target = std::move(target), session = std::move(session)] {
                   return write(target, session);
                 });
}

}  // namespace velmora::session
