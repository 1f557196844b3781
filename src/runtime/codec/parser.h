// The parse graph: ethernet, then ipv4 if the EtherType says so. It rejects nothing: a frame too
// short for a header stops at the last one that fits, and the rest is payload.
#pragma once

#include "runtime/phv/metadata.h"
#include "runtime/phv/phv.h"

// Parses on from the start of the vector's payload, and names the first ingress table.
using ParseStateFn = ApplyTableFn (*)(phv_data_t& phv);

ApplyTableFn parse_state_start(phv_data_t& phv);
ApplyTableFn parse_state_parse_ethernet(phv_data_t& phv);
ApplyTableFn parse_state_parse_ipv4(phv_data_t& phv);

// The vector's payload borrows from `pkt` until the packet has been deparsed.
ApplyTableFn parser_parse_pkt(phv_data_t& phv, bytes_view_t pkt, ParseStateFn start);

// Restores the listed metadata fields. Without a list it restores all, and marks both metadata
// headers valid.
void parser_parse_metadata(phv_data_t& phv, const metadata_block_t& metadata,
                           const optional_list_t& metadata_recirc);
