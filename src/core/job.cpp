#include "core/job.hpp"

#include <condition_variable>
#include <cstdint>
#include <cstdio>
#include <mutex>
#include <system_error>
#include <thread>

namespace velmora {
namespace {

// Never destroyed: a detached job may still end while the process exits.
struct RunningJobs {
  std::mutex mutex;
  std::condition_variable idle;
  std::uint64_t count = 0;

  void add() {
    std::lock_guard lock(mutex);
    count += 1;
  }
  void remove() {
    std::lock_guard lock(mutex);
    if (--count == 0) idle.notify_all();
  }
};

RunningJobs& running_jobs() {
  static RunningJobs* r = new RunningJobs;
  return *r;
}

}  // namespace

bool ThreadSpawner::spawn(std::function<void()> body) {
  RunningJobs& jobs = running_jobs();
  jobs.add();
  try {
    std::thread([&jobs, body = std::move(body)]() mutable {
      body();
      body = nullptr;  // what the body captured goes before the job counts as ended
      jobs.remove();
    }).detach();
    return true;
  } catch (const std::system_error&) {
    jobs.remove();
    return false;  // out of threads: the request stays pending
  }
}

void wait_for_thread_jobs() {
  RunningJobs& jobs = running_jobs();
  std::unique_lock lock(jobs.mutex);
  jobs.idle.wait(lock, [&] { return jobs.count == 0; });
}

JobSpawner& thread_spawner() {
  static ThreadSpawner spawner;
  return spawner;
}

std::string dead_worker_line(const std::string& label) {
  return "velmora: background worker '" + label + "' died without a result (panicked)\n";
}

void report_dead_worker(const std::string& label) {
  std::string line = dead_worker_line(label);
  std::fwrite(line.data(), 1, line.size(), stderr);
  std::fflush(stderr);
}

}  // namespace velmora
