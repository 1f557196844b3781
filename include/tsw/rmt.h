// The switch runtime: frames go in through rmt_process_pkt and come out at the transmit callback.
// After rmt_init, any thread may call anything here and in the other headers of this folder.
#pragma once

#include <cstdint>

using p4_port_t = int32_t;

// Like printf; messages bring their own line ends. Called from every thread of the runtime.
using p4_logging_f = int (*)(const char* format, ...);

// Called on the transmit thread. The frame is borrowed for the call.
using rmt_transmit_vector_f = void (*)(p4_port_t egress, const uint8_t* pkt, int len);

// Any other value can be set too, and lets every message through.
enum p4_log_level_t : uint32_t {
  P4_LOG_LEVEL_NONE,
  P4_LOG_LEVEL_FATAL,
  P4_LOG_LEVEL_ERROR,
  P4_LOG_LEVEL_WARN,
  P4_LOG_LEVEL_INFO,
  P4_LOG_LEVEL_VERBOSE,
  P4_LOG_LEVEL_TRACE,
};

// Starts the runtime's threads, which run until the process ends. Call it once. Link state is
// watched only if the port manager was created first.
void rmt_init();

// Stops the port monitor and forgets the packet generator's configuration. The generator must be
// disabled on every pipe.
void rmt_cleanup();

// Copies the frame and waits, if need be, until the packet path has room for it. Returns 0.
int rmt_process_pkt(p4_port_t ingress, const uint8_t* pkt, int len);

void rmt_logger_set(p4_logging_f log_fn);
void rmt_log_level_set(p4_log_level_t level);
p4_log_level_t rmt_log_level_get();
void rmt_transmit_register(rmt_transmit_vector_f tx_fn);
