// The headers and fields of the P4 program, and where each lies in a packet and in the header
// buffer. Everything that packs or unpacks a field takes its offsets from here.
//
// In the header buffer a MAC address is its six bytes, and any other field a 4-byte word that
// holds the value in network byte order.
#pragma once

#include <array>
#include <cstdint>
#include <span>

// HEADER(name, is metadata)
#define RMT_HEADERS(HEADER)       \
  HEADER(ethernet, false)         \
  HEADER(ipv4, false)             \
  HEADER(standard_metadata, true) \
  HEADER(routing_metadata, true)

// FIELD(header, name, width in bits), in packet order
#define RMT_FIELDS(FIELD)                          \
  FIELD(ethernet, dstAddr, 48)                     \
  FIELD(ethernet, srcAddr, 48)                     \
  FIELD(ethernet, etherType, 16)                   \
  FIELD(ipv4, version, 4)                          \
  FIELD(ipv4, ihl, 4)                              \
  FIELD(ipv4, diffserv, 8)                         \
  FIELD(ipv4, totalLen, 16)                        \
  FIELD(ipv4, identification, 16)                  \
  FIELD(ipv4, flags, 3)                            \
  FIELD(ipv4, fragOffset, 13)                      \
  FIELD(ipv4, ttl, 8)                              \
  FIELD(ipv4, protocol, 8)                         \
  FIELD(ipv4, hdrChecksum, 16)                     \
  FIELD(ipv4, srcAddr, 32)                         \
  FIELD(ipv4, dstAddr, 32)                         \
  FIELD(standard_metadata, ingress_port, 9)        \
  FIELD(standard_metadata, packet_length, 32)      \
  FIELD(standard_metadata, egress_spec, 9)         \
  FIELD(standard_metadata, egress_port, 9)         \
  FIELD(standard_metadata, egress_instance, 32)    \
  FIELD(standard_metadata, instance_type, 32)      \
  FIELD(standard_metadata, clone_spec, 32)         \
  FIELD(standard_metadata, _padding, 5)            \
  FIELD(routing_metadata, nhop_ipv4, 32)           \
  FIELD(routing_metadata, packet_from_intranet, 1) \
  FIELD(routing_metadata, packet_to_internet, 1)   \
  FIELD(routing_metadata, _padding, 6)

// The fields of standard_metadata that the packet path itself reads and writes.
#define RMT_INTRINSIC_FIELDS(FIELD) \
  FIELD(ingress_port)               \
  FIELD(packet_length)              \
  FIELD(egress_spec)                \
  FIELD(egress_port)                \
  FIELD(instance_type)              \
  FIELD(clone_spec)

// As in RMT_HEADER_INSTANCE_ipv4.
#define ENUMERATOR(header, is_metadata) RMT_HEADER_INSTANCE_##header,
enum rmt_header_instance_t {
  RMT_HEADER_INSTANCE_NONE,
  RMT_HEADERS(ENUMERATOR) RMT_HEADER_INSTANCE_COUNT
};
#undef ENUMERATOR

// As in RMT_FIELD_INSTANCE_ipv4_dstAddr.
#define ENUMERATOR(header, field, width) RMT_FIELD_INSTANCE_##header##_##field,
enum rmt_field_instance_t {
  RMT_FIELD_INSTANCE_NONE,
  RMT_FIELDS(ENUMERATOR) RMT_FIELD_INSTANCE_COUNT
};
#undef ENUMERATOR

enum rmt_field_data_type_t {
  RMT_FIELD_DATA_TYPE_UINT32,
  RMT_FIELD_DATA_TYPE_BYTE_BUF,
  RMT_FIELD_DATA_TYPE_COUNT
};

enum rmt_field_list_t {
  RMT_FIELD_LIST_NONE,
  RMT_FIELD_LIST_ipv4_checksum_list,
  RMT_FIELD_LIST_COUNT
};

inline constexpr int PHV_WORD_SIZE = 4;

struct rmt_field_info_t {
  const char* name = nullptr;
  rmt_field_instance_t id = RMT_FIELD_INSTANCE_NONE;
  rmt_header_instance_t header = RMT_HEADER_INSTANCE_NONE;
  int bit_width = -1;
  int byte_offset_hdr = -1;
  int bit_offset_hdr = -1;  // Within that byte, from its most significant bit.
  int byte_offset_phv = -1;
  int byte_width_phv = -1;
  rmt_field_data_type_t data_type = RMT_FIELD_DATA_TYPE_COUNT;
};

struct rmt_header_info_t {
  const char* name = nullptr;
  bool is_metadata = false;
  int bit_width = -1;
  int byte_offset_phv = -1;
  int byte_width_phv = -1;
  int num_fields = -1;
  rmt_field_instance_t first_field = RMT_FIELD_INSTANCE_NONE;
};

// Indexed by rmt_field_instance_t. The offsets follow from the order and the widths.
inline constexpr auto rmt_fields = [] {
#define ROW(header, field, width) \
  {#header "_" #field, RMT_FIELD_INSTANCE_##header##_##field, RMT_HEADER_INSTANCE_##header, width},
  std::array<rmt_field_info_t, RMT_FIELD_INSTANCE_COUNT + 1> fields{
      {{"INVALID (0)"}, RMT_FIELDS(ROW){"INVALID (max)"}}};
#undef ROW
  int bit = 0;
  int phv_offset = 0;
  for (int id = 1; id < RMT_FIELD_INSTANCE_COUNT; ++id) {
    rmt_field_info_t& field = fields[id];
    if (field.header != fields[id - 1].header) bit = 0;
    const bool is_word = field.bit_width <= 8 * PHV_WORD_SIZE;
    field.byte_offset_hdr = bit / 8;
    field.bit_offset_hdr = bit % 8;
    field.byte_offset_phv = phv_offset;
    field.byte_width_phv = is_word ? PHV_WORD_SIZE : field.bit_width / 8;
    field.data_type = is_word ? RMT_FIELD_DATA_TYPE_UINT32 : RMT_FIELD_DATA_TYPE_BYTE_BUF;
    bit += field.bit_width;
    phv_offset += field.byte_width_phv;
  }
  return fields;
}();

// Indexed by rmt_header_instance_t.
inline constexpr auto rmt_headers = [] {
#define ROW(header, is_metadata) {#header, is_metadata, 0, 0, 0, 0},
  std::array<rmt_header_info_t, RMT_HEADER_INSTANCE_COUNT + 1> headers{
      {{"INVALID (0)"}, RMT_HEADERS(ROW){"INVALID (max)"}}};
#undef ROW
  for (int id = 1; id < RMT_FIELD_INSTANCE_COUNT; ++id) {
    const rmt_field_info_t& field = rmt_fields[id];
    rmt_header_info_t& header = headers[field.header];
    if (header.num_fields++ == 0) {
      header.first_field = field.id;
      header.byte_offset_phv = field.byte_offset_phv;
    }
    header.bit_width += field.bit_width;
    header.byte_width_phv += field.byte_width_phv;
  }
  return headers;
}();

inline constexpr int PHV_HEADERS_SIZE = rmt_headers[RMT_HEADER_INSTANCE_COUNT - 1].byte_offset_phv +
                                        rmt_headers[RMT_HEADER_INSTANCE_COUNT - 1].byte_width_phv;
static_assert(PHV_HEADERS_SIZE == 112);

constexpr int rmt_field_byte_offset_phv(rmt_field_instance_t field) {
  return rmt_fields[field].byte_offset_phv;
}

constexpr int rmt_field_byte_width_phv(rmt_field_instance_t field) {
  return rmt_fields[field].byte_width_phv;
}

constexpr rmt_field_data_type_t rmt_field_data_type(rmt_field_instance_t field) {
  return rmt_fields[field].data_type;
}

constexpr int rmt_header_instance_num_fields(rmt_header_instance_t header) {
  return rmt_headers[header].num_fields;
}

constexpr rmt_field_instance_t rmt_header_instance_first_field(rmt_header_instance_t header) {
  return rmt_headers[header].first_field;
}

constexpr std::span<const rmt_field_info_t> rmt_header_fields(rmt_header_instance_t header) {
  return std::span(rmt_fields)
      .subspan(rmt_header_instance_first_field(header), rmt_header_instance_num_fields(header));
}

// The bytes that a header takes when packed.
constexpr int rmt_header_size(rmt_header_instance_t header) {
  return rmt_headers[header].bit_width / 8;
}
