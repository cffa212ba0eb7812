#include "session/session_writer.hpp"

#include <system_error>
#include <utility>

#include "session/session_file.hpp"

namespace velmora::session {

SessionWriter::SessionWriter() : SessionWriter(write_session_file_at) {}

SessionWriter::SessionWriter(Write write) : write_(std::move(write)) {}

SessionWriter::~SessionWriter() {
  {
    std::lock_guard lock(mutex_);
    stopping_ = true;
  }
  cv_.notify_all();
  if (thread_.joinable()) thread_.join();
}

void SessionWriter::submit(std::filesystem::path file, Session session) {
  std::unique_lock lock(mutex_);
  for (Job& queued : queue_) {
    if (queued.file == file) {
      // Not started yet: the newer snapshot takes its place in the order.
      queued.session = std::move(session);
      return;
    }
  }
  queue_.push_back(Job{std::move(file), std::move(session)});
  if (!thread_.joinable()) {
    try {
      thread_ = std::thread([this] { run(); });
    } catch (const std::system_error&) {
      // No thread: write on the caller, as before there was a writer.
      Job job = std::move(queue_.back());
      queue_.pop_back();
      lock.unlock();
      const bool ok = write_(job.file, job.session);
      lock.lock();
      last_ok_ = ok;
      cv_.notify_all();
      return;
    }
  }
  cv_.notify_all();
}

bool SessionWriter::flush() {
  std::unique_lock lock(mutex_);
  cv_.wait(lock, [&] { return queue_.empty() && !writing_; });
  return last_ok_;
}

void SessionWriter::run() {
  std::unique_lock lock(mutex_);
  for (;;) {
    cv_.wait(lock, [&] { return stopping_ || !queue_.empty(); });
    if (queue_.empty()) return;  // stopping, and everything is written
    Job job = std::move(queue_.front());
    queue_.pop_front();
    writing_ = true;
    lock.unlock();
    const bool ok = write_(job.file, job.session);
    job = Job{};  // the snapshot goes before waiters are told
    lock.lock();
    writing_ = false;
    last_ok_ = ok;
    cv_.notify_all();
  }
}

}  // namespace velmora::session
