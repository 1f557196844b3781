/*
 * Computes the IPv4 header checksum afresh from the header vector, then either compares it with
 * the checksum field or stores it there.
 */
#include "runtime/codec/checksums.h"

#include "runtime/codec/calculations.h"
#include "runtime/phv/compare.h"

namespace {

constexpr rmt_field_instance_t CHECKSUM = RMT_FIELD_INSTANCE_ipv4_hdrChecksum;

int verify_ipv4_hdrChecksum_0(const phv_data_t& phv) {
  const calculation_result_t result = calculations_ipv4_checksum(phv);
  return cmp_values(result.data(), fields_get(phv, CHECKSUM), PHV_WORD_SIZE, nullptr);
}

void update_ipv4_hdrChecksum_0(phv_data_t& phv) {
  const calculation_result_t result = calculations_ipv4_checksum(phv);
  // The setter takes a whole word, so the mask keeps only the bits that belong to the field.
  phv_buf_field_uint32_set(phv, rmt_field_byte_offset_phv(CHECKSUM),
                           load_word(result.data()) & rmt_field_mask(CHECKSUM));
}

}  // namespace

int verify_checksums(const phv_data_t& phv) { return verify_ipv4_hdrChecksum_0(phv); }

void update_checksums(phv_data_t& phv) { update_ipv4_hdrChecksum_0(phv); }
