// Whole frames through the packet path, with the tables filled through the PD API.

#include <map>
#include <set>

#include "support/runtime_fixture.h"

namespace {

using testing::ElementsAre;

constexpr uint32_t INSIDE = ip(10, 0, 0, 1);
constexpr uint32_t PUBLIC = ip(198, 51, 100, 1);  // What the outside sees of INSIDE.
constexpr uint32_t OUTSIDE = ip(203, 0, 113, 9);

// Port 1 is the intranet and port 2 the internet. Port p sends from mac(p) to mac(10 + p).
class Routing : public RuntimeFixture {
 protected:
  // Entries are numbered from 0 in the order in which a table receives them, and tests below
  // change them by that number. In ipv4_lpm and forward, entry 0 belongs to INSIDE and entry 1 to
  // OUTSIDE; in send_frame they belong to ports 1 and 2. Changing the order here changes what
  // those tests modify.
  void SetUp() override {
    RuntimeFixture::SetUp();
    const p4_pd_tarpon_check_packet_from_intranet_match_spec_t intranet{1};
    p4_pd_tarpon_check_packet_from_intranet_table_add_with_set_packet_from_intranet(
        0, DEVICE, &intranet, &handle);
    p4_pd_tarpon_check_packet_from_intranet_set_default_action_set_packet_not_from_intranet(
        0, DEVICE, &handle);
    const p4_pd_tarpon_check_packet_to_internet_match_spec_t locals[] = {{INSIDE, 8}, {PUBLIC, 32}};
    for (const auto& local : locals) {
      p4_pd_tarpon_check_packet_to_internet_table_add_with_set_packet_not_to_internet(
          0, DEVICE, &local, &handle);
    }
    p4_pd_tarpon_check_packet_to_internet_set_default_action_set_packet_to_internet(0, DEVICE,
                                                                                    &handle);

    // These two tables mirror each other: INSIDE becomes PUBLIC as a source on the way out, and
    // PUBLIC becomes INSIDE as a destination on the way in. The second happens before routing, so
    // the routes need only know INSIDE.
    const p4_pd_tarpon_outgoing_src_replacement_match_spec_t from{INSIDE};
    const p4_pd_tarpon_change_packet_source_ip_action_spec_t hide{PUBLIC};
    p4_pd_tarpon_outgoing_src_replacement_table_add_with_change_packet_source_ip(0, DEVICE, &from,
                                                                                 &hide, &handle);
    const p4_pd_tarpon_incoming_dst_replacement_match_spec_t to{PUBLIC};
    const p4_pd_tarpon_change_packet_dst_ip_action_spec_t reveal{INSIDE};
    p4_pd_tarpon_incoming_dst_replacement_table_add_with_change_packet_dst_ip(0, DEVICE, &to,
                                                                              &reveal, &handle);
    add_neighbour(INSIDE, 1);
    add_neighbour(OUTSIDE, 2);
    // Tests that compare the whole log have to begin with an empty one.
    take_log();
  }

  void add_neighbour(uint32_t address, uint8_t port) {
    const p4_pd_tarpon_ipv4_lpm_match_spec_t network{address, 24};
    const p4_pd_tarpon_set_nhop_action_spec_t next_hop{address, port};
    p4_pd_tarpon_ipv4_lpm_table_add_with_set_nhop(0, DEVICE, &network, &next_hop, &handle);
    const p4_pd_tarpon_forward_match_spec_t hop{address};
    const p4_pd_tarpon_set_dmac_action_spec_t dmac{mac(10 + port)};
    p4_pd_tarpon_forward_table_add_with_set_dmac(0, DEVICE, &hop, &dmac, &handle);
    const p4_pd_tarpon_send_frame_match_spec_t egress{port};
    const p4_pd_tarpon_rewrite_mac_action_spec_t smac{mac(port)};
    p4_pd_tarpon_send_frame_table_add_with_rewrite_mac(0, DEVICE, &egress, &smac, &handle);
  }

  // Takes the frame by value, so the caller's copy keeps its MAC addresses and TTL.
  static port_frame_t sent_on(uint8_t port, ipv4_frame_t frame) {
    frame.dmac = mac(10 + port);
    frame.smac = mac(port);
    --frame.ttl;
    return {port, frame.bytes()};
  }

  // For each table in order, what one 60-byte frame did to its counters: hit, miss or nothing.
  template <typename Send>
  static std::string counted(Send send) {
    std::vector<table_counters_t> before;
    for (table_t& table : tables_array) before.push_back(table_read_counters(table));
    // The call has to wait until the frame is out, or the counters would be read while it is still
    // under way.
    send();
    std::string outcomes;
    for (int id = 1; id < RMT_TABLE_COUNT; ++id) {
      const table_counters_t now = table_read_counters(tables_array[id]);
      const uint64_t hits = now.counter_hit_packets - before[id].counter_hit_packets;
      const uint64_t misses = now.counter_miss_packets - before[id].counter_miss_packets;
      EXPECT_EQ(now.counter_hit_bytes - before[id].counter_hit_bytes, 60 * hits);
      EXPECT_EQ(now.counter_miss_bytes - before[id].counter_miss_bytes, 60 * misses);
      // One frame gives H or m for each table it met and a dash for the others. Two hits would
      // give HH and shift the string, so a table applied twice is noticed as well.
      outcomes += hits + misses == 0 ? "-" : std::string(hits, 'H') + std::string(misses, 'm');
    }
    return outcomes;
  }

  p4_pd_entry_hdl_t handle = 0;
  const ipv4_frame_t outgoing{.src = INSIDE, .dst = OUTSIDE};
  const port_frame_t translated = sent_on(2, {.src = PUBLIC, .dst = OUTSIDE});
};

TEST_F(Routing, EachPathGivesItsExactFrameAndCounters) {
  const uint32_t other = ip(10, 0, 0, 7);
  const bytes_t options = hex("0707 0400 0000 0000");
  // Together with the 18 bytes of payload this keeps the frame at the 60 bytes that the byte
  // counters are checked against: 14 + 20 + 8 + 18.
  const bytes_t payload(18);
  // The letters follow the table ids. In HmH-HHH the frame comes from the intranet, misses the
  // local addresses, and so has its source replaced but not its destination. Transit frames miss
  // both of the first tables and skip both replacements. The last row misses in
  // outgoing_src_replacement, which has no default action, so ingress ends there and the frame
  // leaves on port 0 with its MAC addresses unchanged.
  const struct {
    const char* name;
    int port;
    ipv4_frame_t in;
    port_frame_t out;
    const char* counters;
  } cases[] = {
      {"out", 1, outgoing, translated, "HmH-HHH"},
      {"in",
       2,
       {.src = OUTSIDE, .dst = PUBLIC},
       sent_on(1, {.src = OUTSIDE, .dst = INSIDE}),
       "mH-HHHH"},
      {"local",
       1,
       {.src = INSIDE, .dst = other},
       sent_on(1, {.src = INSIDE, .dst = other}),
       "HH--HHH"},
      {"transit", 9, outgoing, sent_on(2, outgoing), "mm--HHH"},
      {"TTL 0 wraps",
       1,
       {.src = INSIDE, .dst = OUTSIDE, .ttl = 0},
       sent_on(2, {.src = PUBLIC, .dst = OUTSIDE, .ttl = 0}),
       "HmH-HHH"},
      {"options",
       1,
       {.src = INSIDE, .dst = OUTSIDE, .options = options, .payload = payload},
       sent_on(2, {.src = PUBLIC, .dst = OUTSIDE, .options = options, .payload = payload}),
       "HmH-HHH"},
      {"a miss without a default ends the flow",
       1,
       {.src = other, .dst = OUTSIDE},
       {0, ipv4_frame_t{.src = other, .dst = OUTSIDE, .ttl = 63}.bytes()},
       "Hmm---m"},
  };
  for (const auto& test : cases) {
    SCOPED_TRACE(test.name);
    EXPECT_EQ(counted([&] { EXPECT_EQ(route(test.port, test.in.bytes()), test.out); }),
              test.counters);
  }
  // A full clean must leave the counters as they are.
  EXPECT_EQ(counted([] { p4_pd_tarpon_clean_all(0, DEVICE); }), "-------");
}

TEST_F(Routing, ABadChecksumIsOnlyLogged) {
  rmt_log_level_set(P4_LOG_LEVEL_INFO);
  bytes_t frame = outgoing.bytes();
  // Byte 24 is the first byte of the checksum, which lies 10 bytes into the IPv4 header that
  // begins at 14. The frame must leave just as it does with a correct checksum.
  ++frame[24];
  EXPECT_EQ(route(1, frame), translated);
  EXPECT_EQ(take_log(), "one checksum is incorrect\n");
}

TEST_F(Routing, FramesThatAreNotIpv4TravelOnUnchanged) {
  // The third frame has the EtherType of IPv4 but a single byte of its header, so it ends in the
  // middle of parsing. No table sets a port for these frames, and they leave on port 0.
  for (const bytes_t& frame : {bytes_t(), hex("0102"), bytes_t(12) + hex("0800 45"), bytes_t(60)}) {
    EXPECT_EQ(route(1, frame), (port_frame_t{0, frame}));
  }
}

TEST_F(Routing, DropsHoldUnlessALaterTableSetsAPort) {
  // Entry 0 replaces the source INSIDE. Its drop is undone when ipv4_lpm sets a port later on, so
  // the frame leaves, but with its own source address.
  p4_pd_tarpon_outgoing_src_replacement_table_modify_with__drop(0, 0, 0);
  EXPECT_EQ(route(1, outgoing.bytes()), sent_on(2, outgoing));

  // Entry 1 is that of port 2. No table after send_frame sets a port, so this drop holds.
  p4_pd_tarpon_send_frame_table_modify_with__drop(0, 0, 1);
  inject(1, outgoing.bytes());
  EXPECT_TRUE(eventually_logs("dropping packet at egress\n"));

  // Without the entry for OUTSIDE the forward table misses, and its default drops the packet. As
  // this happens after ipv4_lpm has set the port, the drop holds here too.
  p4_pd_tarpon_forward_table_delete(0, 0, 1);
  p4_pd_tarpon_forward_set_default_action__drop(0, DEVICE, &handle);
  inject(1, outgoing.bytes());
  EXPECT_TRUE(eventually_logs("dropping packet at ingress\n"));

  p4_pd_tarpon_clean_all(0, DEVICE);
  EXPECT_THAT(drain(), ElementsAre());
}

TEST_F(Routing, ADefaultActionBringsItsDataAndPortsHaveNineBits) {
  route_everything_to(600);
  // 600 is 512 + 88, and nine bits keep just the 88.
  EXPECT_EQ(route(3, ipv4_frame_t{.dst = ip(8, 8, 8, 8)}.bytes()),
            (port_frame_t{88, ipv4_frame_t{.dst = ip(8, 8, 8, 8), .ttl = 63}.bytes()}));
}

// Frames on all four paths, while the controller moves the route to OUTSIDE between the two ports,
// rewrites where incoming traffic goes, and fills and empties the forward table around them.
TEST_F(Routing, FramesStayExactAndInOrderWhileAnotherThreadChangesTheTables) {
  rmt_log_level_set(P4_LOG_LEVEL_NONE);
  constexpr int FRAMES = 8000;
  const uint32_t other = ip(10, 0, 0, 7);
  const uint32_t inside_too = ip(10, 0, 0, 8);
  // A frame may meet either version of a changed entry, but never half of one and half of the
  // other.
  const std::jthread controller([=](const std::stop_token& stop) {
    for (uint32_t i = 0; !stop.stop_requested(); ++i) {
      const p4_pd_tarpon_set_nhop_action_spec_t hops[] = {{OUTSIDE, 2}, {INSIDE, 1}};
      // Next hop and port change together. If a frame met half of each version, such as the next
      // hop INSIDE with port 2, its MAC addresses would not belong to its port and the check below
      // would fail.
      p4_pd_tarpon_ipv4_lpm_table_modify_with_set_nhop(0, 0, 1, &hops[i % 2]);
      const p4_pd_tarpon_change_packet_dst_ip_action_spec_t reveals[] = {{INSIDE}, {inside_too}};
      // Changes every third round, while the route changes every round, so that their versions
      // meet in all combinations.
      p4_pd_tarpon_incoming_dst_replacement_table_modify_with_change_packet_dst_ip(
          0, 0, 0, &reveals[i / 3 % 2]);
      const p4_pd_tarpon_forward_match_spec_t unrelated{i};
      p4_pd_entry_hdl_t added = 0;
      // Adding fails once the table is full. Entries 2 to 511 are then deleted, while 0 and 1
      // stay, because the frames need them for their two next hops.
      if (p4_pd_tarpon_forward_table_add_with__drop(0, DEVICE, &unrelated, &added) != 0) {
        for (int full = 2; full < 512; ++full) p4_pd_tarpon_forward_table_delete(0, 0, full);
      }
    }
  });

  // By the identification's remainder: where the frame enters, what it is, and what it becomes
  // for each of the addresses that a changed entry can give it.
  const struct {
    int port;
    ipv4_frame_t in;
    std::vector<ipv4_frame_t> out;
  } paths[] = {
      {1, outgoing, {{.src = PUBLIC, .dst = OUTSIDE}}},
      {2,
       {.src = OUTSIDE, .dst = PUBLIC},
       {{.src = OUTSIDE, .dst = INSIDE}, {.src = OUTSIDE, .dst = inside_too}}},
      {1, {.src = INSIDE, .dst = other}, {{.src = INSIDE, .dst = other}}},
      {9, outgoing, {outgoing}},
  };
  std::vector<table_counters_t> before;
  for (table_t& table : tables_array) before.push_back(table_read_counters(table));
  for (uint16_t id = 0; id < FRAMES; ++id) {
    // The identification selects the path and, since it grows with each frame, also serves as a
    // sequence number.
    ipv4_frame_t frame = paths[id % 4].in;
    frame.id = id;
    inject(paths[id % 4].port, frame.bytes());
  }

  // Frames keep their order from one ingress pipeline to one port.
  std::map<std::pair<int, int>, int> last_id;
  for (int i = 0; i < FRAMES; ++i) {
    const port_frame_t frame = transmitted().take();
    // The identification is at bytes 4 and 5 of the IPv4 header, which puts it at 18 and 19 of the
    // frame.
    const uint16_t id = frame.bytes[18] << 8 | frame.bytes[19];
    const auto& path = paths[id % 4];
    bool expected = false;
    for (ipv4_frame_t out : path.out) {
      out.id = id;
      // The expected MAC addresses derive from the port on which the frame left, so port and
      // addresses are checked against each other.
      expected |= frame == sent_on(frame.port, out);
    }
    ASSERT_TRUE(expected) << frame;
    // Limits the ports to the two that have a neighbour. Only frames bound for OUTSIDE meet the
    // changing route, so no other frame may leave on port 2.
    ASSERT_TRUE(frame.port == 1 || (frame.port == 2 && path.out[0].dst == OUTSIDE)) << frame;
    // Ports 1 and 9 have the same remainder, 1, so their frames count as one sequence. Frames from
    // port 2 come through another ingress pipeline and may overtake them.
    const auto [last, first] = last_id.try_emplace({frame.port, path.port % 8}, id);
    if (!first) {
      // Stores the new id and compares the previous one with it. A repeated frame fails here just
      // as a late one does.
      ASSERT_LT(std::exchange(last->second, id), id);
    }
  }

  // Neither the controller nor anything else touches the tables that tell the paths apart.
  const int each = FRAMES / 4;
  // Each path has 2000 frames. Paths 0 and 2 enter on port 1 and hit the first table, while paths
  // 1 and 2 go to local addresses and hit the second. The tables after them must show no miss at
  // all, so an entry may not vanish even for a moment while it is being changed.
  const struct {
    rmt_table_t table;
    uint64_t hits, misses;
  } counts[] = {
      {RMT_TABLE_check_packet_from_intranet, 2 * each, 2 * each},
      {RMT_TABLE_check_packet_to_internet, 2 * each, 2 * each},
      {RMT_TABLE_outgoing_src_replacement, each, 0},
      {RMT_TABLE_incoming_dst_replacement, each, 0},
      {RMT_TABLE_ipv4_lpm, FRAMES, 0},
      {RMT_TABLE_forward, FRAMES, 0},
      {RMT_TABLE_send_frame, FRAMES, 0},
  };
  for (const auto& [table, hits, misses] : counts) {
    SCOPED_TRACE(tables_array[table].name);
    const table_counters_t now = table_read_counters(tables_array[table]);
    EXPECT_EQ(now.counter_hit_packets - before[table].counter_hit_packets, hits);
    EXPECT_EQ(now.counter_miss_packets - before[table].counter_miss_packets, misses);
    EXPECT_EQ(now.counter_hit_bytes - before[table].counter_hit_bytes, 60 * hits);
  }
}

TEST_F(Routing, EachLevelLogsItsOwnLinesAndThoseBelow) {
  // Removes the entries of the fixture. The second table is then left with neither entry nor
  // default action, so ingress ends after it and the frame leaves on port 0, for which the one
  // egress entry is added.
  p4_pd_tarpon_clean_all(0, DEVICE);
  p4_pd_tarpon_check_packet_from_intranet_set_default_action_set_packet_from_intranet(0, DEVICE,
                                                                                      &handle);
  const p4_pd_tarpon_send_frame_match_spec_t egress{0};
  const p4_pd_tarpon_rewrite_mac_action_spec_t smac{mac(0xfe)};
  p4_pd_tarpon_send_frame_table_add_with_rewrite_mac(0, DEVICE, &egress, &smac, &handle);

  // Each text comes with the lowest level at which it appears, in the order in which the frame
  // causes it. The lengths follow from the frame: 60 - 14 - 20 leaves 26 bytes of payload, and 200
  // bits of metadata make 25 bytes.
  const std::pair<uint32_t, const char*> lines[] = {
      {5, "new packet, len : 60, ingress : 9\n"},
      {6, "ingress_pipeline: packet dequeued\n"},
      {6, "parsing start\nparsing parse_ethernet\nparsing parse_ipv4\n"},
      {5, "payload length: 26\n"},
      {6, "all checksums are correct\n"},
      {6, "Applying table check_packet_from_intranet\ntable miss, applying default action\n"},
      {6, "action set_packet_from_intranet\nexecuting next table for action\n"},
      {6, "Applying table check_packet_to_internet\ntable miss, applying default action\n"},
      {3, "no default action, doing nothing\n"},
      {5, "total length for outgoing pkt: 60\n"},
      {6, "deparsing ethernet\ndeparsing ipv4\n"},
      {5, "total length for outgoing meta: 25\n"},
      {6, "copying metadata\ndeparsing standard_metadata\ndeparsing routing_metadata\n"},
      {6, "queuing system: packet dequeued\negress port set to 0\ninstance type set to 0\n"},
      {6, "egress_pipeline: packet dequeued\n"},
      {6, "parsing start\nparsing parse_ethernet\nparsing parse_ipv4\n"},
      {5, "payload length: 26\n"},
      {6, "extracting metadata\nextracting all metadata for ADDRESS\n"},
      {6, "Applying table send_frame\ntable hit\n\n**********\nentry at index 0:\n"},
      {6, "\tkey:\n\t\tstandard_metadata_egress_port: 0x00000000 (0 0 0 0),\t\n"},
      {6,
       "\taction:\n\t\trewrite_mac\n\taction data:\n\t\tsmac: 0x0200000000fe,\t\n**********\n\n"},
      {6, "action rewrite_mac\naction data:\n\tsmac: 0x0200000000fe,\t\n"},
      {6, "executing next table for action\n"},
      {5, "total length for outgoing pkt: 60\n"},
      {6, "deparsing ethernet\ndeparsing ipv4\noutgoing thread: packet dequeued\n"},
      {5, "outgoing thread: sending pkt: Size[60]: Port[0]\n"},
  };
  // Lookup keys go to standard output and not to the log, so they are captured apart. 0xcb007109
  // is the address OUTSIDE.
  const std::string keys =
      "Lookup key for check_packet_from_intranet:\n\tstandard_metadata_ingress_port: 0x00000009, \n"
      "Lookup key for check_packet_to_internet:\n\tipv4_dstAddr: 0xcb007109, \n"
      "Lookup key for send_frame:\n\tstandard_metadata_egress_port: 0x00000000, \n";

  // The last level lies beyond those used in lines and must act like 6.
  for (const uint32_t level : {0u, 2u, 3u, 4u, 5u, 6u, 0xffffffff}) {
    rmt_log_level_set(static_cast<p4_log_level_t>(level));
    EXPECT_EQ(rmt_log_level_get(), level);
    std::string expected;
    for (const auto& [from_level, text] : lines) expected += level >= from_level ? text : "";
    take_log();
    testing::internal::CaptureStdout();
    route(9, outgoing.bytes());
    EXPECT_EQ(testing::internal::GetCapturedStdout(), level >= 6 ? keys : "") << level;
    std::string log = take_log();
    // This log line contains an address that can differ from run to run, so it is replaced before
    // the comparison.
    const size_t address = log.find("for 0x");
    if (address != log.npos) log.replace(address, log.find('\n', address) - address, "for ADDRESS");
    EXPECT_EQ(log, expected) << level;
  }
}

using PacketEntry = RuntimeFixture;

TEST_F(PacketEntry, FramesFromTwoThreadsNeverShareAnId) {
  rmt_log_level_set(P4_LOG_LEVEL_NONE);
  supply_action(RMT_TABLE_send_frame, [](phv_data_t& phv, const action_data_t&) {
    // Makes the packet id visible in the frame: the source address lies 12 bytes into the IPv4
    // header, at byte 26.
    fields_set_value(phv, RMT_FIELD_INSTANCE_ipv4_srcAddr, static_cast<uint32_t>(phv.packet_id));
  });
  constexpr int FRAMES = 2000;
  {
    // The thread is joined at the end of this block, after both threads have injected side by
    // side.
    const std::jthread generator([] {
      for (int i = 0; i < FRAMES; ++i) inject(2, ipv4_frame_t{}.bytes());
    });
    for (int i = 0; i < FRAMES; ++i) inject(1, ipv4_frame_t{}.bytes());
  }
  std::set<uint32_t> ids;
  for (int i = 0; i < 2 * FRAMES; ++i) {
    const bytes_t frame = transmitted().take().bytes;
    ids.insert(load_big_endian(bytes_view_t(frame).subspan(26, 4)));
  }
  ASSERT_EQ(ids.size(), 2u * FRAMES);
  // 4000 different ids whose smallest and largest lie 3999 apart leave no gap, so no id was
  // skipped either.
  EXPECT_EQ(*ids.rbegin() - *ids.begin(), 2u * FRAMES - 1);
}

TEST_F(PacketEntry, WithNoTransmitCallbackAFrameIsDroppedWithoutAWord) {
  rmt_log_level_set(P4_LOG_LEVEL_TRACE);
  rmt_transmit_register(nullptr);
  const bytes_t unsent = bytes_t(60, 1), later = bytes_t(60, 2);
  inject(1, unsent);
  inject(1, later);
  // Once the second has been dequeued, the first has been dealt with.
  std::string log;
  ASSERT_TRUE(eventually([&] {
    // Reading the log empties it, so the pieces are joined here until both lines have come.
    log += take_log();
    size_t dequeued = 0;
    for (size_t at = 0; (at = log.find("outgoing thread: packet dequeued\n", at)) != log.npos;
         ++at) {
      ++dequeued;
    }
    return dequeued == 2;
  }));
  EXPECT_EQ(log.find("outgoing thread: sending"), log.npos);
  // Restores the way into transmitted(), without which the drain below would see no frame.
  rmt_transmit_register([](p4_port_t port, const uint8_t* frame, int length) {
    transmitted().put({port, bytes_t(frame, frame + length)});
  });
  // The second frame may still be in hand when the callback is registered again and may then be
  // sent, so only the first one is ruled out.
  for (const port_frame_t& frame : drain()) EXPECT_NE(frame.bytes, unsent);
}

}  // namespace
