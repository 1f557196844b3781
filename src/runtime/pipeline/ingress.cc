#include "runtime/pipeline/ingress.h"

#include "runtime/codec/checksums.h"
#include "runtime/pipeline/pipeline.h"
#include "runtime/pipeline/queuing.h"
#include "runtime/pktgen/pktgen.h"

namespace {

struct ingress_pkt_t {
  buffered_pkt_t pkt;
  std::optional<metadata_block_t> metadata;
  optional_list_t metadata_recirc;
  int ingress = 0;
};

using ingress_pipeline_t = pipeline_t<ingress_pkt_t>;

struct clone_t {
  metadata_block_t metadata;
  carried_list_t metadata_recirc;
};

pipeline_array_t<ingress_pkt_t> ingress_pipeline_instances;

void set_standard_metadata(phv_data_t& phv, const ingress_pkt_t& record) {
  fields_set_ingress_port(phv, record.ingress);
  fields_set_packet_length(phv, record.pkt.pkt_data.size());
  fields_set_instance_type(phv, record.pkt.instance_type);
}

// The clone's block keeps the clone specification, which queuing reads as the mirror id.
std::optional<clone_t> ingress_cloning(phv_data_t& phv) {
  if (fields_get_clone_spec(phv) == 0) return std::nullopt;
  RMT_LOG(TRACE, "ingress_cloning\n");
  clone_t clone{deparser_produce_metadata(phv), metadata_recirc_digest(phv.metadata_recirc)};
  fields_set_clone_spec(phv, 0);
  return clone;
}

void process_ingress(ingress_pipeline_t& pipeline, ingress_pkt_t& record) {
  phv_data_t& phv = pipeline.phv;
  buffered_pkt_t& received = record.pkt;
  set_standard_metadata(phv, record);
  const ApplyTableFn first_table =
      parser_parse_pkt(phv, received.pkt_data, pipeline.parse_state_start);
  if (record.metadata && record.metadata_recirc) {
    parser_parse_metadata(phv, *record.metadata, record.metadata_recirc);
  }
  if (verify_checksums(phv)) {
    RMT_LOG(TRACE, "all checksums are correct\n");
  } else {
    RMT_LOG(INFO, "one checksum is incorrect\n");
  }

  if (first_table) first_table(phv);

  std::optional<clone_t> clone = ingress_cloning(phv);
  frame_t frame = pipeline.deparse_fn(phv);
  const metadata_block_t metadata = deparser_produce_metadata(phv);

  // Only now that the payload has been copied out of it can the clone have the received frame.
  if (clone) {
    queuing_receive(
        clone->metadata, std::move(clone->metadata_recirc),
        {PKT_INSTANCE_TYPE_INGRESS_CLONE, std::move(received.pkt_data), received.pkt_id});
  }
  if (phv.resubmit_signal) {
    RMT_LOG(TRACE, "resubmitting packet\n");
    ingress_pipeline_receive(record.ingress, deparser_produce_metadata(phv),
                             metadata_recirc_digest(phv.metadata_resubmit),
                             {PKT_INSTANCE_TYPE_RESUBMIT, frame, phv.packet_id});
  }
  queuing_receive(metadata, std::nullopt,
                  {received.instance_type, std::move(frame), received.pkt_id});
}

[[noreturn]] void processing_loop_ingress(ingress_pipeline_t& pipeline) {
  while (true) process_ingress(pipeline, *pipeline_dequeue(pipeline));
}

ingress_pipeline_t* pipeline_create(int id) {
  auto& pipeline = never_destroyed<ingress_pipeline_t>("ingress", FIFO_SLOTS, nullptr,
                                                       phv_init(id, PIPELINE_TYPE_INGRESS));
  pipeline_start(pipeline, id, processing_loop_ingress);
  return &pipeline;
}

}  // namespace

int ingress_pipeline_init() {
  for (int id = 0; id < PIPELINE_COUNT; ++id) ingress_pipeline_instances[id] = pipeline_create(id);
  return 0;
}

int ingress_pipeline_receive(int ingress, const std::optional<metadata_block_t>& metadata,
                             optional_list_t metadata_recirc, buffered_pkt_t pkt) {
  if (pkt.instance_type == PKT_INSTANCE_TYPE_INGRESS_RECIRC) {
    pktgen_snoop_recirc(pktgen_get_pipe(ingress), pktgen_get_port(ingress), pkt.pkt_data);
  }
  const bool closes_cycle = pkt.instance_type != PKT_INSTANCE_TYPE_NORMAL;
  pipeline_admit(
      pipeline_of_port(ingress_pipeline_instances, ingress).cb_in,
      make_record<ingress_pkt_t>(std::move(pkt), metadata, std::move(metadata_recirc), ingress),
      closes_cycle, "ingress_pipeline");
  return 0;
}
