// Coalescing sessions, driven by egress clones handed straight to mirroring.

#include "runtime/phv/carried_fields.h"
#include "runtime/pipeline/mirroring.h"
#include "support/runtime_fixture.h"

namespace {

constexpr int COALESCING_ID = 65529;
constexpr int EGRESS_PORT = 4;

class MirrorSessions : public RuntimeFixture {
 protected:
  static int attach(int mirror_id, int header_length, int min_pkt_size, int timeout) {
    const bytes_t header(16, 0xcc);
    return p4_pd_tarpon_mirroring_add_coalescing_session(
        mirror_id, EGRESS_PORT, header.data(), static_cast<int8_t>(header_length),
        static_cast<int16_t>(min_pkt_size), static_cast<int8_t>(timeout));
  }

  // An egress clone under `mirror_id` whose digest is `address`.
  static void clone(int mirror_id, uint32_t address) {
    phv_data_t phv = phv_init(PIPELINE_COUNT, PIPELINE_TYPE_EGRESS);
    fields_set_clone_spec(phv, mirror_id);
    fields_set_value(phv, RMT_FIELD_INSTANCE_ipv4_dstAddr, address);
    metadata_recirc_empty(phv.metadata_recirc);
    metadata_recirc_add_field(phv.metadata_recirc, RMT_FIELD_INSTANCE_ipv4_dstAddr);
    mirroring_receive(phv, metadata_recirc_digest(phv.metadata_recirc),
                      {PKT_INSTANCE_TYPE_EGRESS_CLONE, hex("00"), 0});
  }
};

TEST_F(MirrorSessions, APacketIsSentOnReachingItsSizeOrOnTimingOut) {
  take_log();
  ASSERT_EQ(attach(COALESCING_ID, 1, 11, 100), 0);
  EXPECT_EQ(take_log(),
            "adding coalescing session mirror_id: 65529, header_length: 1, min_pkt_size: 11\n"
            "adding mirroring mapping mirror_id -> egress_port: 65529 -> 4\n");
  clone(COALESCING_ID, 1);
  EXPECT_TRUE(eventually_logs("Queuing digest for mirror 65529 1\n"));
  EXPECT_TRUE(
      eventually_logs("Begin new packet for session 65529\n"
                      "Adding 4 bytes to 3 bytes in coalescing session 65529\n"));
  clone(COALESCING_ID, 2);
  EXPECT_EQ(transmitted().take(), (port_frame_t{EGRESS_PORT, hex("cc 0100 00000001 00000002")}));
  EXPECT_TRUE(
      eventually_logs("Adding 4 bytes to 7 bytes in coalescing session 65529\n"
                      "Sending coalesced packet of length 11 from mirror 65529\n"
                      "Sending coalesced packet of length 11 from coalescing session 65529\n"));

  ASSERT_EQ(attach(COALESCING_ID + 1, 2, 1500, 1), 0);
  clone(COALESCING_ID + 1, 3);
  EXPECT_EQ(transmitted().take(), (port_frame_t{EGRESS_PORT, hex("cccc 0100 00000003")}));
  EXPECT_TRUE(
      eventually_logs("Coalescing session timeout for mirror id 65530\n"
                      "Sending coalesced packet of length 8 from coalescing session 65530\n"));
}

// The ids of the sessions follow the offset, but only while they are mirror ids.
TEST_F(MirrorSessions, OnlyTheEightIdsFromTheOffsetOnTakeASession) {
  p4_pd_tarpon_mirroring_set_coalescing_sessions_offset(65530);
  EXPECT_EQ(attach(65529, 1, 11, 1), 1);
  EXPECT_EQ(attach(65536, 1, 11, 1), 1) << "not a mirror id";
  EXPECT_EQ(p4_pd_tarpon_mirroring_mapping_get_egress_port(0), -1);
  EXPECT_EQ(attach(65535, 1, 11, 1), 0);
  EXPECT_EQ(p4_pd_tarpon_mirroring_mapping_get_egress_port(65535), EGRESS_PORT);

  // A plain mapping later given a session keeps its id; deleting it leaves the session be.
  EXPECT_EQ(p4_pd_tarpon_mirroring_mapping_add(65530, 7), 0);
  EXPECT_EQ(attach(65530, 0, 5, 1), 0);
  EXPECT_EQ(p4_pd_tarpon_mirroring_mapping_get_egress_port(65530), EGRESS_PORT);
  clone(65530, 9);
  EXPECT_EQ(transmitted().take(), (port_frame_t{EGRESS_PORT, hex("0100 00000009")}));
  EXPECT_EQ(p4_pd_tarpon_mirror_session_delete(0, DEVICE, 65530), 0);
  EXPECT_EQ(p4_pd_tarpon_mirror_session_delete(0, DEVICE, 65530), 1);
  p4_pd_tarpon_mirroring_set_coalescing_sessions_offset(65528);
}

}  // namespace
