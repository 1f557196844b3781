#include "util/process.h"

#include <unistd.h>

#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <future>
#include <mutex>
#include <system_error>
#include <thread>

namespace {

constexpr std::chrono::seconds FLUSH_LIMIT{1};

std::atomic<void (*)()> exit_hook;
std::mutex ending;  // Taken once and never released.

// A pipe that nobody reads must not keep the process alive, so another thread does the waiting.
void flush_stdout_briefly() {
  std::packaged_task<void()> flush([] { std::fflush(stdout); });
  const std::future<void> flushed = flush.get_future();
  try {
    std::thread(std::move(flush)).detach();
    flushed.wait_for(FLUSH_LIMIT);
  } catch (const std::system_error&) {
    std::fflush(stdout);
  }
}

void wind_down() {
  ending.lock();
  if (const auto hook = exit_hook.load()) hook();
  flush_stdout_briefly();
}

}  // namespace

void process_set_exit_hook(void (*hook)()) { exit_hook = hook; }

void process_exit(int status) {
  wind_down();
  _exit(status);
}

void process_exit_by_signal(int signal) {
  wind_down();
  sigset_t only_this;
  sigemptyset(&only_this);
  sigaddset(&only_this, signal);
  pthread_sigmask(SIG_UNBLOCK, &only_this, nullptr);
  raise(signal);
  // The first process of a PID namespace survives its own signals.
  _exit(128 + signal);
}
