// What the ingress and the egress pipelines have in common, and the rule that keeps the packet
// path from stalling.
#pragma once

#include <array>
#include <memory>
#include <string>

#include "runtime/codec/deparser.h"
#include "runtime/codec/parser.h"
#include "runtime/instance.h"
#include "runtime/packet.h"
#include "util/fifo.h"
#include "util/owned.h"
#include "util/thread.h"

// The slots of every FIFO of the packet path but the egress ones.
inline constexpr int FIFO_SLOTS = 1024;

// One pipeline thread. Only its FIFO is touched by others.
template <typename Record>
struct pipeline_t {
  pipeline_t(const char* name, int slots, ApplyTableFn table_entry_fn, const phv_data_t& phv)
      : name(name), cb_in(slots), table_entry_fn(table_entry_fn), phv(phv) {}

  const char* name;
  fifo_t<Record> cb_in;
  ParseStateFn parse_state_start = ::parse_state_start;
  ApplyTableFn table_entry_fn;  // Null where the parser names the first table.
  DeparseFn deparse_fn = deparser_produce_pkt;
  phv_data_t phv;
};

template <typename Record>
using pipeline_array_t = std::array<pipeline_t<Record>*, PIPELINE_COUNT>;

template <typename Record>
pipeline_t<Record>& pipeline_of_port(const pipeline_array_t<Record>& pipelines, int port) {
  return *pipelines[static_cast<unsigned>(port) % PIPELINE_COUNT];
}

// Starts the pipeline's thread.
template <typename Record>
void pipeline_start(pipeline_t<Record>& pipeline, int index, void (*loop)(pipeline_t<Record>&)) {
  start_thread(pipeline.name + ("-" + std::to_string(index)),
               [&pipeline, loop] { loop(pipeline); });
}

// Waits for the next record, and resets the vector for it.
template <typename Record>
std::unique_ptr<Record> pipeline_dequeue(pipeline_t<Record>& pipeline) {
  std::unique_ptr<Record> record = pipeline.cb_in.read();
  RMT_LOG(TRACE, "%s_pipeline: packet dequeued\n", pipeline.name);
  phv_clean(pipeline.phv);
  pipeline.phv.packet_id = record->pkt.pkt_id;
  return record;
}

// A packet that moves forward waits for room. One that goes back to its own or an earlier stage
// never does, as the room might be waiting for its writer: it is dropped instead.
template <typename Record>
void pipeline_admit(fifo_t<Record>& fifo, std::unique_ptr<Record> record, bool closes_cycle,
                    const char* stage) {
  if (!closes_cycle) {
    fifo.write(std::move(record));
  } else if (!fifo.try_write(std::move(record))) {
    RMT_LOG(WARN, "%s: no room, dropping re-entering packet\n", stage);
  }
}
