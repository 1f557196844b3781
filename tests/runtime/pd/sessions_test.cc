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
  EXPECT_EQ(open_session(), 1u);
  EXPECT_EQ(open_session(), 3u);
  p4_pd_init();
  EXPECT_EQ(open_session(), 0u);
  p4_pd_cleanup();
}

TEST_F(Sessions, DevicePortsNeedThePortMonitor) {
  EXPECT_EQ(p4_pd_devport_mgr_add_port(0, 5, 0, false, 0, 0, 0, 0), P4_PD_FAILURE);
  EXPECT_EQ(p4_pd_dev_port_to_pipe_id(383), 2);
  EXPECT_EQ(p4_pd_dev_port_to_pipe_id(512 + 128), 1);
}

}  // namespace
