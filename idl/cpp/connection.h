// How both ends of an RPC connection are set up, and a controller's end of one.
#pragma once

#include <thrift/protocol/TProtocol.h>
#include <thrift/transport/TTransport.h>

#include <memory>
#include <string>

#include "conn_mgr.h"
#include "devport_mgr.h"
#include "tarpon.h"

inline constexpr int RPC_DEFAULT_PORT = 9090;

// A peer announces a size before it sends the bytes. One beyond these ends the connection instead
// of being allocated.
inline constexpr int32_t RPC_MAX_STRING_SIZE = 1 << 20;
inline constexpr int32_t RPC_MAX_CONTAINER_SIZE = 1 << 16;

// Buffered and unframed.
std::shared_ptr<apache::thrift::transport::TTransportFactory> rpc_transport_factory();

// Binary, with the limits above. Writes versioned headers, and also reads unversioned ones.
std::shared_ptr<apache::thrift::protocol::TProtocolFactory> rpc_protocol_factory();

// The three clients on one connection, for one thread at a time.
class rpc_connection_t {
 public:
  // Throws TTransportException when nothing listens there.
  rpc_connection_t(const std::string& host, int port);

  // Over a transport that is already open.
  explicit rpc_connection_t(std::shared_ptr<apache::thrift::transport::TTransport> transport);

 private:
  std::shared_ptr<apache::thrift::protocol::TProtocol> protocol_;

 public:
  p4_pd_rpc::tarponClient tarpon;
  conn_mgr_pd_rpc::conn_mgrClient conn_mgr;
  devport_mgr_pd_rpc::devport_mgrClient devport_mgr;
};
