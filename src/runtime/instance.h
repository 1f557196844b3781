// The runtime instance, and the guard through which every message of the runtime is logged.
#pragma once

#include <atomic>
#include <cstdio>

#include "tsw/rmt.h"

// Every thread reads these without a lock, at any time.
struct rmt_instance_t {
  std::atomic<p4_logging_f> logger = nullptr;
  std::atomic<p4_log_level_t> log_level = P4_LOG_LEVEL_NONE;
  std::atomic<rmt_transmit_vector_f> tx_fn = nullptr;
};

extern rmt_instance_t rmt_instance;

inline bool rmt_log_enabled(p4_log_level_t level) {
  return rmt_instance.log_level.load(std::memory_order_relaxed) >= level;
}

// Writes through the logger, if there is one, whatever the level. The sizeof has the compiler
// check the format, and evaluates nothing.
#define RMT_PRINT(...)                                                        \
  do {                                                                        \
    static_cast<void>(sizeof(std::printf(__VA_ARGS__)));                      \
    if (const p4_logging_f logger = rmt_instance.logger) logger(__VA_ARGS__); \
  } while (false)

// RMT_LOG(WARN, format, ...). Below the current level the arguments are not even evaluated.
#define RMT_LOG(level, ...)                                            \
  do {                                                                 \
    if (rmt_log_enabled(P4_LOG_LEVEL_##level)) RMT_PRINT(__VA_ARGS__); \
  } while (false)
