#include "runtime/pipeline/egress.h"

#include <ratio>

#include "runtime/codec/checksums.h"
#include "runtime/pipeline/ingress.h"
#include "runtime/pipeline/mirroring.h"
#include "runtime/pipeline/pipeline.h"
#include "runtime/pipeline/pkt_manager.h"
#include "runtime/pktgen/pktgen.h"
#include "runtime/tables/tables.h"
#include "util/atomic_int.h"
#include "util/check.h"

namespace {

constexpr int EGRESS_FIFO_SLOTS = 15;

struct egress_pkt_t {
  buffered_pkt_t pkt;
  metadata_block_t metadata;
  optional_list_t metadata_recirc;
};

using egress_pipeline_t = pipeline_t<egress_pkt_t>;

pipeline_array_t<egress_pkt_t> egress_pipeline_instances;

auto& EGRESS_CB_SIZE = never_destroyed<atomic_int_t>();
auto& USEC_INTERVAL = never_destroyed<atomic_int_t>();

void egress_cloning(const phv_data_t& phv, frame_t pkt_data) {
  RMT_LOG(TRACE, "egress_cloning\n");
  mirroring_receive(phv, metadata_recirc_digest(phv.metadata_recirc),
                    {PKT_INSTANCE_TYPE_EGRESS_CLONE, std::move(pkt_data), phv.packet_id});
}

void process_egress(egress_pipeline_t& pipeline, egress_pkt_t& record) {
  phv_data_t& phv = pipeline.phv;
  parser_parse_pkt(phv, record.pkt.pkt_data, pipeline.parse_state_start);
  parser_parse_metadata(phv, record.metadata, record.metadata_recirc);
  TSW_CHECK(!fields_get_clone_spec(phv));  // Queuing cleared it.
  fields_set_instance_type(phv, record.pkt.instance_type);

  pipeline.table_entry_fn(phv);

  if (fields_get_clone_spec(phv) != 0) {
    RMT_LOG(VERBOSE, "Egress mirroring\n");
    egress_cloning(phv, pipeline.deparse_fn(phv));
    fields_set_clone_spec(phv, 0);
  }
  update_checksums(phv);
  frame_t frame = pipeline.deparse_fn(phv);
  if (phv.deparser_drop_signal) {
    RMT_LOG(VERBOSE, "dropping packet at egress\n");
    return;
  }
  if (phv.truncated_length != 0 && phv.truncated_length < frame.size()) {
    frame.resize(phv.truncated_length);
  }

  const int port = static_cast<int>(fields_get_egress_port(phv));
  if (pktgen_is_recirc_en(pktgen_get_pipe(port), pktgen_get_port(port))) {
    ingress_pipeline_receive(port, record.metadata, std::move(record.metadata_recirc),
                             {PKT_INSTANCE_TYPE_INGRESS_RECIRC, std::move(frame), phv.packet_id});
  } else {
    pkt_manager_transmit(port, std::move(frame));
  }
}

[[noreturn]] void processing_loop_egress(egress_pipeline_t& pipeline) {
  while (true) process_egress(pipeline, *pipeline_dequeue(pipeline));
}

egress_pipeline_t* pipeline_create(int id) {
  auto& pipeline = never_destroyed<egress_pipeline_t>(
      "egress", read_atomic_int(EGRESS_CB_SIZE), tables_apply_send_frame,
      phv_init(id + PIPELINE_COUNT, PIPELINE_TYPE_EGRESS));
  pipeline_start(pipeline, id, processing_loop_egress);
  return &pipeline;
}

}  // namespace

int egress_pipeline_init() {
  write_atomic_int(USEC_INTERVAL, 0);
  write_atomic_int(EGRESS_CB_SIZE, EGRESS_FIFO_SLOTS);
  for (int id = 0; id < PIPELINE_COUNT; ++id) egress_pipeline_instances[id] = pipeline_create(id);
  return 0;
}

int egress_pipeline_receive(int egress, const metadata_block_t& metadata,
                            optional_list_t metadata_recirc, buffered_pkt_t pkt) {
  pipeline_of_port(egress_pipeline_instances, egress)
      .cb_in.write(make_record<egress_pkt_t>(std::move(pkt), metadata, std::move(metadata_recirc)));
  return 0;
}

int egress_pipeline_set_drop_tail_threshold(int slots) {
  if (slots < 1) return 1;
  write_atomic_int(EGRESS_CB_SIZE, slots);
  for (egress_pipeline_t* const pipeline : egress_pipeline_instances) pipeline->cb_in.resize(slots);
  return 0;
}

int egress_pipeline_set_packets_per_sec(int packets_per_sec) {
  if (packets_per_sec < 1) return 1;
  write_atomic_int(USEC_INTERVAL, std::micro::den / packets_per_sec);
  return 0;
}

int egress_pipeline_count(int egress) {
  return pipeline_of_port(egress_pipeline_instances, egress).cb_in.count();
}
