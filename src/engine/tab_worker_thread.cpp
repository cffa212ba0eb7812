/*
 * Pairs a thread with a shared done flag that outlives the handle, so the owner can ask for the
 * end, wait for it with a bound or let the thread go.
 */
#include "engine/tab_worker_thread.hpp"

#include <utility>

namespace velmora::engine {

WorkerThread& WorkerThread::operator=(WorkerThread&& o) noexcept {
  if (this != &o) {
    // Assigning over a joinable std::thread would end the process through std::terminate.
    if (thread_.joinable()) thread_.detach();
    thread_ = std::move(o.thread_);
    done_ = std::move(o.done_);
  }
  return *this;
}

WorkerThread::~WorkerThread() {
  if (thread_.joinable()) thread_.detach();
}

void WorkerThread::mark_done(Done& done) {
  {
    std::lock_guard lock(done.mutex);
    done.done = true;
  }
  done.cv.notify_all();
}

bool WorkerThread::finished() const {
  if (!done_) return true;
  std::lock_guard lock(done_->mutex);
  return done_->done;
}

void WorkerThread::join() {
  if (thread_.joinable()) thread_.join();
}

bool WorkerThread::join_for(Nanos bound) {
  if (!thread_.joinable()) return false;
  bool finished = false;
  {
    std::unique_lock lock(done_->mutex);
    finished = done_->cv.wait_for(lock, bound, [&] { return done_->done; });
  }
  if (finished) {
    thread_.join();
  } else {
    // The thread holds its own reference to the Done record, so mark_done still has it after this
    // handle is gone.
    thread_.detach();
  }
  return finished;
}

}  // namespace velmora::engine
