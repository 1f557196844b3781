// With empty tables, every generated frame comes out unchanged on port 0.

#include "runtime/pktgen/engine.h"
#include "support/runtime_fixture.h"

namespace {

using testing::ElementsAre;
using testing::HasSubstr;
using app_cfg_t = p4_pd_pktgen_app_cfg;

constexpr auto PERIODIC = PD_PKTGEN_TRIGGER_TIMER_PERIODIC;
constexpr uint32_t LONGEST = UINT32_MAX;

class Generator : public RuntimeFixture {
 protected:
  static constexpr p4_pd_dev_target_t PIPE{0, 2};
  static constexpr uint32_t PORT = 256 + 9;
  static constexpr uint32_t APP = 70;  // With the pipe, 0x1a in the first byte of a frame.

  void SetUp() override {
    RuntimeFixture::SetUp();
    p4_pd_pktgen_write_pkt_buffer(0, PIPE, 0, 4, hex("a0a1a2a3").data());
  }

  static p4_pd_status_t configure(app_cfg_t cfg, uint32_t app = APP) {
    return p4_pd_pktgen_cfg_app(0, PIPE, app, &cfg);
  }

  static void start(const app_cfg_t& cfg, uint32_t app = APP) {
    ASSERT_EQ(configure(cfg, app), 0u);
    ASSERT_EQ(p4_pd_pktgen_app_enable(0, PIPE, app), 0u);
    ASSERT_EQ(p4_pd_pktgen_enable(0, 0, PORT), 0u);
  }

  // Triggers, batches, packets.
  static std::vector<uint64_t> counters(uint32_t app = APP) {
    return {p4_pd_pktgen_get_trigger_counter(0, PIPE, app),
            p4_pd_pktgen_get_batch_counter(0, PIPE, app),
            p4_pd_pktgen_get_pkt_counter(0, PIPE, app)};
  }

  static std::vector<bytes_t> drained() {
    std::vector<bytes_t> frames;
    for (port_frame_t& frame : drain()) frames.push_back(std::move(frame.bytes));
    return frames;
  }

  static bytes_t next_frame() { return transmitted().take().bytes; }
};

TEST_F(Generator, AOneShotSendsItsBatchesWhateverTheGaps) {
  const struct {
    app_cfg_t cfg;
    int batches, packets;
    uint64_t triggers;
  } cases[] = {
      {{}, 1, 1, 1},
      {{.batch_count = 65535, .packets_per_batch = 65535}, 1, 1, 1},
      {{.batch_count = 2, .packets_per_batch = 1}, 3, 2, 1},
      {{.batch_count = 2, .packets_per_batch = 1, .ibg = 20}, 3, 2, 3},
      {{.batch_count = 2, .packets_per_batch = 1, .ibg = 2, .ipg = 30}, 3, 2, 1},
      {{.batch_count = 3, .packets_per_batch = 4, .ibg = 900, .ibg_jitter = 50, .ipg_jitter = 50},
       4,
       5,
       4},
  };
  uint32_t app = 0;
  for (auto [cfg, batches, packets, triggers] : cases) {
    SCOPED_TRACE(++app);
    cfg.pkt_buffer_offset = 1;
    cfg.length = 2;
    start(cfg, app);
    ASSERT_TRUE(eventually_logs("App:[" + std::to_string(app) + "]:Type:[0]:TriggerID:[0]:Done\n"));
    std::vector<bytes_t> expected;
    for (int i = 0; i < batches * packets; ++i) {
      expected.push_back(big_endian(app << 2 | 2, 1) + big_endian(i / packets, 3) +
                         big_endian(i % packets, 2) + hex("a1a2"));
    }
    EXPECT_EQ(drained(), expected);
    EXPECT_THAT(counters(app), ElementsAre(triggers, batches, batches * packets));
  }
}

TEST_F(Generator, SourcePortsIncrementAndWrapOnce) {
  start({.packets_per_batch = 1, .source_port = 1023, .increment_source_port = true});
  ASSERT_TRUE(eventually_logs("Done\n"));
  const std::string log = take_log();
  EXPECT_THAT(log, HasSubstr("PktGen:App[70]:Type[0]:ARMED\nPktGen:App[70]:Type:[0]:Triggered\n"
                             "new packet, len : 6, ingress : 511\n"));
  EXPECT_THAT(log, HasSubstr("new packet, len : 6, ingress : 512\n"));
  EXPECT_THAT(log, HasSubstr("PktGen:App:[70]:Trigger ID:[0]:Triggers Left:[0]\n"));

  // It fires once per enable, not once per configuration.
  configure({.source_port = 600});
  p4_pd_pktgen_app_disable(0, PIPE, APP);
  p4_pd_pktgen_app_enable(0, PIPE, APP);
  ASSERT_TRUE(eventually_logs("Done\n"));
  EXPECT_THAT(take_log(), HasSubstr("new packet, len : 6, ingress : 88\n"));
  EXPECT_THAT(counters(), ElementsAre(2, 2, 3));
}

TEST_F(Generator, APeriodicApplicationRepeatsUntilDisabled) {
  start({.trigger_type = PERIODIC, .packets_per_batch = 1, .timer_nanosec = 100'000, .length = 1});
  for (int run = 0; run < 3; ++run) {
    EXPECT_EQ(next_frame(), hex("1a 000000 0000 a0"));
    EXPECT_EQ(next_frame(), hex("1a 000000 0001 a0"));
  }
  EXPECT_EQ(configure({}), 1u) << "another trigger type while enabled";
  p4_pd_pktgen_app_disable(0, PIPE, APP);
  const uint64_t packets = counters()[2];
  p4_pd_pktgen_disable(0, 0, PORT);
  EXPECT_EQ(6 + drain().size(), packets);

  take_log();
  start({});
  ASSERT_TRUE(eventually_logs("Done\n"));
  EXPECT_THAT(drained(), ElementsAre(hex("1a 000000 0000")));
}

TEST_F(Generator, APauseCountsWholeSecondsToo) {
  const auto enabled = std::chrono::steady_clock::now();
  start({.trigger_type = PERIODIC, .timer_nanosec = 1'500'000'000});
  next_frame();
  next_frame();
  EXPECT_GE(std::chrono::steady_clock::now() - enabled, std::chrono::milliseconds(1500));
}

// Counting out such gaps takes billions of passes, so the steps start near their end.
TEST(GeneratorSteps, GapsOfTwoToThe31StepsAndMoreAreCountedOut) {
  for (const uint32_t gap : {uint32_t{1} << 31, LONGEST}) {
    SCOPED_TRACE(gap);
    pg_app_t app;
    app.cfg = {.batch_count = 1, .packets_per_batch = 1, .ibg = gap, .ipg = gap};
    app.pkt_buffer.assign(PKTGEN_HEADER_SIZE, 0);
    pg_trigger_t trigger{
        .st_gen = pg_gen_t{.curr_pkt_clk = gap - int64_t{1}, .curr_batch_clk = gap - int64_t{1}}};
    const auto step = [&] {
      const pg_step_t done = gen_packets(0, app, trigger);
      EXPECT_EQ(done.pause.count(), 0);
      return std::pair(done.ingress_port.has_value(), done.run_complete);
    };
    EXPECT_EQ(step(), std::pair(false, false));
    EXPECT_EQ(trigger.st_gen->curr_pkt_clk, gap);
    EXPECT_EQ(step(), std::pair(true, false)) << "the packet, and then the end of the gap";
    EXPECT_EQ(step(), std::pair(false, true));
    EXPECT_EQ(std::pair(app.counters.batch_cnt, app.counters.pkt_cnt), std::pair(1ul, 1ul));
  }
}

// Each round would take the longest pause, over four seconds, if a call had to wait for it; the
// test would then run into its time limit.
TEST_F(Generator, DisablingEndsAPauseAndNoCallWaitsForOne) {
  start({.trigger_type = PERIODIC, .timer_nanosec = LONGEST});
  for (uint64_t round = 1; round <= 200; ++round) {
    next_frame();
    ASSERT_EQ(counters()[2], round);
    if (round % 2 == 0) p4_pd_pktgen_disable(0, 0, PORT);
    p4_pd_pktgen_app_disable(0, PIPE, APP);
    p4_pd_pktgen_app_enable(0, PIPE, APP);
    p4_pd_pktgen_enable(0, 0, PORT);
  }
}

TEST_F(Generator, ARunningApplicationTakesANewConfigurationAtOnce) {
  // The gap is too long to count out, so the batch stays at its first packet.
  start({.packets_per_batch = 1, .ibg = LONGEST, .ipg = LONGEST, .length = 1});
  ASSERT_TRUE(eventually([] { return counters()[0] == 1; }));
  configure({.packets_per_batch = 1, .ibg = LONGEST, .pkt_buffer_offset = 2, .length = 2});
  EXPECT_EQ(next_frame(), hex("1a 000000 0000 a2a3"));
  EXPECT_EQ(next_frame(), hex("1a 000000 0001 a2a3"));
}

TEST_F(Generator, EachMatchingRecirculatedFrameGivesAFullRun) {
  configure({.trigger_type = PD_PKTGEN_TRIGGER_RECIRC_PATTERN,
             .batch_count = 1,
             .pattern_value = 0x0a0b0000,
             .pattern_mask = 0xffff0000});
  p4_pd_pktgen_app_enable(0, PIPE, APP);
  // Only what comes in on port 1 is sent round; generated frames come in on port 0.
  supply_action(RMT_TABLE_check_packet_from_intranet, [](phv_data_t& phv, const action_data_t&) {
    if (fields_get_ingress_port(phv) == 1) fields_set_egress_spec(phv, PORT);
  });
  p4_pd_recirculation_enable(0, 0, PORT);

  route(1, hex("0a0b0001"));
  p4_pd_pktgen_enable_recirc_pattern_matching(0, 0, PORT);
  for (const char* frame : {"0a0bffff99", "0a0cffff", "0a0b", "0a0bffff"}) route(1, hex(frame));
  p4_pd_pktgen_disable_recirc_pattern_matching(0, 0, PORT);
  route(1, hex("0a0b0002"));
  EXPECT_TRUE(eventually_logs("PktGen:Recirc:Pipe[2]:Port:[9]:Len:[5]:MATCHED\n"));
  EXPECT_TRUE(eventually_logs("PktGen:Recirc:Pipe[2]:Port:[9]:Len:[2]: NOT_MATCHED\n"));

  p4_pd_pktgen_enable(0, 0, PORT);
  ASSERT_TRUE(eventually_logs("PktGen:App:[70]:Type:[3]:TriggerID:[168558591]:Done\n"));
  p4_pd_tarpon_clean_all(0, DEVICE);
  const bytes_t first = hex("1a 0b ffff 0000"), second = hex("1a 0b 0000 0000");
  EXPECT_THAT(drained(), ElementsAre(first, second, first, second));
  EXPECT_THAT(counters(), ElementsAre(4, 4, 4)) << "a batch of one packet counts as a trigger";
}

TEST_F(Generator, RefusesWhatIsOutOfRange) {
  for (const auto call :
       {p4_pd_recirculation_enable, p4_pd_recirculation_disable, p4_pd_pktgen_enable,
        p4_pd_pktgen_disable, p4_pd_pktgen_enable_recirc_pattern_matching,
        p4_pd_pktgen_disable_recirc_pattern_matching, p4_pd_pktgen_clear_port_down}) {
    EXPECT_EQ(call(0, 7, 455), 0u);
    EXPECT_EQ(call(0, 0, 456), 1u);
    EXPECT_EQ(call(0, 8, 1), call == p4_pd_recirculation_disable ? 1u : 0u);
  }

  const bytes_t bytes(16384);
  const uint32_t writes[][4] = {{3, 16382, 1, 0}, {0, 0, 16383, 0}, {0, 16383, 1, 1},
                                {0, 0, 0, 1},     {0, ~0u, 2, 1},   {4, 0, 1, 1}};
  for (const auto& [pipe, offset, size, status] : writes) {
    const p4_pd_dev_target_t target{0, static_cast<uint16_t>(pipe)};
    EXPECT_EQ(p4_pd_pktgen_write_pkt_buffer(0, target, offset, size, bytes.data()), status)
        << pipe << " " << offset << " " << size;
  }

  app_cfg_t cfg{.pattern_mask = 0xffff0000};
  EXPECT_EQ(p4_pd_pktgen_cfg_app(0, {0, 4}, 0, &cfg), 1u);
  EXPECT_EQ(p4_pd_pktgen_cfg_app(0, PIPE, 0, &cfg), 0u);
  EXPECT_EQ(std::tuple(cfg.batch_count, cfg.packets_per_batch, cfg.pattern_mask),
            std::tuple(1, 1, 0xffffu));
  EXPECT_EQ(configure({.pkt_buffer_offset = 1, .length = 16384}), 1u);
  EXPECT_EQ(configure({}, 256), 1u);
  EXPECT_EQ(p4_pd_pktgen_app_enable(0, PIPE, 256), 1u);
  EXPECT_EQ(p4_pd_pktgen_app_enable(0, PIPE, 255), 0u) << "never configured";

  start({.trigger_type = static_cast<p4_pd_pktgen_trigger_type_e>(~0u)}, 1);
  start({.length = 16384}, 0);
  EXPECT_EQ(next_frame().size(), 16390u);
  EXPECT_THAT(counters(256), ElementsAre(0, 0, 0));
  EXPECT_THAT(counters(1), ElementsAre(0, 0, 0));
}

TEST_F(Generator, AnEndlessLoopUnderAFloodKeepsMovingAndDrains) {
  rmt_log_level_set(P4_LOG_LEVEL_NONE);
  route_everything_to(PORT);
  p4_pd_recirculation_enable(0, 0, PORT);
  p4_pd_pktgen_enable_recirc_pattern_matching(0, 0, PORT);
  start({.trigger_type = PD_PKTGEN_TRIGGER_RECIRC_PATTERN, .pattern_value = 1, .pattern_mask = 1},
        1);
  start({.trigger_type = PERIODIC, .source_port = PORT, .length = 54});

  // Well beyond what the FIFOs of the loop hold.
  ASSERT_TRUE(eventually([] { return counters()[2] > 5000; }));
  const auto laps = [] {
    return p4_pd_tarpon_send_frame_table_read_packets_counter_miss(0, DEVICE);
  };
  const uint64_t before = laps();
  ASSERT_TRUE(eventually([&] { return laps() > before + 5000; }));

  EXPECT_EQ(p4_pd_pktgen_disable(0, 0, PORT), 0u);
  EXPECT_EQ(p4_pd_recirculation_disable(0, 0, PORT), 0u);
  // Markers take the same way as the rest. The first drain may overtake a packet on its last lap.
  EXPECT_FALSE(drain().empty());
  drain();
  EXPECT_THAT(drain(), ElementsAre());
}

TEST_F(Generator, ControllersMayStartStopAndReconfigureAtOnce) {
  rmt_log_level_set(P4_LOG_LEVEL_NONE);
  std::vector<std::jthread> controllers;
  for (uint32_t i = 0; i < 4; ++i) {
    controllers.emplace_back([i] {
      for (uint16_t round = 0; round < 200; ++round) {
        const auto type = static_cast<p4_pd_pktgen_trigger_type_e>(round % 3);
        configure({.trigger_type = type, .packets_per_batch = 3, .length = round}, i % 2);
        p4_pd_pktgen_app_enable(0, PIPE, i % 2);
        p4_pd_pktgen_enable(0, 0, 256 + 128 * (i / 3));
        counters(i % 2);
        p4_pd_pktgen_app_disable(0, PIPE, i % 2);
        if (round % 4 == 3) p4_pd_pktgen_disable(0, 0, 256 + 128 * (i / 3));
      }
    });
  }
  controllers.clear();
  drain();
  start({});
  EXPECT_EQ(next_frame(), hex("1a 000000 0000"));
}

}  // namespace
