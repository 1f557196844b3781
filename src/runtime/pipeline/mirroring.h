// Mirroring maps a mirror id to the port that receives its clones, and optionally to a coalescing
// session. Controllers come in through tsw/pd.h.
//
// The egress threads write digests to its FIFO; the mirroring thread reads them and runs the
// sessions.
#pragma once

#include "runtime/packet.h"
#include "runtime/phv/phv.h"

void mirroring_init();

// Takes over an egress clone, whose mirror id is the vector's clone specification. Returns 0.
int mirroring_receive(const phv_data_t& phv, carried_list_t metadata_recirc, buffered_pkt_t pkt);
