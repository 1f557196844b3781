// The server's end of the binary protocol. A peer may announce a string of up to the limit and
// then send nothing, so a string grows with the bytes that arrive rather than with the length
// announced: an idle connection costs the server no more than what it was sent. Each connection's
// thread has a protocol of its own.
#pragma once

#include <thrift/protocol/TProtocol.h>

#include <memory>

// Binary, with the limits of idl/cpp/connection.h. Writes versioned headers, and also reads
// unversioned ones.
std::shared_ptr<apache::thrift::protocol::TProtocolFactory> rpc_server_protocol_factory();
