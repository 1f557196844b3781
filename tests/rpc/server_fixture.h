// The real RPC server over the real runtime, in this process.
#pragma once

#include "idl/cpp/connection.h"
#include "rpc/server.h"
#include "support/runtime_fixture.h"
#include "support/tcp.h"

class RpcServer : public MonitoredRuntimeFixture {
 protected:
  void SetUp() override {
    MonitoredRuntimeFixture::SetUp();
    static const int started = start_p4_pd_rpc_server(RPC_DEFAULT_PORT);
    ASSERT_EQ(started, 0);
    const tcp_t listening(RPC_DEFAULT_PORT);
    rpc.emplace("127.0.0.1", RPC_DEFAULT_PORT);
  }

  // What the server writes to standard error while `calls` runs.
  template <typename Calls>
  static std::string announced(Calls calls) {
    testing::internal::CaptureStderr();
    EXPECT_NO_THROW(calls());
    return testing::internal::GetCapturedStderr();
  }

  std::optional<rpc_connection_t> rpc;
  res_pd_rpc::DevTarget_t target;
};
