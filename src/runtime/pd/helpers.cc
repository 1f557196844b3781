#include "runtime/pd/helpers.h"

#include <algorithm>
#include <ratio>

namespace {

constexpr uint64_t TOKENS_PER_PACKET = 1;
constexpr uint64_t TOKENS_PER_KILOBIT = 1000 / 8;

void clear_beyond_prefix(table_key_t& mask, int prefix_length) {
  const int cleared = std::max(TABLE_KEY_BITS - prefix_length, 0);
  store_big_endian(mask, load_big_endian(mask) >> cleared << cleared);
}

// `rate` is per second; it and `burst` are in units of `tokens_per_unit`.
int configure_bucket(meter_t& meter, int index, meter_color_t color, uint32_t rate, uint32_t burst,
                     uint64_t tokens_per_unit) {
  const double tokens_per_usec = static_cast<double>(rate * tokens_per_unit) / std::micro::den;
  const uint64_t burst_tokens = std::min<uint64_t>(burst * tokens_per_unit, UINT32_MAX);
  return stateful_meter_set_queue(meter, index, tokens_per_usec, burst_tokens, color);
}

}  // namespace

void build_mask_check_packet_to_internet(
    table_key_t& mask, const p4_pd_tarpon_check_packet_to_internet_match_spec_t& match_spec) {
  clear_beyond_prefix(mask, match_spec.ipv4_dstAddr_prefix_length);
}

void build_mask_ipv4_lpm(table_key_t& mask, const p4_pd_tarpon_ipv4_lpm_match_spec_t& match_spec) {
  clear_beyond_prefix(mask, match_spec.ipv4_dstAddr_prefix_length);
}

p4_pd_status_t p4_pd_configure_packets_meter(meter_t& meter, int index,
                                             const p4_pd_packets_meter_spec_t& meter_spec) {
  return configure_bucket(meter, index, METER_EXCEED_ACTION_COLOR_GREEN, meter_spec.cir_pps,
                          meter_spec.cburst_pkts, TOKENS_PER_PACKET) |
         configure_bucket(meter, index, METER_EXCEED_ACTION_COLOR_YELLOW, meter_spec.pir_pps,
                          meter_spec.pburst_pkts, TOKENS_PER_PACKET);
}

p4_pd_status_t p4_pd_configure_bytes_meter(meter_t& meter, int index,
                                           const p4_pd_bytes_meter_spec_t& meter_spec) {
  return configure_bucket(meter, index, METER_EXCEED_ACTION_COLOR_GREEN, meter_spec.cir_kbps,
                          meter_spec.cburst_kbits, TOKENS_PER_KILOBIT) |
         configure_bucket(meter, index, METER_EXCEED_ACTION_COLOR_YELLOW, meter_spec.pir_kbps,
                          meter_spec.pburst_kbits, TOKENS_PER_KILOBIT);
}
