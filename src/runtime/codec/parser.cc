#include "runtime/codec/parser.h"

#include <utility>

#include "runtime/instance.h"
#include "runtime/phv/compare.h"
#include "runtime/tables/tables.h"

namespace {

constexpr uint8_t ETHERTYPE_IPV4[PHV_WORD_SIZE] = {0x00, 0x00, 0x08, 0x00};
constexpr ApplyTableFn FIRST_TABLE = tables_apply_check_packet_from_intranet;

// As in extract_ipv4.
#define DEFINE_EXTRACT(header, is_metadata)                                                        \
  void extract_##header(phv_data_t& phv, const uint8_t* hdr) {                                     \
    _extract_##header(get_phv_ptr(phv, rmt_headers[RMT_HEADER_INSTANCE_##header].byte_offset_phv), \
                      hdr);                                                                        \
    phv_set_valid_header(phv, RMT_HEADER_INSTANCE_##header);                                       \
  }
RMT_HEADERS(DEFINE_EXTRACT)

// Takes a header's bytes off the front of the payload; null when they are not all there. Every
// byte that the parser reads from a frame passes this check.
const uint8_t* consume(phv_data_t& phv, rmt_header_instance_t header) {
  const size_t size = rmt_header_size(header);
  if (phv.payload.size() < size) return nullptr;
  return std::exchange(phv.payload, phv.payload.subspan(size)).data();
}

const uint8_t* build_key_parse_ethernet(const phv_data_t& phv) {
  return fields_get(phv, PHV_GET_FIELD(phv, RMT_FIELD_INSTANCE_ethernet_etherType));
}

void parser_extract_metadata_full(phv_data_t& phv, const metadata_block_t& block) {
  RMT_LOG(TRACE, "extracting all metadata for %p\n", static_cast<const void*>(block.data()));
  extract_standard_metadata(phv, block.data());
  extract_routing_metadata(phv, &block[METADATA_ROUTING_OFFSET]);
}

void parser_extract_metadata(phv_data_t& phv, const metadata_block_t& block,
                             const optional_list_t& metadata_recirc) {
  RMT_LOG(TRACE, "extracting metadata\n");
  if (metadata_recirc) {
    metadata_extract_listed(std::span(phv.headers).last<METADATA_UNPACKED_SIZE>(), block,
                            *metadata_recirc, "parser_extract_metadata");
  } else {
    parser_extract_metadata_full(phv, block);
  }
}

}  // namespace

ApplyTableFn parse_state_start(phv_data_t& phv) {
  RMT_LOG(TRACE, "parsing start\n");
  return parse_state_parse_ethernet(phv);
}

ApplyTableFn parse_state_parse_ethernet(phv_data_t& phv) {
  RMT_LOG(TRACE, "parsing parse_ethernet\n");
  const uint8_t* const hdr = consume(phv, RMT_HEADER_INSTANCE_ethernet);
  if (!hdr) return FIRST_TABLE;
  extract_ethernet(phv, hdr);
  if (cmp_values(build_key_parse_ethernet(phv), ETHERTYPE_IPV4, PHV_WORD_SIZE, nullptr)) {
    return parse_state_parse_ipv4(phv);
  }
  return FIRST_TABLE;
}

ApplyTableFn parse_state_parse_ipv4(phv_data_t& phv) {
  RMT_LOG(TRACE, "parsing parse_ipv4\n");
  if (const uint8_t* const hdr = consume(phv, RMT_HEADER_INSTANCE_ipv4)) extract_ipv4(phv, hdr);
  return FIRST_TABLE;
}

ApplyTableFn parser_parse_pkt(phv_data_t& phv, bytes_view_t pkt, ParseStateFn start) {
  phv.payload = pkt;
  const ApplyTableFn first_table = start(phv);
  RMT_LOG(VERBOSE, "payload length: %zu\n", phv.payload.size());
  return first_table;
}

void parser_parse_metadata(phv_data_t& phv, const metadata_block_t& metadata,
                           const optional_list_t& metadata_recirc) {
  parser_extract_metadata(phv, metadata, metadata_recirc);
}
