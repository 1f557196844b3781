#include "runtime/pipeline/pkt_manager.h"

#include <atomic>

#include "runtime/pipeline/egress.h"
#include "runtime/pipeline/ingress.h"
#include "runtime/pipeline/learning_filter.h"
#include "runtime/pipeline/mirroring.h"
#include "runtime/pipeline/pipeline.h"
#include "runtime/pipeline/queuing.h"

namespace {

struct transmit_pkt_t {
  frame_t pkt_data;
  int egress = 0;
};

std::atomic<uint64_t> packet_id = 0;  // The last one given out.

auto& rmt_transmit_cb = never_destroyed<fifo_t<transmit_pkt_t>>(FIFO_SLOTS);

[[noreturn]] void pkt_out_loop() {
  while (true) {
    const std::unique_ptr<transmit_pkt_t> record = rmt_transmit_cb.read();
    RMT_LOG(TRACE, "outgoing thread: packet dequeued\n");
    const rmt_transmit_vector_f tx_fn = rmt_instance.tx_fn;
    if (!tx_fn) continue;
    const frame_t& frame = record->pkt_data;
    RMT_LOG(VERBOSE, "outgoing thread: sending pkt: Size[%zu]: Port[%d]\n", frame.size(),
            record->egress);
    tx_fn(record->egress, frame.data(), static_cast<int>(frame.size()));
  }
}

}  // namespace

void pkt_manager_init() {
  lf_init();
  ingress_pipeline_init();
  queuing_init();
  mirroring_init();
  egress_pipeline_init();
  start_thread("transmit", pkt_out_loop);
}

int pkt_manager_receive(int ingress, bytes_view_t pkt) {
  return ingress_pipeline_receive(
      ingress, std::nullopt, std::nullopt,
      {PKT_INSTANCE_TYPE_NORMAL, frame_t(pkt.begin(), pkt.end()), ++packet_id});
}

int pkt_manager_transmit(int egress, frame_t pkt) {
  rmt_transmit_cb.write(make_record<transmit_pkt_t>(std::move(pkt), egress));
  return 0;
}
