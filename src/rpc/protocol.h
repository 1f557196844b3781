// The server's end of the binary protocol. A peer may announce a string of up to the limit and
// then send nothing, so a string takes room as its bytes arrive, at most 64 KiB ahead of them,
// rather than all that its length announces. Thrift's multiplexer and processors copy a method
// name, though, and repeat it in a refusal: while that reply waits for a peer that does not read,
// the connection holds five times the name. So an idle connection holds at most five times what it
// was sent, and 64 KiB, of the server's heap; tests/rpc/server_test.cc measures both. Each
// connection's thread has a protocol of its own.
#pragma once

#include <thrift/protocol/TProtocol.h>

#include <memory>

// Binary, with the limits of idl/cpp/connection.h. Writes versioned headers, and also reads
// unversioned ones.
std::shared_ptr<apache::thrift::protocol::TProtocolFactory> rpc_server_protocol_factory();
