#include "runtime/codec/calculations.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "runtime/packet.h"
#include "util/owned.h"

namespace {

constexpr size_t SCRATCH_SIZE = 4096;
constexpr size_t IPV4_FIXED_SIZE = rmt_header_size(RMT_HEADER_INSTANCE_ipv4);
constexpr size_t IHL_UNIT = 4;

// Indexed by the id of the header vector.
auto& _buffers = never_destroyed<std::vector<std::array<uint8_t, SCRATCH_SIZE>>>();

// The parser leaves the options at the front of the payload.
bytes_view_t ipv4_options(const phv_data_t& phv) {
  const size_t header_size = IHL_UNIT * fields_get_value(phv, RMT_FIELD_INSTANCE_ipv4_ihl);
  if (header_size <= IPV4_FIXED_SIZE || header_size > IPV4_FIXED_SIZE + phv.payload.size()) {
    return {};
  }
  return phv.payload.first(header_size - IPV4_FIXED_SIZE);
}

}  // namespace

void calculations_init() { _buffers.resize(size_t{2} * PIPELINE_COUNT); }

size_t build_input_ipv4_checksum(const phv_data_t& phv, uint8_t* buffer) {
  int bits = 0;
  for (const rmt_field_info_t& field : rmt_header_fields(RMT_HEADER_INSTANCE_ipv4)) {
    if (field.id == RMT_FIELD_INSTANCE_ipv4_hdrChecksum) continue;
    deparse_uint32(buffer + bits / 8, fields_get(phv, field.id), bits % 8, field.bit_width);
    bits += field.bit_width;
  }
  const bytes_view_t options = ipv4_options(phv);
  return std::copy(options.begin(), options.end(), buffer + bits / 8) - buffer;
}

calculation_result_t calculations_ipv4_checksum(const phv_data_t& phv) {
  uint8_t* const buffer = _buffers[phv.id].data();
  const uint16_t checksum = csum16({buffer, build_input_ipv4_checksum(phv, buffer)});
  calculation_result_t result;
  store_big_endian(result, ntohs(checksum));
  return result;
}

// A ones' complement sum comes out the same whatever the width and byte order of its terms, so
// this adds eight bytes at a time as they lie in memory.
uint16_t csum16(bytes_view_t buf) {
  uint64_t sum = 0;
  while (!buf.empty()) {
    uint64_t term = 0;
    const size_t size = std::min(buf.size(), sizeof term);
    std::memcpy(&term, buf.data(), size);
    buf = buf.subspan(size);
    sum += term;
    if (sum < term) ++sum;
  }
  while (sum > UINT16_MAX) sum = (sum & UINT16_MAX) + (sum >> 16);
  return static_cast<uint16_t>(~sum);
}
