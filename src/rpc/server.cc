#include "rpc/server.h"

#include <sys/socket.h>
#include <thrift/processor/TMultiplexedProcessor.h>
#include <thrift/server/TThreadedServer.h>
#include <thrift/transport/TServerSocket.h>

#include <chrono>
#include <cstdio>
#include <system_error>
#include <thread>

#include "idl/cpp/connection.h"
#include "rpc/handlers.h"
#include "rpc/protocol.h"
#include "util/owned.h"
#include "util/process.h"
#include "util/thread.h"

namespace {

using namespace apache::thrift;

constexpr std::chrono::milliseconds ACCEPT_RETRY_PAUSE{100};

// Further ones wait to be accepted: Thrift's server does not survive running out of threads.
constexpr int64_t MAX_CONNECTIONS = 8192;

// Thrift's server stops for good when one accept fails, as it does while connections hold every
// descriptor of the process.
class persistent_server_socket_t : public transport::TServerSocket {
 public:
  using TServerSocket::TServerSocket;

 protected:
  std::shared_ptr<transport::TTransport> acceptImpl() override {
    while (true) {
      try {
        return TServerSocket::acceptImpl();
      } catch (const transport::TTransportException&) {
        std::this_thread::sleep_for(ACCEPT_RETRY_PAUSE);
      }
    }
  }
};

// Left to itself Thrift listens on IPv4 alone. Given "::", it takes IPv4 connections there too.
const char* every_local_address() {
  const bool has_ipv6 = static_cast<bool>(unique_fd(socket(AF_INET6, SOCK_STREAM, 0)));
  return has_ipv6 ? "::" : "0.0.0.0";
}

[[noreturn]] void rpc_server_thread(int port) {
  std::string reason = "it stopped serving";
  try {
    // Not destroyed on the way out, which would wait for every connection to end.
    auto& server = never_destroyed<server::TThreadedServer>(
        make_rpc_processor(),
        std::make_shared<persistent_server_socket_t>(every_local_address(), port),
        rpc_transport_factory(), rpc_server_protocol_factory(),
        std::make_shared<concurrency::ThreadFactory>(/*detached=*/true));
    server.setConcurrentClientLimit(MAX_CONNECTIONS);
    server.serve();
  } catch (const std::exception& error) {
    reason = error.what();
  }
  std::fprintf(stderr, "RPC server on port %d failed: %s\n", port, reason.c_str());
  process_exit(PROCESS_FAILURE);
}

}  // namespace

std::shared_ptr<TProcessor> make_rpc_processor() {
  auto processor = std::make_shared<TMultiplexedProcessor>();
  processor->registerProcessor("tarpon",
                               std::make_shared<p4_pd_rpc::tarponProcessor>(make_tarpon_handler()));
  processor->registerProcessor(
      "devport_mgr",
      std::make_shared<devport_mgr_pd_rpc::devport_mgrProcessor>(make_devport_mgr_handler()));
  processor->registerProcessor("mc", std::make_shared<mc_pd_rpc::mcProcessor>(make_mc_handler()));
  processor->registerProcessor(
      "conn_mgr", std::make_shared<conn_mgr_pd_rpc::conn_mgrProcessor>(make_conn_mgr_handler()));
  return processor;
}

int start_p4_pd_rpc_server(int port) try {
  std::fprintf(stderr, "\nP4 Program:  tarpon\n\nStarting RPC server on port %d\n", port);
  start_thread("rpc", [port] { rpc_server_thread(port); });
  return 0;
} catch (const std::system_error&) {
  return -1;
}

#ifdef __SANITIZE_THREAD__
// The sanitizer cannot see the reference counts inside Thrift's library, so it reports whichever
// thread frees the objects of a finished connection. No handler runs under these functions.
extern "C" const char* __tsan_default_suppressions() {
  return "race:apache::thrift::server::TServerFramework::serve\n"
         "race:apache::thrift::server::TServerFramework::disposeConnectedClient\n"
         "race:apache::thrift::concurrency::Monitor::~Monitor\n";
}
#endif
