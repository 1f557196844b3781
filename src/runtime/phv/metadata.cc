#include "runtime/phv/metadata.h"

#include "runtime/instance.h"

namespace {

constexpr int ROUTING_WORDS =
    metadata_word_offset(rmt_header_instance_first_field(RMT_HEADER_INSTANCE_routing_metadata));

}  // namespace

void metadata_extract_full(metadata_unpacked_t& meta, const metadata_block_t& hdr) {
  _extract_standard_metadata(meta.data(), hdr.data());
  _extract_routing_metadata(&meta[ROUTING_WORDS], &hdr[METADATA_ROUTING_OFFSET]);
}

void metadata_extract_listed(std::span<uint8_t, METADATA_UNPACKED_SIZE> meta,
                             const metadata_block_t& hdr, const carried_list_t& list,
                             const char* caller) {
  const metadata_recirc_set_t set = metadata_recirc_init(list);
  for (const rmt_field_info_t& field : rmt_fields) {
    if (!rmt_headers[field.header].is_metadata || !metadata_recirc_is_valid(set, field.id))
      continue;
    RMT_LOG(TRACE, "%s: extracting metadata field %s\n", caller, field.name);
    const bool is_routing = field.header == RMT_HEADER_INSTANCE_routing_metadata;
    extract_field(field, &meta[metadata_word_offset(field.id)],
                  &hdr[is_routing ? METADATA_ROUTING_OFFSET : 0]);
  }
}

void metadata_extract(metadata_unpacked_t& meta, const metadata_block_t& hdr,
                      const optional_list_t& metadata_recirc) {
  if (metadata_recirc) {
    metadata_extract_listed(meta, hdr, *metadata_recirc, "metadata_extract");
  } else {
    metadata_extract_full(meta, hdr);
  }
}

void metadata_dump(metadata_block_t& hdr, const metadata_unpacked_t& src) {
  _deparse_standard_metadata(src.data(), hdr.data());
  _deparse_routing_metadata(&src[ROUTING_WORDS], &hdr[METADATA_ROUTING_OFFSET]);
}
