// Masks and meter settings, for the PD calls of tables that build masks or have meters. No call of
// `tarpon` uses them.
#pragma once

#include "runtime/tables/stateful.h"
#include "runtime/tables/table.h"
#include "tsw/pd.h"

// Clears the bits of `mask` that lie beyond the prefix.
void build_mask_check_packet_to_internet(
    table_key_t& mask, const p4_pd_tarpon_check_packet_to_internet_match_spec_t& match_spec);
void build_mask_ipv4_lpm(table_key_t& mask, const p4_pd_tarpon_ipv4_lpm_match_spec_t& match_spec);

// The committed rate and burst go to the green bucket, and the peak ones to the yellow.
p4_pd_status_t p4_pd_configure_packets_meter(meter_t& meter, int index,
                                             const p4_pd_packets_meter_spec_t& meter_spec);
p4_pd_status_t p4_pd_configure_bytes_meter(meter_t& meter, int index,
                                           const p4_pd_bytes_meter_spec_t& meter_spec);
