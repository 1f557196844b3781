// The eight ingress pipelines: parse, apply the ingress tables, deparse, hand over to queuing.
//
// Their FIFOs are written by whoever calls rmt_process_pkt, by the egress threads (recirculation)
// and by their own readers (resubmission).
#pragma once

#include <optional>

#include "runtime/packet.h"
#include "runtime/phv/metadata.h"

int ingress_pipeline_init();

// Metadata is restored only when there is both a block and a list. Only a normal packet waits for
// room; any other is dropped without it. Returns 0.
int ingress_pipeline_receive(int ingress, const std::optional<metadata_block_t>& metadata,
                             optional_list_t metadata_recirc, buffered_pkt_t pkt);
