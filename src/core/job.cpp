#include "core/job.hpp"

#include <cstdio>
#include <system_error>
#include <thread>

namespace velmora {

bool ThreadSpawner::spawn(std::function<void()> body) {
  try {
    std::thread(std::move(body)).detach();
    return true;
  } catch (const std::system_error&) {
    return false;  // out of threads: the request stays pending
  }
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
