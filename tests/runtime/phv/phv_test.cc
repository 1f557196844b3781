/*
 * Pins down how packet fields and metadata lie in memory, and how bits move between their packed
 * and unpacked forms. The field and header tables are compared row by row with literal offsets,
 * the bit packing with a slow model, and the metadata routines with hand-written blocks of 25
 * bytes. In the unpacked form a field of up to 32 bits is a right-aligned big-endian word, on
 * which the expected words and masks rely. The remaining tests cover masked comparison, the lists
 * of fields to carry, and printed output.
 */
#include "runtime/phv/phv.h"

#include <random>

#include "runtime/phv/compare.h"
#include "runtime/phv/metadata.h"
#include "support/runtime_fixture.h"

namespace {

using testing::ElementsAre;
using Metadata = RuntimeFixture;

// Starts from a block of 0x55, so that a byte which metadata_dump leaves unwritten cannot pass for
// zeros or for all ones.
bytes_t packed(const metadata_unpacked_t& metadata) {
  metadata_block_t block;
  block.fill(0x55);
  metadata_dump(block, metadata);
  return {block.begin(), block.end()};
}

// The layout that a frame, a metadata block and the header buffer share.
TEST(Fields, LieWhereTheLayoutPutsThem) {
  // A row's index is its field id. The rows at both ends stand for ids that are no field, with
  // header 0 and -1 for each size and offset.
  const struct {
    const char* name;
    int header, bit_width, byte_offset_hdr, bit_offset_hdr, byte_offset_phv, byte_width_phv;
  } rows[] = {
      {"INVALID (0)", 0, -1, -1, -1, -1, -1},
      {"ethernet_dstAddr", 1, 48, 0, 0, 0, 6},
      {"ethernet_srcAddr", 1, 48, 6, 0, 6, 6},
      {"ethernet_etherType", 1, 16, 12, 0, 12, 4},
      {"ipv4_version", 2, 4, 0, 0, 16, 4},
      {"ipv4_ihl", 2, 4, 0, 4, 20, 4},
      {"ipv4_diffserv", 2, 8, 1, 0, 24, 4},
      {"ipv4_totalLen", 2, 16, 2, 0, 28, 4},
      {"ipv4_identification", 2, 16, 4, 0, 32, 4},
      {"ipv4_flags", 2, 3, 6, 0, 36, 4},
      {"ipv4_fragOffset", 2, 13, 6, 3, 40, 4},
      {"ipv4_ttl", 2, 8, 8, 0, 44, 4},
      {"ipv4_protocol", 2, 8, 9, 0, 48, 4},
      {"ipv4_hdrChecksum", 2, 16, 10, 0, 52, 4},
      {"ipv4_srcAddr", 2, 32, 12, 0, 56, 4},
      {"ipv4_dstAddr", 2, 32, 16, 0, 60, 4},
      {"standard_metadata_ingress_port", 3, 9, 0, 0, 64, 4},
      {"standard_metadata_packet_length", 3, 32, 1, 1, 68, 4},
      {"standard_metadata_egress_spec", 3, 9, 5, 1, 72, 4},
      {"standard_metadata_egress_port", 3, 9, 6, 2, 76, 4},
      {"standard_metadata_egress_instance", 3, 32, 7, 3, 80, 4},
      {"standard_metadata_instance_type", 3, 32, 11, 3, 84, 4},
      {"standard_metadata_clone_spec", 3, 32, 15, 3, 88, 4},
      {"standard_metadata__padding", 3, 5, 19, 3, 92, 4},
      {"routing_metadata_nhop_ipv4", 4, 32, 0, 0, 96, 4},
      {"routing_metadata_packet_from_intranet", 4, 1, 4, 0, 100, 4},
      {"routing_metadata_packet_to_internet", 4, 1, 4, 1, 104, 4},
      {"routing_metadata__padding", 4, 6, 4, 2, 108, 4},
      {"INVALID (max)", 0, -1, -1, -1, -1, -1},
  };
  // Stops on a mismatch, because the loop reads rmt_fields with an index taken from rows.
  ASSERT_EQ(std::size(rows), rmt_fields.size());
  for (int id = 0; id < std::ssize(rows); ++id) {
    const auto& row = rows[id];
    const rmt_field_info_t& field = rmt_fields[id];
    const auto field_id = static_cast<rmt_field_instance_t>(id);
    SCOPED_TRACE(row.name);
    EXPECT_STREQ(field.name, row.name);
    EXPECT_EQ(field.header, row.header);
    EXPECT_EQ(field.bit_width, row.bit_width);
    EXPECT_EQ(field.byte_offset_hdr, row.byte_offset_hdr);
    EXPECT_EQ(field.bit_offset_hdr, row.bit_offset_hdr);
    EXPECT_EQ(rmt_field_byte_offset_phv(field_id), row.byte_offset_phv);
    EXPECT_EQ(rmt_field_byte_width_phv(field_id), row.byte_width_phv);
    const bool is_mac = id == 1 || id == 2;
    const bool is_marker = row.header == 0;
    EXPECT_EQ(rmt_field_data_type(field_id), is_marker ? RMT_FIELD_DATA_TYPE_COUNT
                                             : is_mac  ? RMT_FIELD_DATA_TYPE_BYTE_BUF
                                                       : RMT_FIELD_DATA_TYPE_UINT32);
    // Shifting in 64 bits also works for width 32, where a 32-bit shift by the width would be
    // undefined. Width 13 shifts by 51 and gives 0x1fff. Markers must be excluded first, as their
    // width of -1 would shift by 65.
    const uint32_t mask = is_marker || is_mac ? 0 : uint32_t(~uint64_t{0} >> (64 - row.bit_width));
    // The mask is in network order, so that of an 8-bit field has the bytes 00 00 00 ff.
    EXPECT_EQ(rmt_field_mask(field_id), htonl(mask));
  }

  // Each real header begins where the one before it ends, in bytes and in field ids. ipv4 takes
  // bytes 16 to 63 and ids 4 to 15, so standard_metadata begins at byte 64 with id 16.
  const struct {
    const char* name;
    int bit_width, byte_offset_phv, byte_width_phv, num_fields, first_field;
    bool is_metadata;
  } headers[] = {
      {"INVALID (0)", -1, -1, -1, -1, 0, false},
      {"ethernet", 112, 0, 16, 3, 1, false},
      {"ipv4", 160, 16, 48, 12, 4, false},
      {"standard_metadata", 160, 64, 32, 8, 16, true},
      {"routing_metadata", 40, 96, 16, 4, 24, true},
      {"INVALID (max)", -1, -1, -1, -1, 0, false},
  };
  ASSERT_EQ(std::size(headers), rmt_headers.size());
  for (int id = 0; id < std::ssize(headers); ++id) {
    const auto& row = headers[id];
    const rmt_header_info_t& header = rmt_headers[id];
    const auto header_id = static_cast<rmt_header_instance_t>(id);
    SCOPED_TRACE(row.name);
    EXPECT_STREQ(header.name, row.name);
    EXPECT_EQ(header.bit_width, row.bit_width);
    EXPECT_EQ(header.byte_offset_phv, row.byte_offset_phv);
    EXPECT_EQ(header.byte_width_phv, row.byte_width_phv);
    EXPECT_EQ(rmt_header_instance_num_fields(header_id), row.num_fields);
    EXPECT_EQ(rmt_header_instance_first_field(header_id), row.first_field);
    EXPECT_EQ(header.is_metadata, row.is_metadata);
  }
}

TEST(Packing, AgreesWithABitByBitModelAtEveryOffsetAndWidth) {
  // The fixed seed makes a failure repeatable.
  std::mt19937 random(4);
  for (int offset = 0; offset < 8; ++offset) {
    for (int width = 1; width <= 32; ++width) {
      // Exactly as long as the field, so that the address sanitizer sees one byte too many.
      bytes_t bytes((offset + width + 7) / 8);
      for (uint8_t& byte : bytes) byte = random();
      // Bits are numbered from the most significant bit of the first byte, so bit 9 is the 0x40
      // bit of byte 1.
      const auto bit = [](const bytes_t& from, int i) { return from[i / 8] >> (7 - i % 8) & 1; };
      uint32_t value = 0;
      for (int i = 0; i < width; ++i) value = value << 1 | bit(bytes, offset + i);

      bytes_t word(4);
      EXTRACT_UINT32(word.data(), bytes.data(), offset, width);
      ASSERT_EQ(word, big_endian(value, 4)) << offset << "+" << width;

      // All ones, so that the check below can tell the bits that were kept from those that were
      // cleared.
      bytes_t repacked(bytes.size(), 0xff);
      // Sets the bits above the field's width, which packing has to ignore: width 3 and value 5
      // give the word 0xfffffffd.
      word = big_endian(~uint64_t{0} << width | value, 4);
      deparse_uint32(repacked.data(), word.data(), offset, width);
      for (int i = 0; i < 8 * std::ssize(bytes); ++i) {
        // Bits before the field survive, and the rest of its last byte is cleared. With offset 3
        // and width 2, bits 0 to 2 stay 1 and bits 5 to 7 become 0. Fields that share a byte must
        // therefore be packed from left to right.
        const int expected = i < offset ? 1 : i < offset + width ? bit(bytes, i) : 0;
        ASSERT_EQ(bit(repacked, i), expected) << offset << "+" << width << ", bit " << i;
      }
    }
  }
}

TEST(Compare, HonoursLengthAndMask) {
  // The values differ in the last bit of byte 3 and again in byte 5. The mask hides just the first
  // difference, so lengths 4 and 5 then match and 6 does not. A result of 1 means equal.
  const bytes_t a = hex("0000 0800 0102"), b = hex("0000 0801 0103");
  EXPECT_EQ(cmp_values(a.data(), b.data(), 3, nullptr), 1);
  EXPECT_EQ(cmp_values(a.data(), b.data(), 4, nullptr), 0);
  EXPECT_EQ(cmp_values(a.data(), b.data(), 6, nullptr), 0);
  const bytes_t mask = hex("ffff fffe ffff");
  EXPECT_EQ(cmp_values(a.data(), b.data(), 4, mask.data()), 1);
  EXPECT_EQ(cmp_values(a.data(), b.data(), 5, mask.data()), 1);
  EXPECT_EQ(cmp_values(a.data(), b.data(), 6, mask.data()), 0);
}

TEST(Phv, CleanLeavesOnlyTheStandardMetadataCarried) {
  phv_data_t phv = phv_init(0, PIPELINE_TYPE_INGRESS);
  metadata_recirc_add_field(phv.metadata_recirc, RMT_FIELD_INSTANCE_ipv4_ttl);
  metadata_recirc_add_field(phv.metadata_resubmit, RMT_FIELD_INSTANCE_ipv4_ttl);
  phv_clean(phv);
  // A digest begins with the number of its ids, so an empty list gives a single 0.
  EXPECT_THAT(metadata_recirc_digest(phv.metadata_resubmit), ElementsAre(0));

  metadata_recirc_set_t& set = phv.metadata_recirc;
  metadata_recirc_add_header(set, RMT_HEADER_INSTANCE_standard_metadata);
  // The second removal finds nothing and must change nothing.
  for (int i = 0; i < 2; ++i) {
    metadata_recirc_remove_field(set, RMT_FIELD_INSTANCE_standard_metadata_egress_spec);
  }
  // After the count of 7 come ids 16 to 23 without 18, the removed field. Id 11, ipv4_ttl, would
  // show here if phv_clean had kept it.
  EXPECT_THAT(metadata_recirc_digest(set), ElementsAre(7, 16, 17, 19, 20, 21, 22, 23));
}

TEST(Phv, PrintsAddressesAndWords) {
  phv_data_t phv = phv_init(0, PIPELINE_TYPE_INGRESS);
  // Byte 5 is the last of the six address bytes, and byte 47 is the low byte of the TTL word that
  // begins at 44.
  phv.headers[5] = 0xab;
  phv.headers[47] = 64;
  testing::internal::CaptureStdout();
  fields_print(phv, RMT_FIELD_INSTANCE_ethernet_dstAddr);
  fields_print(phv, RMT_FIELD_INSTANCE_ipv4_ttl);
  EXPECT_EQ(testing::internal::GetCapturedStdout(),
            "ethernet_dstAddr: 0x0000000000ab, ipv4_ttl: 0x00000040, ");
}

TEST_F(Metadata, BlocksHaveTheirFixedLayout) {
  // The words follow field ids 16 to 27. In the first row port 3 takes nine bits, 000000011, which
  // makes byte 0 0x01 and sets the top bit of byte 1. The length 60 starts at the next bit and so
  // shows as 0x1e in byte 4. The last row has each field at its maximum and must fill the block,
  // which proves that no bit lies unused between fields.
  const struct {
    std::array<uint32_t, 12> words;
    bytes_t block;
  } cases[] = {
      {{3, 60, 2, 2, 0, 0, 0, 0, ip(10, 0, 0, 1), 1, 1, 0},
       hex("018000001e008040") + bytes_t(12) + hex("0a000001c0")},
      {{0, 0, 511}, bytes_t(5) + hex("7fc0") + bytes_t(18)},
      {{0, 0, 0, 0, 0, 0, 5}, bytes_t(19) + hex("a0") + bytes_t(5)},
      {{511, ~0u, 511, 511, ~0u, ~0u, ~0u, 31, ~0u, 1, 1, 63}, bytes_t(25, 0xff)},
  };
  for (const auto& [words, bytes] : cases) {
    metadata_unpacked_t metadata;
    for (int i = 0; i < 12; ++i) store_big_endian(std::span(metadata).subspan(4 * i, 4), words[i]);
    EXPECT_EQ(packed(metadata), bytes);

    metadata_block_t block;
    std::copy(bytes.begin(), bytes.end(), block.begin());
    metadata_unpacked_t unpacked{};
    metadata_extract(unpacked, block, std::nullopt);
    EXPECT_EQ(unpacked, metadata);
  }
}

TEST_F(Metadata, AListRestoresOnlyItsMetadataFields) {
  rmt_log_level_set(P4_LOG_LEVEL_TRACE);
  metadata_block_t block;
  block.fill(0xff);
  metadata_unpacked_t metadata{};
  // The list is a count followed by ids. Id 2 is an Ethernet address and is passed over, while 18
  // and 26 are restored. As the block is all ones, a further restored field would leave its bits
  // in the packed result.
  metadata_extract(metadata, block, carried_list_t{3, 2, 18, 26});
  EXPECT_EQ(packed(metadata), bytes_t(5) + hex("7fc0") + bytes_t(17) + hex("40"));
  EXPECT_EQ(take_log(),
            "metadata_extract: extracting metadata field standard_metadata_egress_spec\n"
            "metadata_extract: extracting metadata field routing_metadata_packet_to_internet\n");
}

}  // namespace
