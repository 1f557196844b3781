#include "support/runtime_fixture.h"

namespace {

using Sessions = RuntimeFixture;

p4_pd_sess_hdl_t open_session() {
  p4_pd_sess_hdl_t handle = 99;
  EXPECT_EQ(p4_pd_client_init(&handle, 0), P4_PD_SUCCESS);
  return handle;
}

TEST_F(Sessions, TakeTheLowestFreeHandle) {
  for (uint32_t i = 0; i < 3; ++i) EXPECT_EQ(open_session(), i);
  EXPECT_EQ(p4_pd_client_cleanup(1), 0u);
  rmt_log_level_set(P4_LOG_LEVEL_ERROR);
  EXPECT_EQ(p4_pd_client_cleanup(1), 1u);
  EXPECT_EQ(take_log(), "Cannot find session handle 1\n");
  EXPECT_EQ(p4_pd_client_cleanup(7), 1u);
  EXPECT_EQ(take_log(), "Cannot find session handle 7\n");
  EXPECT_EQ(p4_pd_client_cleanup(2), 0u) << "a refused close closes nothing";
  EXPECT_EQ(open_session(), 1u);
  EXPECT_EQ(open_session(), 2u);
  EXPECT_EQ(open_session(), 3u);
  p4_pd_init();
  EXPECT_EQ(open_session(), 0u);
  p4_pd_cleanup();
}

// They accept any handle, open or not.
TEST_F(Sessions, TransactionsDoNothing) {
  take_log();
  bool send_rsp = true;
  EXPECT_EQ(p4_pd_begin_txn(77, true, true), 0u);
  EXPECT_EQ(p4_pd_verify_txn(77), 0u);
  EXPECT_EQ(p4_pd_commit_txn(77, true, &send_rsp), 0u);
  EXPECT_TRUE(send_rsp);
  EXPECT_EQ(p4_pd_abort_txn(77), 0u);
  EXPECT_EQ(p4_pd_complete_operations(77), 0u);
  EXPECT_EQ(take_log(), "");
}

TEST_F(Sessions, DevicePortsNeedThePortMonitor) {
  EXPECT_EQ(p4_pd_devport_mgr_add_port(0, 5, 0, false, 0, 0, 0, 0), P4_PD_FAILURE);
  EXPECT_EQ(p4_pd_devport_mgr_remove_port(0, 5), P4_PD_FAILURE);
  for (const auto& [port, pipe] :
       {std::pair(0, 0), {127, 0}, {128, 1}, {255, 1}, {256, 2}, {384, 3}, {511, 3}, {512, 0}}) {
    EXPECT_EQ(p4_pd_dev_port_to_pipe_id(port), pipe) << port;
  }
  EXPECT_EQ(p4_pd_dev_port_to_pipe_id(512 + 128), 1);
}

}  // namespace
