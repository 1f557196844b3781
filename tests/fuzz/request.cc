// Any bytes as what a controller sends over one connection, to the real processor and handlers.

#include <thrift/transport/TBufferTransports.h>

#include <cstdarg>
#include <cstdio>

#include "idl/cpp/connection.h"
#include "netio/port.h"
#include "rpc/protocol.h"
#include "rpc/server.h"
#include "runtime/pktgen/pktgen.h"
#include "tsw/pd.h"
#include "tsw/pg.h"
#include "tsw/rmt.h"

namespace {

using apache::thrift::transport::TMemoryBuffer;

// Formats each message, so that the sanitizers see its arguments.
int discard_log(const char* format, ...) {
  va_list args;
  va_start(args, format);
  const int length = std::vsnprintf(nullptr, 0, format, args);
  va_end(args);
  return length;
}

auto protocol_over(std::shared_ptr<TMemoryBuffer> buffer) {
  return rpc_server_protocol_factory()->getProtocol(rpc_transport_factory()->getTransport(buffer));
}

// So that one input's generator and loops do not run on into the next.
void reset_switch() {
  for (unsigned pipe = 0; pipe < PKTGEN_PIPE_COUNT; ++pipe) {
    p4_pd_pktgen_disable(0, 0, pipe * PKTGEN_PORTS_PER_PIPE);
  }
  pktgen_cleanup();
  p4_pd_tarpon_clean_all(0, {});
  p4_pd_cleanup();
  rmt_log_level_set(P4_LOG_LEVEL_NONE);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  netio_port_mgr_t* port_mgr = nullptr;
  netio_port_create_mgr(&port_mgr);
  rmt_init();
  rmt_logger_set(discard_log);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const auto processor = make_rpc_processor();
  const auto in = protocol_over(std::make_shared<TMemoryBuffer>(const_cast<uint8_t*>(data), size));
  const auto out = protocol_over(std::make_shared<TMemoryBuffer>());
  try {
    while (processor->process(in, out, nullptr)) {
    }
  } catch (const apache::thrift::TException&) {
    // The server would close the connection here, as it does at the end of the input.
  }
  reset_switch();
  return 0;
}
