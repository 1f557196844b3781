#include "runtime/pipeline/queuing.h"

#include "runtime/pipeline/egress.h"
#include "runtime/pipeline/pipeline.h"
#include "tsw/pd.h"

namespace {

struct queuing_pkt_t {
  buffered_pkt_t pkt;
  metadata_block_t metadata;
  optional_list_t metadata_recirc;
};

auto& rmt_queuing_cb = never_destroyed<fifo_t<queuing_pkt_t>>(FIFO_SLOTS);

// None when the packet is to be dropped.
std::optional<int> choose_egress_port(const metadata_unpacked_t& metadata) {
  const int mirror_id = static_cast<int>(metadata_get_clone_spec(metadata));
  if (mirror_id == 0) {
    const uint32_t egress_spec = metadata_get_egress_spec(metadata);
    if (egress_spec != EGRESS_SPEC_DROP) return egress_spec;
    RMT_LOG(VERBOSE, "dropping packet at ingress\n");
    return std::nullopt;
  }

  RMT_LOG(VERBOSE, "mirror id is %d\n", mirror_id);
  const int port = p4_pd_tarpon_mirroring_mapping_get_egress_port(mirror_id);
  if (port < 0) {
    RMT_LOG(WARN, "no mapping for mirror id %d, dropping packet\n", mirror_id);
    return std::nullopt;
  }
  RMT_LOG(TRACE, "queuing system: cloned packet, mirror_id -> egress_port : %d -> %d\n", mirror_id,
          port);
  return port;
}

void process_queuing(queuing_pkt_t& record) {
  RMT_LOG(TRACE, "queuing system: packet dequeued\n");
  metadata_unpacked_t metadata{};
  metadata_extract(metadata, record.metadata, record.metadata_recirc);
  const std::optional<int> egress = choose_egress_port(metadata);
  if (!egress) return;

  metadata_set_clone_spec(metadata, 0);
  metadata_set_egress_port(metadata, *egress);
  RMT_LOG(TRACE, "egress port set to %d\n", *egress);
  metadata_set_instance_type(metadata, record.pkt.instance_type);
  RMT_LOG(TRACE, "instance type set to %d\n", record.pkt.instance_type);
  metadata_dump(record.metadata, metadata);
  egress_pipeline_receive(*egress, record.metadata, std::move(record.metadata_recirc),
                          std::move(record.pkt));
}

[[noreturn]] void pkt_processing_loop() {
  while (true) process_queuing(*rmt_queuing_cb.read());
}

}  // namespace

void queuing_init() { start_thread("queuing", pkt_processing_loop); }

int queuing_receive(const metadata_block_t& metadata, optional_list_t metadata_recirc,
                    buffered_pkt_t pkt) {
  const bool closes_cycle = pkt.instance_type == PKT_INSTANCE_TYPE_EGRESS_CLONE ||
                            pkt.instance_type == PKT_INSTANCE_TYPE_COALESCED;
  pipeline_admit(rmt_queuing_cb,
                 make_record<queuing_pkt_t>(std::move(pkt), metadata, std::move(metadata_recirc)),
                 closes_cycle, "queuing system");
  return 0;
}
