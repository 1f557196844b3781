// The one thread between ingress and egress. It sends a clone to the port of its mirror id and any
// other packet to its egress specification, or drops it.
//
// Its FIFO is written by the ingress threads, the egress threads and the mirroring thread.
#pragma once

#include "runtime/packet.h"
#include "runtime/phv/metadata.h"

void queuing_init();

// An egress clone or a coalesced packet is dropped when there is no room; any other waits for it.
// Returns 0.
int queuing_receive(const metadata_block_t& metadata, optional_list_t metadata_recirc,
                    buffered_pkt_t pkt);
