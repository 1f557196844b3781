#include "daemon/process_setup.h"

#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <thread>

#include "util/process.h"
#include "util/thread.h"

namespace {

// Three for each port and the rest for RPC connections, each of which also takes a thread.
constexpr rlim_t DESCRIPTORS_WANTED = 4096;

constexpr size_t OUTPUT_BUFFER_SIZE = size_t{64} * 1024;
constexpr std::chrono::milliseconds OUTPUT_FLUSH_INTERVAL{200};

// On a thread of its own, where the clean-up cannot interrupt an allocation or a write.
void clean_up_on_signal(const sigset_t& signals) {
  int number = 0;
  if (sigwait(&signals, &number) == 0) process_exit_by_signal(number);
}

void handle_signals() {
  // A reader of the log that goes away is no reason to stop switching.
  signal(SIGPIPE, SIG_IGN);

  sigset_t signals;
  sigemptyset(&signals);
  for (const int number : {SIGINT, SIGTERM}) {
    struct sigaction inherited {};
    sigaction(number, nullptr, &inherited);
    if (inherited.sa_handler != SIG_IGN) sigaddset(&signals, number);
  }
  pthread_sigmask(SIG_BLOCK, &signals, nullptr);
  start_thread("signals", [signals] { clean_up_on_signal(signals); });
}

void buffer_output() {
  if (isatty(STDOUT_FILENO)) return;
  static char buffer[OUTPUT_BUFFER_SIZE];
  std::setvbuf(stdout, buffer, _IOFBF, sizeof buffer);
  start_thread("output", [] {
    while (true) {
      std::this_thread::sleep_for(OUTPUT_FLUSH_INTERVAL);
      std::fflush(stdout);
    }
  });
}

void raise_descriptor_limit() {
  rlimit limit{};
  if (getrlimit(RLIMIT_NOFILE, &limit) != 0) return;
  limit.rlim_cur = std::clamp(DESCRIPTORS_WANTED, limit.rlim_cur, limit.rlim_max);
  setrlimit(RLIMIT_NOFILE, &limit);
}

}  // namespace

void set_up_process() {
  handle_signals();
  buffer_output();
  raise_descriptor_limit();
}
