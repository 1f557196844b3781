// Clones, resubmission, truncation and coalescing. No action of the program asks for them, so the
// tests supply their own.

#include <algorithm>

#include "runtime/packet.h"
#include "runtime/pipeline/egress.h"
#include "support/runtime_fixture.h"

namespace {

using testing::ElementsAre;
using testing::UnorderedElementsAre;

constexpr rmt_table_t INGRESS = RMT_TABLE_check_packet_from_intranet;
constexpr rmt_table_t EGRESS = RMT_TABLE_send_frame;
constexpr rmt_field_instance_t NEXT_HOP = RMT_FIELD_INSTANCE_routing_metadata_nhop_ipv4;
// With the usual offset, coalescing sessions have the mirror ids 65528 to 65535, and this is the
// second of them.
constexpr int COALESCING_ID = 65529;

// Actions cannot capture, so they take the mirror id from the frame's IPv4 identification.
void clone_originals(phv_data_t& phv, const action_data_t&) {
  // A clone passes through egress as well, and without this check it would be cloned again without
  // end.
  if (fields_get_instance_type(phv) != PKT_INSTANCE_TYPE_NORMAL) return;
  fields_set_clone_spec(phv, fields_get_value(phv, RMT_FIELD_INSTANCE_ipv4_identification));
}

// Shows egress's view of the metadata in the frame's addresses.
void reveal_metadata(phv_data_t& phv, const action_data_t&) {
  // In the tests below a source of 0 marks the packet itself, 1 an ingress clone, 2 an egress
  // clone, 4 a recirculated packet and 6 a resubmitted one.
  fields_set_value(phv, RMT_FIELD_INSTANCE_ipv4_srcAddr, fields_get_instance_type(phv));
  fields_set_value(phv, RMT_FIELD_INSTANCE_ipv4_dstAddr, fields_get_value(phv, NEXT_HOP));
}

class Reentry : public RuntimeFixture {
 protected:
  static std::vector<port_frame_t> take(int count) {
    std::vector<port_frame_t> frames;
    while (count-- > 0) frames.push_back(transmitted().take());
    return frames;
  }

  static int attach(int mirror_id, int header_length, int min_pkt_size, int timeout) {
    // Long enough that the refused header length of 17 still lies within the buffer.
    const bytes_t header(17, 0xcc);
    return p4_pd_tarpon_mirroring_add_coalescing_session(mirror_id, 4, header.data(), header_length,
                                                         min_pkt_size, timeout);
  }

  // Each digest is the frame's destination address.
  void digest_every_frame() {
    // The clone request starts the digest, the carried list says what goes into it, and the drop
    // signal keeps the original from leaving. The list is emptied first, so that the address is
    // its sole field.
    supply_action(EGRESS, [](phv_data_t& phv, const action_data_t& data) {
      clone_originals(phv, data);
      metadata_recirc_empty(phv.metadata_recirc);
      metadata_recirc_add_field(phv.metadata_recirc, RMT_FIELD_INSTANCE_ipv4_dstAddr);
      phv.deparser_drop_signal = fields_get_clone_spec(phv) != 0;
    });
  }
};

TEST_F(Reentry, MappingsAreReplacedAndDeletedByTheirLow16Bits) {
  EXPECT_EQ(p4_pd_tarpon_mirroring_mapping_add(5, 3), 0);
  EXPECT_EQ(take_log(), "adding mirroring mapping mirror_id -> egress_port: 5 -> 3\n");
  EXPECT_EQ(p4_pd_tarpon_mirror_session_create(0, DEVICE, PD_MIRROR_TYPE_NORM, PD_DIR_BOTH, 5, 4, 0,
                                               0, false, 0, 0, nullptr, 0),
            0);
  p4_pd_tarpon_clean_all(0, DEVICE);
  // The low 16 bits of 65541 are 5. The port is 4 because creating the session replaced the first
  // mapping, which the full clean then left in place.
  EXPECT_EQ(p4_pd_tarpon_mirroring_mapping_get_egress_port(65536 + 5), 4);
  EXPECT_EQ(p4_pd_tarpon_mirror_session_delete(0, DEVICE, 5), 0);
  // Deleting the session has already removed the mapping, so there is nothing left to delete and
  // the result is 1.
  EXPECT_EQ(p4_pd_tarpon_mirroring_mapping_delete(5), 1);
  EXPECT_EQ(p4_pd_tarpon_mirroring_mapping_get_egress_port(5), -1);
}

TEST_F(Reentry, AnIngressCloneIsTheFrameAsReceivedAndGoesFirst) {
  // The clone must show neither of these changes: it has the frame's own TTL and a next hop of 0,
  // while the original leaves with TTL 1 and next hop 77.
  supply_action(INGRESS, [](phv_data_t& phv, const action_data_t& data) {
    clone_originals(phv, data);
    fields_set_value(phv, RMT_FIELD_INSTANCE_ipv4_ttl, 1);
    fields_set_value(phv, NEXT_HOP, 77);
  });
  supply_action(EGRESS, reveal_metadata);
  p4_pd_tarpon_mirroring_mapping_add(6, 8);  // Ports 8 and 0 share a pipeline, which keeps order.

  inject(1, ipv4_frame_t{.id = 6}.bytes());
  EXPECT_THAT(
      take(2),
      ElementsAre(port_frame_t{8, ipv4_frame_t{.src = 1, .dst = 0, .id = 6}.bytes()},
                  port_frame_t{0, ipv4_frame_t{.src = 0, .dst = 77, .ttl = 1, .id = 6}.bytes()}));

  // Id 9 has no mapping, so the clone is lost, but the original still leaves.
  EXPECT_EQ(route(1, ipv4_frame_t{.id = 9}.bytes()).port, 0);
  EXPECT_TRUE(eventually_logs("mirror id is 9\nno mapping for mirror id 9, dropping packet\n"));
}

TEST_F(Reentry, AnIngressCloneLeavesEvenWhenThePacketIsDropped) {
  supply_action(INGRESS, [](phv_data_t& phv, const action_data_t& data) {
    clone_originals(phv, data);
    // The clone request was made first and must hold although the same action then drops the
    // packet.
    if (fields_get_clone_spec(phv) != 0) fields_set_egress_spec(phv, EGRESS_SPEC_DROP);
  });
  p4_pd_tarpon_mirroring_mapping_add(6, 5);
  const bytes_t frame = ipv4_frame_t{.id = 6}.bytes();
  EXPECT_EQ(route(1, frame), (port_frame_t{5, frame}));
  EXPECT_TRUE(eventually_logs("dropping packet at ingress\n"));
  EXPECT_THAT(drain(), ElementsAre());
}

TEST_F(Reentry, AnEgressCloneIsTakenBeforeTruncation) {
  supply_action(EGRESS, [](phv_data_t& phv, const action_data_t& data) {
    clone_originals(phv, data);
    reveal_metadata(phv, data);
    // The original has a clone request and is cut to 40 bytes. Its clone has none and gets 200,
    // which is more than its length and cuts nothing. A clone taken after truncation would arrive
    // with 40 bytes.
    phv.truncated_length = fields_get_clone_spec(phv) != 0 ? 40 : 200;
  });
  p4_pd_tarpon_mirroring_mapping_add(6, 3);

  inject(1, ipv4_frame_t{.id = 6}.bytes());
  bytes_t cut = ipv4_frame_t{.src = 0, .dst = 0, .id = 6}.bytes();
  cut.resize(40);
  // The two ports do not share a pipeline, so either frame may come first.
  EXPECT_THAT(take(2), UnorderedElementsAre(
                           port_frame_t{0, cut},
                           port_frame_t{3, ipv4_frame_t{.src = 2, .dst = 0, .id = 6}.bytes()}));

  EXPECT_EQ(route(1, ipv4_frame_t{.id = 9}.bytes()).port, 0);
  EXPECT_TRUE(eventually_logs("Received packet with invalid mirror id 9\n"));
}

TEST_F(Reentry, AResubmittedCopyCarriesItsListedFields) {
  supply_action(INGRESS, [](phv_data_t& phv, const action_data_t&) {
    // Ends the loop. The copy asks for no further resubmission and gets no egress port, so it
    // leaves on port 0. Its next hop of 77 can come only from the carried list, because this pass
    // sets none.
    if (fields_get_instance_type(phv) != PKT_INSTANCE_TYPE_NORMAL) return;
    fields_set_value(phv, NEXT_HOP, 77);
    fields_set_egress_spec(phv, 8);
    metadata_recirc_add_field(phv.metadata_resubmit, NEXT_HOP);
    phv.resubmit_signal = true;
  });
  supply_action(EGRESS, reveal_metadata);
  inject(1, ipv4_frame_t{}.bytes());
  EXPECT_THAT(take(2), ElementsAre(port_frame_t{8, ipv4_frame_t{.src = 0, .dst = 77}.bytes()},
                                   port_frame_t{0, ipv4_frame_t{.src = 6, .dst = 77}.bytes()}));
}

TEST_F(Reentry, ARecirculatedPacketReentersOnItsPortWithFreshMetadata) {
  supply_action(INGRESS, [](phv_data_t& phv, const action_data_t&) {
    // The first pass sends the packet to port 130, which returns it to ingress with 130 as its
    // ingress port, and the second sends it to port 5. If metadata survived the trip, the next hop
    // would end as 2 instead of 1.
    const bool second_time = fields_get_ingress_port(phv) == 130;
    fields_set_value(phv, NEXT_HOP, fields_get_value(phv, NEXT_HOP) + 1);
    fields_set_egress_spec(phv, second_time ? 5 : 130);
  });
  supply_action(EGRESS, reveal_metadata);
  ASSERT_EQ(p4_pd_recirculation_enable(0, 0, 130), 0u);
  EXPECT_EQ(route(1, ipv4_frame_t{}.bytes()),
            (port_frame_t{5, ipv4_frame_t{.src = 4, .dst = 1}.bytes()}));
  EXPECT_TRUE(eventually_logs("PktGen: Rx Recirc:Dev[1]:Port:[2]:Len:[60]\n"));
}

// Every packet makes two more, so each cycle soon finds its FIFO full.
TEST_F(Reentry, PacketsThatMultiplyAreDroppedInsteadOfStallingThePath) {
  // Static because the actions cannot capture it, and atomic because they read it on other threads
  // while the test clears it.
  static std::atomic<bool> multiplying;
  multiplying = true;
  rmt_log_level_set(P4_LOG_LEVEL_WARN);
  supply_action(INGRESS,
                [](phv_data_t& phv, const action_data_t&) { phv.resubmit_signal = multiplying; });
  supply_action(EGRESS, [](phv_data_t& phv, const action_data_t&) {
    fields_set_clone_spec(phv, multiplying ? 6 : 0);
  });
  // Clones go to port 0, which recirculates, so they come back to ingress and multiply in turn.
  p4_pd_tarpon_mirroring_mapping_add(6, 0);
  p4_pd_recirculation_enable(0, 0, 0);

  inject(0, bytes_t(60));
  EXPECT_TRUE(eventually_logs("queuing system: no room, dropping re-entering packet\n"));
  EXPECT_TRUE(eventually_logs("ingress_pipeline: no room, dropping re-entering packet\n"));
  // Resubmission, cloning and recirculation must all end before the drain, or packets would go on
  // circling.
  multiplying = false;
  p4_pd_recirculation_disable(0, 0, 0);
  EXPECT_FALSE(drain().empty());
}

TEST_F(Reentry, FramesFromOutsideWaitForRoomAndNoneIsLost) {
  constexpr size_t FRAMES = 4000;  // More than the FIFOs on their way hold.
  rmt_log_level_set(P4_LOG_LEVEL_NONE);
  transmitted().shut(true);
  // Injecting waits while the FIFOs are full, so it needs its own thread. On the test's thread it
  // would never reach the line that opens the output again.
  std::jthread port([] {
    for (size_t i = 0; i < FRAMES; ++i) inject(1, big_endian(i, 2));
  });
  EXPECT_TRUE(eventually([] { return egress_pipeline_count(0) == 15; }));
  transmitted().shut(false);
  for (size_t i = 0; i < FRAMES; ++i) ASSERT_EQ(transmitted().take().bytes, big_endian(i, 2));
}

TEST_F(Reentry, ALowerDropTailThresholdDropsTheNewestQueuedPackets) {
  constexpr int AHEAD = 1 + 1024 + 1;  // With the transmit thread, in its FIFO, and in egress.
  rmt_log_level_set(P4_LOG_LEVEL_NONE);
  const uint64_t applied = p4_pd_tarpon_send_frame_table_read_packets_counter_miss(0, DEVICE);
  transmitted().shut(true);
  for (int i = 0; i < AHEAD + 10; ++i) inject(1, big_endian(i, 2));
  // Waits until the ten extra frames are all in the queue, as the new threshold could not drop one
  // that had yet to arrive. These two-byte frames miss in send_frame, so its miss counter tells
  // how many have reached egress.
  ASSERT_TRUE(eventually([&] {
    return p4_pd_tarpon_send_frame_table_read_packets_counter_miss(0, DEVICE) == applied + AHEAD &&
           egress_pipeline_count(0) == 10;
  }));
  // A threshold of 0 is refused. Four keeps frames 1026 to 1029 and drops the six behind them, so
  // the last frame to leave is AHEAD + 3.
  EXPECT_EQ(egress_pipeline_set_drop_tail_threshold(0), 1);
  EXPECT_EQ(egress_pipeline_set_drop_tail_threshold(4), 0);
  transmitted().shut(false);
  EXPECT_EQ(drain().back().bytes, big_endian(AHEAD + 3, 2));
  egress_pipeline_set_drop_tail_threshold(15);
}

TEST_F(Reentry, ACoalescingSessionSendsOnReachingItsSize) {
  digest_every_frame();
  ASSERT_EQ(attach(COALESCING_ID, 2, 16, 100), 0);
  // A coalesced packet is the session's header, a two-byte packet number with its low byte first,
  // and the digests. Three digests reach the size, 2 + 2 + 12 = 16, so six frames make two
  // packets.
  for (uint32_t i = 1; i <= 6; ++i) inject(1, ipv4_frame_t{.dst = i, .id = COALESCING_ID}.bytes());
  EXPECT_THAT(take(2), ElementsAre(port_frame_t{4, hex("cccc 0100 00000001 00000002 00000003")},
                                   port_frame_t{4, hex("cccc 0200 00000004 00000005 00000006")}));
}

TEST_F(Reentry, EachCoalescingSessionHasItsOwnTimeout) {
  digest_every_frame();
  p4_pd_tarpon_mirroring_set_coalescing_sessions_offset(100);
  ASSERT_EQ(attach(100, 0, 10, 100), 0);
  // One digest comes nowhere near 1500 bytes, so this session's packet can leave only through its
  // short timeout.
  ASSERT_EQ(attach(107, 1, 1500, 1), 0);
  inject(1, ipv4_frame_t{.dst = 1, .id = 100}.bytes());
  EXPECT_EQ(route(1, ipv4_frame_t{.dst = 2, .id = 107}.bytes()),
            (port_frame_t{4, hex("cc 0100 00000002")}));
  // Digest 1 is still waiting, since the other session's timeout did not send it. Digest 3 brings
  // the packet to 2 + 8 = 10 bytes, the size of this session.
  EXPECT_EQ(route(1, ipv4_frame_t{.dst = 3, .id = 100}.bytes()),
            (port_frame_t{4, hex("0100 00000001 00000003")}));
  p4_pd_tarpon_mirroring_set_coalescing_sessions_offset(65528);
}

TEST_F(Reentry, AttachingRefusesWhatIsOutOfRange) {
  const int cases[][3] = {{65527, 2, 20},  {65536, 2, 20},   {65535, 17, 20},
                          {65535, -1, 20}, {65535, 2, 1501}, {65535, 2, -1}};
  for (const auto& [id, header_length, size] : cases) {
    EXPECT_EQ(attach(id, header_length, size, 1), 1) << id << " " << header_length << " " << size;
    // A refused session must not leave a mapping behind.
    EXPECT_EQ(p4_pd_tarpon_mirroring_mapping_get_egress_port(id), -1);
  }
}

TEST_F(Reentry, SessionsAndMappingsCanChangeUnderTraffic) {
  rmt_log_level_set(P4_LOG_LEVEL_NONE);
  digest_every_frame();
  const std::jthread traffic([](const std::stop_token& stop) {
    while (!stop.stop_requested()) inject(1, ipv4_frame_t{.dst = 9, .id = COALESCING_ID}.bytes());
  });
  for (int round = 0; round < 50; ++round) {
    p4_pd_tarpon_mirroring_mapping_delete(COALESCING_ID);
    // Eleven bytes are the header, the packet number and two digests: 1 + 2 + 8.
    ASSERT_EQ(attach(COALESCING_ID, 1, 11, 100), 0);
    const bytes_t packet = transmitted().take().bytes;
    // A packet may stem from the session of an earlier round, so its number cannot be predicted
    // and is copied from the packet itself. The rest must match exactly, including the length.
    ASSERT_EQ(packet, hex("cc") + bytes_t({packet.at(1), packet.at(2)}) + hex("00000009 00000009"));
  }
  p4_pd_tarpon_mirroring_mapping_delete(COALESCING_ID);
}

}  // namespace
