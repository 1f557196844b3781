// Waiting for what other threads and processes do.
#pragma once

#include <chrono>
#include <thread>

// Long enough for a sanitizer build on a loaded machine; only a failing test waits this long.
inline constexpr std::chrono::seconds PATIENCE{30};

// True as soon as `condition` holds, false if it does not within PATIENCE.
template <typename Condition>
[[nodiscard]] bool eventually(Condition condition) {
  const auto deadline = std::chrono::steady_clock::now() + PATIENCE;
  while (!condition()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(std::chrono::microseconds(500));
  }
  return true;
}
