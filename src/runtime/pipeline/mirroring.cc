#include "runtime/pipeline/mirroring.h"

#include <mutex>

#include "runtime/pipeline/coalescing.h"
#include "runtime/pipeline/pipeline.h"
#include "runtime/pipeline/queuing.h"
#include "tsw/pd.h"
#include "util/hash.h"
#include "util/hashlin.h"

namespace {

constexpr int COALESCING_SESSION_COUNT = 8;
constexpr std::chrono::seconds FLUSH_INTERVAL{1};

struct mirroring_mapping_t {
  util_node node = {};
  p4_pd_mirror_id_t mirror_id = 0;
  uint16_t egress_port = 0;
  coalescing_session_t* coalescing_session = nullptr;
};

auto& rmt_mirroring_cb = never_destroyed<fifo_t<pkt_digest_t>>(FIFO_SLOTS);

// Never held while waiting for a FIFO.
std::mutex mirroring_lock;
auto& mirroring_mappings = never_destroyed<util_hashlin>();  // Owns the mappings.
auto& coalescing_sessions =
    never_destroyed<std::array<coalescing_session_t, COALESCING_SESSION_COUNT>>();
int coalescing_sessions_offset = UINT16_MAX + 1 - COALESCING_SESSION_COUNT;

int compare_mirroring_mappings(const void* mirror_id, const void* mapping) {
  return *static_cast<const p4_pd_mirror_id_t*>(mirror_id) !=
         static_cast<const mirroring_mapping_t*>(mapping)->mirror_id;
}

// The caller of these two holds the lock. A wider id loses its high bits on the way in.

mirroring_mapping_t* find_mapping(p4_pd_mirror_id_t mirror_id) {
  return static_cast<mirroring_mapping_t*>(util_hashlin_search(
      mirroring_mappings, compare_mirroring_mappings, &mirror_id, util_inthash_u32(mirror_id)));
}

mirroring_mapping_t& set_mapping(p4_pd_mirror_id_t mirror_id, uint16_t egress_port) {
  RMT_LOG(VERBOSE, "adding mirroring mapping mirror_id -> egress_port: %d -> %d\n", mirror_id,
          egress_port);
  mirroring_mapping_t* mapping = find_mapping(mirror_id);
  if (!mapping) {
    mapping = new mirroring_mapping_t{.mirror_id = mirror_id};
    util_hashlin_insert(mirroring_mappings, mapping->node, mapping, util_inthash_u32(mirror_id));
  }
  mapping->egress_port = egress_port;
  return *mapping;
}

// A copy, which stays good whatever happens to the mapping.
std::optional<mirroring_mapping_t> read_mapping(p4_pd_mirror_id_t mirror_id) {
  const std::lock_guard guard(mirroring_lock);
  const mirroring_mapping_t* const mapping = find_mapping(mirror_id);
  return mapping ? std::optional(*mapping) : std::nullopt;
}

[[noreturn]] void mirroring_loop() {
  while (true) {
    const std::unique_ptr<pkt_digest_t> digest = rmt_mirroring_cb.read_with_wait(FLUSH_INTERVAL);
    const auto now = coalescing_clock_t::now();
    const std::lock_guard guard(mirroring_lock);
    const mirroring_mapping_t* const mapping = digest ? find_mapping(digest->mirror_id) : nullptr;
    if (mapping && mapping->coalescing_session) {
      coalescing_add_digest(*mapping->coalescing_session, *digest);
    }
    for (int i = 0; i < COALESCING_SESSION_COUNT; ++i) {
      coalescing_flush_if_due(coalescing_sessions[i], coalescing_sessions_offset + i, now);
    }
  }
}

}  // namespace

void mirroring_init() {
  util_hashlin_init(mirroring_mappings);
  start_thread("mirroring", mirroring_loop);
}

int mirroring_receive(const phv_data_t& phv, carried_list_t metadata_recirc, buffered_pkt_t pkt) {
  const int mirror_id = static_cast<int>(fields_get_clone_spec(phv));
  const std::optional<mirroring_mapping_t> mapping = read_mapping(mirror_id);
  if (!mapping) {
    RMT_LOG(WARN, "Received packet with invalid mirror id %d\n", mirror_id);
    return 0;
  }
  if (!mapping->coalescing_session) {
    return queuing_receive(deparser_produce_metadata(phv), std::move(metadata_recirc),
                           std::move(pkt));
  }

  RMT_LOG(VERBOSE, "Queuing digest for mirror %d %d\n", mirror_id, metadata_recirc.front());
  auto digest = std::make_unique<pkt_digest_t>();
  digest->mirror_id = mirror_id;
  deparser_extract_digest(phv, metadata_recirc, *digest);
  // Safe to wait: the mirroring thread itself never waits for room.
  rmt_mirroring_cb.write(std::move(digest));
  return 0;
}

int p4_pd_tarpon_mirroring_mapping_add(p4_pd_mirror_id_t mirror_id, uint16_t egress_port) {
  const std::lock_guard guard(mirroring_lock);
  set_mapping(mirror_id, egress_port);
  return 0;
}

int p4_pd_tarpon_mirroring_mapping_delete(p4_pd_mirror_id_t mirror_id) {
  const std::lock_guard guard(mirroring_lock);
  const std::unique_ptr<mirroring_mapping_t> mapping(find_mapping(mirror_id));
  if (!mapping) return 1;
  util_hashlin_remove_existing(mirroring_mappings, mapping->node);
  return 0;
}

int p4_pd_tarpon_mirroring_mapping_get_egress_port(int mirror_id) {
  const std::optional<mirroring_mapping_t> mapping = read_mapping(mirror_id);
  return mapping ? mapping->egress_port : -1;
}

int p4_pd_tarpon_mirroring_set_coalescing_sessions_offset(uint16_t offset) {
  const std::lock_guard guard(mirroring_lock);
  coalescing_sessions_offset = offset;
  return 0;
}

int p4_pd_tarpon_mirroring_add_coalescing_session(int mirror_id, int egress_port,
                                                  const uint8_t* header, int8_t header_length,
                                                  int16_t min_pkt_size, int8_t timeout) {
  RMT_LOG(VERBOSE,
          "adding coalescing session mirror_id: %d, header_length: %hd, min_pkt_size: %hd\n",
          mirror_id, int16_t{header_length}, min_pkt_size);
  const std::lock_guard guard(mirroring_lock);
  // With a high offset the last sessions' ids lie beyond the 16 bits of a mirror id.
  if (mirror_id < coalescing_sessions_offset ||
      mirror_id >= coalescing_sessions_offset + COALESCING_SESSION_COUNT ||
      mirror_id > UINT16_MAX || header_length < 0 || header_length > COALESCING_MAX_HEADER_LENGTH ||
      min_pkt_size < 0 || min_pkt_size > COALESCING_MAX_PKT_SIZE) {
    return 1;
  }
  coalescing_session_t& session = coalescing_sessions[mirror_id - coalescing_sessions_offset];
  session = {.config = {.header = {header, header + header_length},
                        .min_pkt_size = static_cast<size_t>(min_pkt_size),
                        .timeout = std::chrono::seconds(static_cast<uint8_t>(timeout))}};
  set_mapping(mirror_id, egress_port).coalescing_session = &session;
  return 0;
}
