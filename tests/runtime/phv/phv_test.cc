#include "runtime/phv/phv.h"

#include <random>

#include "runtime/phv/compare.h"
#include "runtime/phv/metadata.h"
#include "support/runtime_fixture.h"

namespace {

using testing::ElementsAre;
using Metadata = RuntimeFixture;

bytes_t packed(const metadata_unpacked_t& metadata) {
  metadata_block_t block;
  block.fill(0x55);
  metadata_dump(block, metadata);
  return {block.begin(), block.end()};
}

TEST(Packing, AgreesWithABitByBitModelAtEveryOffsetAndWidth) {
  std::mt19937 random(4);
  for (int offset = 0; offset < 8; ++offset) {
    for (int width = 1; width <= 32; ++width) {
      // Exactly as long as the field, so that the address sanitizer sees one byte too many.
      bytes_t bytes((offset + width + 7) / 8);
      for (uint8_t& byte : bytes) byte = random();
      const auto bit = [](const bytes_t& from, int i) { return from[i / 8] >> (7 - i % 8) & 1; };
      uint32_t value = 0;
      for (int i = 0; i < width; ++i) value = value << 1 | bit(bytes, offset + i);

      bytes_t word(4);
      EXTRACT_UINT32(word.data(), bytes.data(), offset, width);
      ASSERT_EQ(word, big_endian(value, 4)) << offset << "+" << width;

      bytes_t repacked(bytes.size(), 0xff);
      word = big_endian(~uint64_t{0} << width | value, 4);
      deparse_uint32(repacked.data(), word.data(), offset, width);
      for (int i = 0; i < 8 * std::ssize(bytes); ++i) {
        const int expected = i < offset ? 1 : i < offset + width ? bit(bytes, i) : 0;
        ASSERT_EQ(bit(repacked, i), expected) << offset << "+" << width << ", bit " << i;
      }
    }
  }
}

TEST(Compare, HonoursLengthAndMask) {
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
  EXPECT_THAT(metadata_recirc_digest(phv.metadata_resubmit), ElementsAre(0));

  metadata_recirc_set_t& set = phv.metadata_recirc;
  metadata_recirc_add_header(set, RMT_HEADER_INSTANCE_standard_metadata);
  for (int i = 0; i < 2; ++i) {
    metadata_recirc_remove_field(set, RMT_FIELD_INSTANCE_standard_metadata_egress_spec);
  }
  EXPECT_THAT(metadata_recirc_digest(set), ElementsAre(7, 16, 17, 19, 20, 21, 22, 23));
}

TEST(Phv, PrintsAddressesAndWords) {
  phv_data_t phv = phv_init(0, PIPELINE_TYPE_INGRESS);
  phv.headers[5] = 0xab;
  phv.headers[47] = 64;
  testing::internal::CaptureStdout();
  fields_print(phv, RMT_FIELD_INSTANCE_ethernet_dstAddr);
  fields_print(phv, RMT_FIELD_INSTANCE_ipv4_ttl);
  EXPECT_EQ(testing::internal::GetCapturedStdout(),
            "ethernet_dstAddr: 0x0000000000ab, ipv4_ttl: 0x00000040, ");
}

TEST_F(Metadata, BlocksHaveTheirFixedLayout) {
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
  metadata_extract(metadata, block, carried_list_t{3, 2, 18, 26});
  EXPECT_EQ(packed(metadata), bytes_t(5) + hex("7fc0") + bytes_t(17) + hex("40"));
  EXPECT_EQ(take_log(),
            "metadata_extract: extracting metadata field standard_metadata_egress_spec\n"
            "metadata_extract: extracting metadata field routing_metadata_packet_to_internet\n");
}

}  // namespace
