// The eight egress pipelines: parse again, apply send_frame, update the checksum, deparse, and
// then drop, recirculate or transmit. Only the queuing thread writes their FIFOs.
#pragma once

#include "runtime/packet.h"
#include "runtime/phv/metadata.h"

int egress_pipeline_init();

// Waits for room. Returns 0.
int egress_pipeline_receive(int egress, const metadata_block_t& metadata,
                            optional_list_t metadata_recirc, buffered_pkt_t pkt);

// Resizes every egress FIFO, dropping the newest packets that no longer fit. Returns 1 unless
// `slots` is positive.
int egress_pipeline_set_drop_tail_threshold(int slots);

// Records a pacing interval, which nothing applies. Returns 1 unless the rate is positive.
int egress_pipeline_set_packets_per_sec(int packets_per_sec);

// The packets waiting in the FIFO that serves this port.
int egress_pipeline_count(int egress);
