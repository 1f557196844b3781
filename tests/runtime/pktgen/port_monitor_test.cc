#include "runtime/pktgen/port_monitor.h"

#include "netio/port.h"
#include "runtime/pktgen/pktgen.h"
#include "support/network.h"
#include "support/runtime_fixture.h"

namespace {

using testing::ElementsAre;
using change_t = std::pair<int, bool>;

auto& changes = never_destroyed<inbox_t<change_t>>();

class PortMonitor : public MonitoredRuntimeFixture {
 protected:
  void SetUp() override {
    MonitoredRuntimeFixture::SetUp();
    rmt_cleanup();
    changes.take_all();
    portmgr_init();
    pktgen_init();
    // After the generator's, so that a change seen here has reached the generator.
    portmgr_register_cb([](int port, bool is_up) { changes.put({port, is_up}); });
  }

  void TearDown() override {
    for (const int port : {0, 1, 131}) netio_port_interface_remove(g_port_mgr, port);
    MonitoredRuntimeFixture::TearDown();
  }

  static void attach(const char* interface, int port) {
    ASSERT_EQ(netio_port_interface_add(g_port_mgr, interface, port, std::nullopt), 0);
  }

  static void flap(const char* interface, int port) {
    for (const bool up : {false, true}) {
      set_link(interface, up);
      EXPECT_EQ(changes.take(), change_t(port, up));
    }
  }

  veth_pairs_t pairs{2};
};

TEST_F(PortMonitor, ReportsEachChangeOnceAndNoneForPort0) {
  attach("veth0", 0);
  attach("veth2", 1);
  EXPECT_EQ(changes.take(), change_t(1, true));
  flap("veth2", 1);
  flap("veth3", 1);
  run_shell("ip link del veth0 && ip link del veth2");
  EXPECT_EQ(changes.take(), change_t(1, false));
  rmt_cleanup();
  EXPECT_THAT(changes.take_all(), ElementsAre());
}

TEST_F(PortMonitor, APortGoingDownTriggersOneRunUntilItIsCleared) {
  const p4_pd_dev_target_t pipe{0, 1};
  p4_pd_pktgen_app_cfg cfg{.trigger_type = PD_PKTGEN_TRIGGER_PORT_DOWN, .packets_per_batch = 1};
  p4_pd_pktgen_cfg_app(0, pipe, 5, &cfg);
  p4_pd_pktgen_app_enable(0, pipe, 5);
  attach("veth0", 128 + 3);
  EXPECT_EQ(changes.take(), change_t(131, true));

  flap("veth0", 131);
  flap("veth0", 131);
  p4_pd_pktgen_clear_port_down(0, 0, 131);
  flap("veth0", 131);
  const std::string added = "PktGen:Pipev[1]:Port[3]:App[5]:DOWN Trigger added\n";
  EXPECT_EQ(take_log(), added + "PktGen:Port[3] DOWN:NOT HANDLING\n" + added);

  p4_pd_pktgen_enable(0, 0, 128);
  ASSERT_TRUE(eventually_logs("PktGen:App:[5]:Type:[2]:TriggerID:[3]:Done\n"));
  const port_frame_t first{0, hex("15 00 0003 0000")}, second{0, hex("15 00 0003 0001")};
  EXPECT_THAT(drain(), ElementsAre(first, second, first, second));
  EXPECT_EQ(p4_pd_pktgen_get_trigger_counter(0, pipe, 5), 2u);
  EXPECT_EQ(p4_pd_pktgen_get_batch_counter(0, pipe, 5), 2u);
  EXPECT_EQ(p4_pd_pktgen_get_pkt_counter(0, pipe, 5), 4u);
}

TEST_F(PortMonitor, DevicePortsAreAddedAndRemovedOnce) {
  rmt_log_level_set(P4_LOG_LEVEL_TRACE);
  EXPECT_EQ(p4_port_remove(3648), 20u);
  EXPECT_EQ(p4_port_add(3648), 0u);
  EXPECT_EQ(p4_port_add(3648), 20u);
  EXPECT_EQ(p4_port_remove(3648), 0u);
  EXPECT_EQ(p4_port_add(3649), 20u);
  EXPECT_EQ(p4_port_remove(~0u), 20u);
  EXPECT_EQ(take_log(), "Adding port: 3648\nRemoving port: 3648\n");
}

}  // namespace
