#include "idl/cpp/connection.h"

#include <thrift/protocol/TBinaryProtocol.h>
#include <thrift/protocol/TMultiplexedProtocol.h>
#include <thrift/transport/TBufferTransports.h>
#include <thrift/transport/TSocket.h>

namespace {

using namespace apache::thrift::protocol;
using namespace apache::thrift::transport;

// Thrift 0.17 counts the strings read against a 100 MB limit per message, and starts over only
// when the same object is flushed. A server's input is never flushed, so a connection would be
// cut after a few million calls.
class buffered_transport_t : public TBufferedTransport {
 public:
  using TBufferedTransport::TBufferedTransport;

  uint32_t readEnd() override {
    resetConsumedMessageSize();
    return 0;
  }
};

class buffered_transport_factory_t : public TTransportFactory {
 public:
  std::shared_ptr<TTransport> getTransport(std::shared_ptr<TTransport> transport) override {
    return std::make_shared<buffered_transport_t>(transport);
  }
};

std::shared_ptr<TTransport> connect_to(const std::string& host, int port) {
  auto socket = std::make_shared<TSocket>(host, port);
  socket->open();
  return socket;
}

}  // namespace

std::shared_ptr<TTransportFactory> rpc_transport_factory() {
  return std::make_shared<buffered_transport_factory_t>();
}

std::shared_ptr<TProtocolFactory> rpc_protocol_factory() {
  return std::make_shared<TBinaryProtocolFactory>(RPC_MAX_STRING_SIZE, RPC_MAX_CONTAINER_SIZE,
                                                  /*strict_read=*/false, /*strict_write=*/true);
}

rpc_connection_t::rpc_connection_t(const std::string& host, int port)
    : rpc_connection_t(connect_to(host, port)) {}

rpc_connection_t::rpc_connection_t(std::shared_ptr<TTransport> transport)
    : protocol_(rpc_protocol_factory()->getProtocol(
          rpc_transport_factory()->getTransport(std::move(transport)))),
      tarpon(std::make_shared<TMultiplexedProtocol>(protocol_, "tarpon")),
      conn_mgr(std::make_shared<TMultiplexedProtocol>(protocol_, "conn_mgr")),
      devport_mgr(std::make_shared<TMultiplexedProtocol>(protocol_, "devport_mgr")) {}
