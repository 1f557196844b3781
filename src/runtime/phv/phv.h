// The packet header vector: the working state of one packet inside one pipeline thread. Each
// thread owns one, and resets it for every packet.
#pragma once

#include <array>
#include <cstdint>

#include "runtime/phv/carried_fields.h"
#include "runtime/phv/fields.h"
#include "runtime/phv/packing.h"
#include "util/bytes.h"

enum pipeline_type_t { PIPELINE_TYPE_INGRESS, PIPELINE_TYPE_EGRESS };

struct phv_data_t {
  int id = 0;  // 0 to 7 in ingress, 8 to 15 in egress.
  uint64_t packet_id = 0;
  pipeline_type_t pipeline_type = PIPELINE_TYPE_INGRESS;

  std::array<uint8_t, PHV_HEADERS_SIZE> headers{};
  std::array<bool, RMT_HEADER_INSTANCE_COUNT> headers_valid{};
  bytes_view_t payload;  // What follows the parsed headers, still inside the received frame.

  // The program has no header stacks, so these never name anything.
  std::array<rmt_header_instance_t, 1> header_virtual_instances{RMT_HEADER_INSTANCE_NONE};
  std::array<rmt_field_instance_t, 1> field_virtual_instances{RMT_FIELD_INSTANCE_NONE};

  // What actions ask of the pipeline.
  bool deparser_drop_signal = false;
  bool resubmit_signal = false;
  uint32_t truncated_length = 0;            // 0 cuts nothing.
  metadata_recirc_set_t metadata_resubmit;  // Carried by a resubmitted copy.
  metadata_recirc_set_t metadata_recirc;    // Carried by a clone.

  int last_entry_hit = 0;  // The handle whose action ran last; -1 for a default action.
};

// Applies a table or a condition, and through it the rest of the control flow.
using ApplyTableFn = void (*)(phv_data_t& phv);

using byte_buf_t = uint8_t*;

phv_data_t phv_init(int phv_id, pipeline_type_t pipeline_type);
void phv_clean(phv_data_t& phv);
inline void reset_virtual_instances(phv_data_t&) {}

inline rmt_field_instance_t PHV_GET_FIELD(const phv_data_t& phv, rmt_field_instance_t field) {
  return field == RMT_FIELD_INSTANCE_NONE ? phv.field_virtual_instances[0] : field;
}

inline int phv_is_valid_header(const phv_data_t& phv, rmt_header_instance_t header_instance) {
  return phv.headers_valid[header_instance];
}

inline void phv_set_valid_header(phv_data_t& phv, rmt_header_instance_t header_instance) {
  phv.headers_valid[header_instance] = true;
}

// By offset into the header buffer. Words are as stored, in network byte order.

inline uint8_t* get_phv_ptr(phv_data_t& phv, int offset) { return &phv.headers[offset]; }

inline const uint8_t* get_phv_ptr(const phv_data_t& phv, int offset) {
  return &phv.headers[offset];
}

inline uint32_t phv_buf_field_uint32_get(const phv_data_t& phv, int byte_offset_phv) {
  return load_word(get_phv_ptr(phv, byte_offset_phv));
}

inline void phv_buf_field_uint32_set(phv_data_t& phv, int byte_offset_phv, uint32_t value) {
  store_word(get_phv_ptr(phv, byte_offset_phv), value);
}

inline byte_buf_t phv_buf_field_byte_buf_get(phv_data_t& phv, int byte_offset_phv) {
  return get_phv_ptr(phv, byte_offset_phv);
}

// By field. Values are in host byte order, and are cut to the field's width only when packed.

inline const uint8_t* fields_get(const phv_data_t& phv, rmt_field_instance_t field) {
  return get_phv_ptr(phv, rmt_field_byte_offset_phv(field));
}

inline uint32_t fields_get_value(const phv_data_t& phv, rmt_field_instance_t field) {
  return ntohl(phv_buf_field_uint32_get(phv, rmt_field_byte_offset_phv(field)));
}

inline void fields_set_value(phv_data_t& phv, rmt_field_instance_t field, uint32_t value) {
  phv_buf_field_uint32_set(phv, rmt_field_byte_offset_phv(field), htonl(value));
}

// As in fields_get_clone_spec and fields_set_clone_spec.
#define DEFINE_FIELD_ACCESSORS(field)                                           \
  inline uint32_t fields_get_##field(const phv_data_t& phv) {                   \
    return fields_get_value(phv, RMT_FIELD_INSTANCE_standard_metadata_##field); \
  }                                                                             \
  inline void fields_set_##field(phv_data_t& phv, uint32_t value) {             \
    fields_set_value(phv, RMT_FIELD_INSTANCE_standard_metadata_##field, value); \
  }
RMT_INTRINSIC_FIELDS(DEFINE_FIELD_ACCESSORS)
#undef DEFINE_FIELD_ACCESSORS

// Writes the field's name and value to standard output, not through the logger.
void fields_print(const phv_data_t& phv, rmt_field_instance_t field);
