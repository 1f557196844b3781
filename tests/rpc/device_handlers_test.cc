/*
 * Calls the device services through an RPC client and checks the returned status, the logged lines
 * and the switch's own state, which is readable directly because the server runs in the same
 * process. State that server threads may be using is read under the pipe's mutex. Most tests pair
 * a refused call with an accepted one, to show that the refusal changed nothing or what caused it.
 */
#include <functional>

#include "rpc/server_fixture.h"
#include "runtime/pktgen/engine.h"
#include "runtime/tables/stateful.h"

namespace {

using conn_mgr_pd_rpc::conn_mgrClient;
using res_pd_rpc::P4LogLevel_t;

class DeviceServices : public RpcServer {
 protected:
  conn_mgrClient& client() { return rpc->conn_mgr; }
};

TEST_F(DeviceServices, SessionsAndTransactions) {
  // The explicit length keeps the zero byte, which the echo must log along with what follows it.
  const std::string text("a\0b", 3);
  EXPECT_EQ(announced([&] { client().echo(text); }), "Echo: " + text + "\n");
  // client_init hands out handles counting from 0. Both init and cleanup close the sessions, so
  // handle 0 is then refused with 1, and the second round starts again at 0.
  for (const auto close_all : {&conn_mgrClient::init, &conn_mgrClient::cleanup}) {
    EXPECT_EQ(client().client_init(0), 0);
    EXPECT_EQ(client().client_init(0), 1);
    EXPECT_EQ(client().client_cleanup(1), 0);
    (client().*close_all)();
    EXPECT_EQ(client().client_cleanup(0), 1);
  }
  // 9 is not a handle that was given out above, and the transaction calls still return 0.
  EXPECT_EQ(client().begin_txn(9, true, false), 0);
  EXPECT_EQ(client().verify_txn(9), 0);
  EXPECT_EQ(client().abort_txn(9), 0);
  EXPECT_EQ(client().commit_txn(9, true), 0);
  EXPECT_EQ(client().complete_operations(9), 0);
}

// Refused or harmless arguments: the line comes first, whatever the call does.
TEST_F(DeviceServices, EveryOperationButEchoAnnouncesItself) {
  // Read beforehand so that the rmt_log_level_set entry sets the level already in force, which the
  // last line of the test confirms.
  const P4LogLevel_t::type level = client().rmt_log_level_get();
  const res_pd_rpc::PktGenAppCfg_t cfg;
  const std::pair<std::string, std::function<void()>> calls[] = {
      {"init", [&] { client().init(); }},
      {"client_init", [&] { client().client_init(0); }},
      {"client_cleanup", [&] { client().client_cleanup(-1); }},
      {"cleanup", [&] { client().cleanup(); }},
      {"begin_txn", [&] { client().begin_txn(0, false, false); }},
      {"verify_txn", [&] { client().verify_txn(0); }},
      {"abort_txn", [&] { client().abort_txn(0); }},
      {"commit_txn", [&] { client().commit_txn(0, false); }},
      {"complete_operations", [&] { client().complete_operations(0); }},
      {"rmt_log_level_set", [&] { client().rmt_log_level_set(level); }},
      {"rmt_log_level_get", [&] { client().rmt_log_level_get(); }},
      {"recirculation_enable", [&] { client().recirculation_enable(0, 0, 456); }},
      {"recirculation_disable", [&] { client().recirculation_disable(0, 0, 456); }},
      {"pktgen_enable", [&] { client().pktgen_enable(0, 0, 456); }},
      {"pktgen_disable", [&] { client().pktgen_disable(0, 0, 456); }},
      {"pktgen_enable_recirc_pattern_matching",
       [&] { client().pktgen_enable_recirc_pattern_matching(0, 0, 456); }},
      {"pktgen_disable_recirc_pattern_matching",
       [&] { client().pktgen_disable_recirc_pattern_matching(0, 0, 456); }},
      {"pktgen_clear_port_down", [&] { client().pktgen_clear_port_down(0, 0, 456); }},
      {"pktgen_cfg_app", [&] { client().pktgen_cfg_app(0, target, 256, cfg); }},
      {"pktgen_app_enable", [&] { client().pktgen_app_enable(0, target, 9); }},
      {"pktgen_app_disable", [&] { client().pktgen_app_disable(0, target, 9); }},
      {"pktgen_write_pkt_buffer", [&] { client().pktgen_write_pkt_buffer(0, target, 0, 0, ""); }},
      {"pktgen_get_batch_counter", [&] { client().pktgen_get_batch_counter(0, target, 9); }},
      {"pktgen_get_pkt_counter", [&] { client().pktgen_get_pkt_counter(0, target, 9); }},
      {"pktgen_get_trigger_counter", [&] { client().pktgen_get_trigger_counter(0, target, 9); }},
      {"set_meter_time", [&] { client().set_meter_time(0, target, 0); }},
  };
  // Comparing the whole text also shows that a call logs nothing besides its one line.
  for (const auto& [name, call] : calls) EXPECT_EQ(announced(call), "In " + name + "\n");
  EXPECT_EQ(rmt_log_level_get(), level);
}

TEST_F(DeviceServices, AnyLogLevelAndTheMetersClock) {
  // Values pass through unchecked in both directions: -1 is held as 4294967295 and comes back as
  // -1.
  for (const int32_t level : {3, 99, -1}) {
    client().rmt_log_level_set(static_cast<P4LogLevel_t::type>(level));
    EXPECT_EQ(rmt_log_level_get(), static_cast<uint32_t>(level));
    EXPECT_EQ(static_cast<int32_t>(client().rmt_log_level_get()), level);
  }
  // The argument is not the time that the clock then shows: after 7 it reads 0, and after 0 it
  // reads a positive time.
  EXPECT_EQ(client().set_meter_time(0, target, 7), 0);
  EXPECT_EQ(get_time_since_init(), 0u);
  EXPECT_EQ(client().set_meter_time(0, target, 0), 0);
  EXPECT_GT(get_time_since_init(), 0u);
}

TEST_F(DeviceServices, EachPortMethodChangesItsOwnFlag) {
  // Port 455 is 3 * 128 + 71, hence entry 71 of pipe 3.
  pg_gbl_cfg& pipe = g_pg_gbl_cfg[3];
  pg_port_cfg& port = pipe.g_port_cfg[71];
  // Gives pktgen_clear_port_down something to clear.
  port.port_down = true;
// Fills two fields of a case, the name as text and the pointer to the client's method.
#define METHOD(name) #name, &conn_mgrClient::name
  const struct {
    std::string name;
    int32_t (conn_mgrClient::*method)(int32_t, int32_t, int32_t);
    // A reference, so that each check reads the flag as it is at that moment.
    const std::atomic<bool>& flag;
    bool value;
  } cases[] = {
      {METHOD(recirculation_enable), port.recir_en, true},
      {METHOD(recirculation_disable), port.recir_en, false},
      {METHOD(pktgen_enable), pipe.pgen_en, true},
      {METHOD(pktgen_disable), pipe.pgen_en, false},
      {METHOD(pktgen_enable_recirc_pattern_matching), port.recir_snoop_en, true},
      {METHOD(pktgen_disable_recirc_pattern_matching), port.recir_snoop_en, false},
      {METHOD(pktgen_clear_port_down), port.port_down, false},
  };
  for (const auto& test : cases) {
    EXPECT_EQ((client().*test.method)(0, 0, -1), 1) << test.name;
    // The flag must still have the opposite value after the refused call. This makes the order of
    // the cases matter: each disable relies on the enable before it.
    EXPECT_NE(test.flag, test.value) << test.name;
    EXPECT_EQ(announced([&] { EXPECT_EQ((client().*test.method)(0, 1, 455), 0); }),
              "In " + test.name + "\n");
    EXPECT_EQ(test.flag, test.value) << test.name;
  }
}

// A refused write leaves the pipe's buffer as it was.
TEST_F(DeviceServices, APacketBufferWriteFitsTheBufferAndTheBytesSent) {
  pg_gbl_cfg& pipe = g_pg_gbl_cfg[2];
  // Counting by value works only while the buffer holds no other x; the application test writes
  // its own into pipe 1.
  const auto count = [&](uint8_t byte) {
    const std::lock_guard guard(pipe.cfg_mutex);
    return std::count(pipe.pgen_buf.begin(), pipe.pgen_buf.end(), byte);
  };
  target.dev_pipe_id = 2;
  // A write needs a positive size, at least that many bytes sent, and an end no further than
  // 16383: 16382 + 1 is accepted, 16383 + 1 and 1 + 16383 are not.
  const struct {
    int32_t offset, size;
    size_t sent;
    int32_t status;
  } cases[] = {
      {0, 0, 0, 1},  {1, 16383, 16383, 1}, {-1, 1, 1, 1},    {16383, 1, 1, 1},     {0, 2, 1, 1},
      {0, -1, 1, 1}, {0, 16384, 2, 1},     {16382, 1, 1, 0}, {0, 16383, 16383, 0},
  };
  // Marks positions instead of adding up sizes, because the two accepted writes overlap: 1 byte
  // and then 16383 leave 16383 marked, not 16384.
  std::vector<bool> written(PKTGEN_BUFFER_SIZE);
  for (const auto& test : cases) {
    SCOPED_TRACE(testing::Message() << test.offset << ", " << test.size << ", " << test.sent);
    EXPECT_EQ(client().pktgen_write_pkt_buffer(0, target, test.offset, test.size,
                                               std::string(test.sent, 'x')),
              test.status);
    if (test.status == 0) std::fill_n(written.begin() + test.offset, test.size, true);
    EXPECT_EQ(count('x'), std::ranges::count(written, true));
  }
}

TEST_F(DeviceServices, AnApplicationIsConfiguredFieldByFieldAndRuns) {
  target.dev_pipe_id = 1;
  res_pd_rpc::PktGenAppCfg_t cfg;
  // Only the low 16 bits count, so this acts as 1.
  cfg.batch_count = 65536 + 1;
  cfg.pkt_count = 2;
  cfg.pattern_key = -3;
  cfg.pattern_msk = 4;
  cfg.timer = 5;
  cfg.ibg = 6;
  cfg.ibg_jitter = 7;
  cfg.ipg = 8;
  cfg.ipg_jitter = 9;
  cfg.src_port = 10;
  // Any nonzero value has to mean true; cut to eight bits, 256 would be 0.
  cfg.src_port_inc = 256;
  cfg.buffer_offset = 11;
  cfg.length = 2;
  // Size 1 stores only the x of the two bytes sent. The refused write after it must store nothing,
  // so the two-byte payload in the expected packet is 78 00.
  EXPECT_EQ(client().pktgen_write_pkt_buffer(0, target, 11, 1, "xy"), 0);
  EXPECT_EQ(client().pktgen_write_pkt_buffer(0, target, 11, 3, "zz"), 1);
  EXPECT_EQ(client().pktgen_cfg_app(0, target, 3, cfg), 0);
  EXPECT_EQ(client().pktgen_app_enable(0, target, 3), 0);
  {
    // Held only within this block, so that the generator can take the mutex once it is enabled.
    const std::lock_guard guard(g_pg_gbl_cfg[1].cfg_mutex);
    const p4_pd_pktgen_app_cfg& x = static_cast<pg_app_t*>(g_pg_gbl_cfg[1].g_app_lst->data)->cfg;
    EXPECT_EQ(std::tuple(x.pattern_value, x.pattern_mask, x.timer_nanosec, x.ibg, x.ibg_jitter,
                         x.ipg, x.ipg_jitter, x.source_port, x.increment_source_port),
              std::tuple(-3u, ~4u, 5u, 6u, 7u, 8u, 9u, 10, true));
  }
  // Port 128 is the first port of pipe 1, the pipe configured above.
  client().pktgen_enable(0, 0, 128);
  // Packets are generated in the background, so the counters are final only after this line has
  // been logged.
  ASSERT_TRUE(eventually_logs("Done\n"));
  EXPECT_THAT(drain(), testing::Contains(port_frame_t{0, hex("0d 000001 0002 7800")}));
  EXPECT_EQ(client().pktgen_get_trigger_counter(0, target, 3), 1);
  // Both counts are one less than what is generated: batch_count 1 gives 2 batches, pkt_count 2
  // gives 3 packets in each, 6 in total.
  EXPECT_EQ(client().pktgen_get_batch_counter(0, target, 3), 2);
  EXPECT_EQ(client().pktgen_get_pkt_counter(0, target, 3), 6);

  // The odd trigger type is not what gets refused. The same configuration is accepted once the
  // application is disabled, so the refusal comes from its being enabled.
  cfg.trigger_type = static_cast<res_pd_rpc::PktGenTriggerType_t::type>(-7);
  EXPECT_EQ(client().pktgen_cfg_app(0, target, 3, cfg), 1);
  EXPECT_EQ(client().pktgen_app_disable(0, target, 3), 0);
  EXPECT_EQ(client().pktgen_cfg_app(0, target, 3, cfg), 0);
  // With a configuration that has just been accepted, only the pipe can be the reason for the
  // refusal.
  target.dev_pipe_id = -1;
  EXPECT_EQ(client().pktgen_cfg_app(0, target, 3, cfg), 1);
}

TEST_F(DeviceServices, OfSeveralControllersAtOnceExactlyOneAddsEachPort) {
  constexpr int PORTS = 200;
  std::atomic<int> added = 0;
  // The threads are joined when the vector goes out of scope inside the lambda, so `added` is
  // final afterwards. The empty text shows that adding a port announces nothing.
  EXPECT_EQ(announced([&] {
              std::vector<std::jthread> controllers;
              for (int i = 0; i < 4; ++i) {
                controllers.emplace_back([&] {
                  // Each thread opens a connection of its own, because a Thrift client cannot be
                  // shared between threads without locking.
                  rpc_connection_t own("127.0.0.1", RPC_DEFAULT_PORT);
                  for (int port = 0; port < PORTS; ++port) {
                    added +=
                        own.devport_mgr.devport_mgr_add_port(1, port, 2, true, 3, 4, 5, 6) == 0;
                  }
                });
              }
            }),
            "");
  // Four controllers try 200 ports each, 800 calls, of which exactly 200 may succeed.
  EXPECT_EQ(added, PORTS);
  EXPECT_EQ(rpc->devport_mgr.devport_mgr_remove_port(0, PORTS - 1), 0);
  EXPECT_EQ(rpc->devport_mgr.devport_mgr_remove_port(0, PORTS - 1), 20);
  // Numbers out of range get the same status, 20, as removing a port that is not there.
  for (const int32_t beyond : {3649, -1, INT32_MAX}) {
    EXPECT_EQ(rpc->devport_mgr.devport_mgr_add_port(0, beyond, 0, false, 0, 0, 0, 0), 20);
    EXPECT_EQ(rpc->devport_mgr.devport_mgr_remove_port(0, beyond), 20);
  }
}

}  // namespace
