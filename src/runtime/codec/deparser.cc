/*
 * Writes headers through a moving position: each deparse function fills in one header and returns
 * where the next begins, so the order of the calls is the order of the bytes. A frame is sized
 * first and filled second, and both passes go by the same validity flags. Digests are built field
 * by field instead.
 */
#include "runtime/codec/deparser.h"

#include <algorithm>
#include <cstdio>

#include "runtime/instance.h"

namespace {

// As in deparse_ipv4. Returns the position after the header.
#define DEFINE_DEPARSE(header, is_metadata)                                                        \
  uint8_t* deparse_##header(const phv_data_t& phv, uint8_t* hdr) {                                 \
    RMT_LOG(TRACE, "deparsing " #header "\n");                                                     \
    _deparse_##header(get_phv_ptr(phv, rmt_headers[RMT_HEADER_INSTANCE_##header].byte_offset_phv), \
                      hdr);                                                                        \
    return hdr + rmt_header_size(RMT_HEADER_INSTANCE_##header);                                    \
  }
RMT_HEADERS(DEFINE_DEPARSE)

size_t compute_headers_length(const phv_data_t& phv) {
  size_t length = 0;
  // Must name the same headers as copy_headers, or the frame is too small for what is written.
  // Ethernet and IPv4 together give 14 + 20 = 34; IPv4 options count as payload.
  for (const auto header : {RMT_HEADER_INSTANCE_ethernet, RMT_HEADER_INSTANCE_ipv4}) {
    if (phv_is_valid_header(phv, header)) length += rmt_header_size(header);
  }
  return length;
}

int compute_metadata_length(const phv_data_t&) { return METADATA_BLOCK_SIZE; }

uint8_t* copy_headers(const phv_data_t& phv, uint8_t* pkt) {
  if (phv_is_valid_header(phv, RMT_HEADER_INSTANCE_ethernet)) pkt = deparse_ethernet(phv, pkt);
  if (phv_is_valid_header(phv, RMT_HEADER_INSTANCE_ipv4)) pkt = deparse_ipv4(phv, pkt);
  return pkt;
}

uint8_t* copy_metadata(const phv_data_t& phv, uint8_t* pkt) {
  RMT_LOG(TRACE, "copying metadata\n");
  // The inner call runs first, so standard metadata precedes routing metadata.
  return deparse_routing_metadata(phv, deparse_standard_metadata(phv, pkt));
}

}  // namespace

frame_t deparser_produce_pkt(const phv_data_t& phv) {
  frame_t frame(compute_headers_length(phv) + phv.payload.size());
  RMT_LOG(VERBOSE, "total length for outgoing pkt: %zu\n", frame.size());
  // copy_headers returns the position after the last header, which is where the payload goes.
  std::copy(phv.payload.begin(), phv.payload.end(), copy_headers(phv, frame.data()));
  return frame;
}

metadata_block_t deparser_produce_metadata(const phv_data_t& phv) {
  RMT_LOG(VERBOSE, "total length for outgoing meta: %d\n", compute_metadata_length(phv));
  // Zeroed, so bytes that no field covers have a fixed value.
  metadata_block_t block{};
  copy_metadata(phv, block.data());
  return block;
}

void deparser_extract_digest(const phv_data_t& phv, const carried_list_t& metadata_recirc,
                             pkt_digest_t& digest) {
  const metadata_recirc_set_t set = metadata_recirc_init(metadata_recirc);
  digest.length = 0;
  for (int id = RMT_FIELD_INSTANCE_NONE + 1; id < RMT_FIELD_INSTANCE_COUNT; ++id) {
    const rmt_field_info_t& field = rmt_fields[id];
    if (!metadata_recirc_is_valid(set, field.id)) continue;
    RMT_LOG(TRACE, "Extracting recirc-metadata field %s\n", field.name);
    deparse_field(field, &digest.buffer[digest.length], fields_get(phv, field.id), 0);
    // Each field starts on a fresh byte: after a 9-bit field the length grows by 2.
    digest.length += bytes_touched(0, field.bit_width);
  }
}

void print_pkt(bytes_view_t pkt) {
  for (size_t i = 0; i < pkt.size(); ++i) std::printf(i == 0 ? "%02X" : ":%02X", pkt[i]);
  std::putchar('\n');
}
