// A coalescing mirror session gathers the digests of many egress clones into one packet: the
// session's header, a sequence number in host byte order, then the digests. The caller serialises
// access; nothing here waits.
#pragma once

#include <chrono>
#include <cstdint>
#include <vector>

#include "runtime/codec/deparser.h"

inline constexpr int COALESCING_MAX_HEADER_LENGTH = 16;
inline constexpr int COALESCING_MAX_PKT_SIZE = 1500;

using coalescing_clock_t = std::chrono::steady_clock;

struct coalescing_config_t {
  std::vector<uint8_t> header;
  size_t min_pkt_size = 0;
  std::chrono::seconds timeout{0};
};

struct coalescing_session_t {
  coalescing_config_t config;
  frame_t buffer = {};  // The open packet; empty when there is none.
  uint16_t sequence_number = 0;
  coalescing_clock_t::time_point last_digest_time = {};  // When the open packet was begun.
};

// Adds the digest to the open packet, and sends that once it has reached its size.
void coalescing_add_digest(coalescing_session_t& session, const pkt_digest_t& digest);

// Sends the open packet if it has waited for its timeout.
void coalescing_flush_if_due(coalescing_session_t& session, int mirror_id,
                             coalescing_clock_t::time_point now);
