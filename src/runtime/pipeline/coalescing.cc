#include "runtime/pipeline/coalescing.h"

#include <cstring>
#include <utility>

#include "runtime/instance.h"
#include "runtime/pipeline/queuing.h"

namespace {

void begin_coalescing_session(coalescing_session_t& session) {
  ++session.sequence_number;
  const size_t header_length = session.config.header.size();
  session.buffer = session.config.header;
  session.buffer.resize(header_length + sizeof session.sequence_number);
  std::memcpy(&session.buffer[header_length], &session.sequence_number,
              sizeof session.sequence_number);
  session.last_digest_time = coalescing_clock_t::now();
}

void mirroring_send(coalescing_session_t& session, int mirror_id) {
  frame_t frame = std::exchange(session.buffer, {});
  RMT_LOG(VERBOSE, "Sending coalesced packet of length %u from coalescing session %d\n",
          static_cast<unsigned>(frame.size()), mirror_id);
  phv_data_t phv = phv_init(0, PIPELINE_TYPE_INGRESS);
  fields_set_clone_spec(phv, mirror_id);
  fields_set_packet_length(phv, frame.size());
  queuing_receive(deparser_produce_metadata(phv), std::nullopt,
                  {PKT_INSTANCE_TYPE_COALESCED, std::move(frame), session.sequence_number});
}

}  // namespace

void coalescing_add_digest(coalescing_session_t& session, const pkt_digest_t& digest) {
  frame_t& buffer = session.buffer;
  if (buffer.empty()) {
    RMT_LOG(VERBOSE, "Begin new packet for session %d\n", digest.mirror_id);
    begin_coalescing_session(session);
  }
  RMT_LOG(VERBOSE, "Adding %hu bytes to %u bytes in coalescing session %d\n", digest.length,
          static_cast<unsigned>(buffer.size()), digest.mirror_id);
  buffer.insert(buffer.end(), digest.buffer.begin(), digest.buffer.begin() + digest.length);
  if (buffer.size() < session.config.min_pkt_size) return;
  RMT_LOG(VERBOSE, "Sending coalesced packet of length %u from mirror %d\n",
          static_cast<unsigned>(buffer.size()), digest.mirror_id);
  mirroring_send(session, digest.mirror_id);
}

void coalescing_flush_if_due(coalescing_session_t& session, int mirror_id,
                             coalescing_clock_t::time_point now) {
  if (session.buffer.empty() || now < session.last_digest_time + session.config.timeout) return;
  RMT_LOG(VERBOSE, "Coalescing session timeout for mirror id %d\n", mirror_id);
  mirroring_send(session, mirror_id);
}
