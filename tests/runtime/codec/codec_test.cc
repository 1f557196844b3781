#include <random>

#include "runtime/codec/calculations.h"
#include "runtime/codec/checksums.h"
#include "runtime/codec/deparser.h"
#include "runtime/codec/parser.h"
#include "support/runtime_fixture.h"

namespace {

class Codec : public RuntimeFixture {
 protected:
  void parse(bytes_t bytes) {
    frame = std::move(bytes);
    phv_clean(phv);
    parser_parse_pkt(phv, frame, parse_state_start);
  }

  bytes_t frame;
  phv_data_t phv = phv_init(0, PIPELINE_TYPE_INGRESS);
};

TEST_F(Codec, EveryLengthStopsAtTheLastHeaderThatFitsAndDeparsesUnchanged) {
  std::mt19937 random(5);
  for (const int ether_type : {0x0800, 0x0801, 0x0008}) {
    bytes_t whole = bytes_t(12) + big_endian(ether_type, 2) + bytes_t(30);
    for (size_t i = 0; i < whole.size(); ++i) {
      if (i / 2 != 6) whole[i] = random();
    }
    for (size_t size = 0; size <= whole.size(); ++size) {
      parse({whole.begin(), whole.begin() + size});
      const bool has_ipv4 = size >= 34 && ether_type == 0x0800;
      EXPECT_EQ(phv_is_valid_header(phv, RMT_HEADER_INSTANCE_ethernet), size >= 14) << size;
      EXPECT_EQ(phv_is_valid_header(phv, RMT_HEADER_INSTANCE_ipv4), has_ipv4) << size;
      EXPECT_EQ(phv.payload.size(), size - (has_ipv4 ? 34 : size >= 14 ? 14 : 0));
      EXPECT_EQ(deparser_produce_pkt(phv), frame);
    }
  }
}

TEST_F(Codec, ChecksumCoversTheOptionsThatTheFrameHolds) {
  const bytes_t ethernet = bytes_t(12) + hex("0800");
  const bytes_t with_options = ipv4_frame_t{.options = hex("0707 0400 0000 0000")}.bytes();
  bytes_t option_changed = with_options;
  ++option_changed[36];
  const struct {
    const char* name;
    bytes_t frame;
    int correct;
  } cases[] = {
      {"plain", ethernet + hex("4500 0073 0000 4000 4011 b861 c0a8 0001 c0a8 00c7"), 1},
      {"wrong", ethernet + hex("4500 0073 0000 4000 4011 b862 c0a8 0001 c0a8 00c7"), 0},
      {"options", with_options, 1},
      {"an option changed", option_changed, 0},
      {"options cut off", ethernet + hex("4600 0073 0000 4000 4011 b761 c0a8 0001 c0a8 00c7 ff"),
       1},
      {"not IPv4", bytes_t(60), 0},
  };
  for (const auto& test : cases) {
    parse(test.frame);
    EXPECT_EQ(verify_checksums(phv), test.correct) << test.name;
    update_checksums(phv);
    EXPECT_EQ(verify_checksums(phv), 1) << test.name;
  }
}

TEST(Csum16, AgreesWithAPlainSumAtEveryLength) {
  std::mt19937 random(6);
  for (size_t size = 0; size < 70; ++size) {
    bytes_t bytes(size);
    uint32_t sum = 0;
    for (size_t i = 0; i < size; ++i) {
      bytes[i] = random() | 0xc0;  // Large, so that sums carry.
      sum += bytes[i] << (i % 2 == 0 ? 8 : 0);
    }
    while (sum >> 16) sum = (sum & 0xffff) + (sum >> 16);
    EXPECT_EQ(ntohs(csum16(bytes)), 0xffff - sum) << size;
  }
}

TEST_F(Codec, ADigestAlignsEachFieldToTheLeft) {
  parse(ipv4_frame_t{}.bytes());
  fields_set_ingress_port(phv, 3);
  fields_set_packet_length(phv, 60);
  fields_set_egress_spec(phv, 2);
  fields_set_egress_port(phv, 2 + 512);
  fields_set_clone_spec(phv, 5);
  const auto digest_of = [&](const carried_list_t& list) {
    pkt_digest_t digest;
    deparser_extract_digest(phv, list, digest);
    return bytes_t(digest.buffer.begin(), digest.buffer.begin() + digest.length);
  };
  EXPECT_EQ(digest_of(metadata_recirc_digest(phv.metadata_recirc)),
            hex("0180 0000003c 0100 0100 00000000 00000000 00000005 00"));
  EXPECT_EQ(digest_of({3, 2, 5, 9}), hex("020000000050 50 40"));
  EXPECT_EQ(digest_of({0}), bytes_t());
}

TEST(PrintPkt, SeparatesBytesWithColons) {
  testing::internal::CaptureStdout();
  print_pkt(hex("0aff00"));
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "0A:FF:00\n");
}

}  // namespace
