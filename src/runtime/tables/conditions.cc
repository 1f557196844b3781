#include "runtime/tables/tables.h"

namespace {

bool both_flags_are(const phv_data_t& phv, uint32_t value) {
  return fields_get_value(phv, RMT_FIELD_INSTANCE_routing_metadata_packet_from_intranet) == value &&
         fields_get_value(phv, RMT_FIELD_INSTANCE_routing_metadata_packet_to_internet) == value;
}

}  // namespace

void tables_apply__condition_0(phv_data_t& phv) {
  if (both_flags_are(phv, 1)) {
    tables_apply_outgoing_src_replacement(phv);
  } else {
    tables_apply__condition_1(phv);
  }
}

void tables_apply__condition_1(phv_data_t& phv) {
  if (both_flags_are(phv, 0)) {
    tables_apply_incoming_dst_replacement(phv);
  } else {
    tables_apply_ipv4_lpm(phv);
  }
}
