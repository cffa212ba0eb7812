#include "core/background_writer.hpp"

#include <system_error>
#include <utility>

namespace velmora {

BackgroundWriter::~BackgroundWriter() {
  {
    std::lock_guard lock(mutex_);
    stopping_ = true;
  }
  cv_.notify_all();
  if (thread_.joinable()) thread_.join();
}

void BackgroundWriter::submit(std::filesystem::path file, Write write) {
  std::unique_lock lock(mutex_);
  for (Job& queued : queue_) {
    if (queued.file == file) {
      // Not started yet: the newer write takes its place in the order.
      queued.write = std::move(write);
      return;
    }
  }
  queue_.push_back(Job{std::move(file), std::move(write)});
  if (!thread_.joinable()) {
    try {
      thread_ = std::thread([this] { run(); });
    } catch (const std::system_error&) {
      // No thread: write on the caller.
      Job job = std::move(queue_.back());
      queue_.pop_back();
      lock.unlock();
      const bool ok = job.write();
      lock.lock();
      last_ok_ = ok;
      cv_.notify_all();
      return;
    }
  }
  cv_.notify_all();
}

bool BackgroundWriter::flush() {
  std::unique_lock lock(mutex_);
  cv_.wait(lock, [&] { return queue_.empty() && !writing_; });
  return last_ok_;
}

void BackgroundWriter::run() {
  std::unique_lock lock(mutex_);
  for (;;) {
    cv_.wait(lock, [&] { return stopping_ || !queue_.empty(); });
    if (queue_.empty()) return;  // stopping, and everything is written
    Job job = std::move(queue_.front());
    queue_.pop_front();
    writing_ = true;
    lock.unlock();
    const bool ok = job.write();
    job = Job{};  // the snapshot goes before waiters are told
    lock.lock();
    writing_ = false;
    last_ok_ = ok;
    cv_.notify_all();
  }
}

}  // namespace velmora
