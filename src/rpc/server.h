// The RPC server: one thread accepts, and each connection gets a thread of its own. A request that
// cannot be read ends its connection and nothing else.
#pragma once

#include <thrift/TProcessor.h>

#include <memory>

// Serves on all local addresses until the process ends. Returns 0 without waiting for the server
// to listen, or -1 when there is no thread for it. A server that cannot listen says why and ends
// the process through process_exit.
extern "C" int start_p4_pd_rpc_server(int port);

// The four services with their handlers, multiplexed under their names.
std::shared_ptr<apache::thrift::TProcessor> make_rpc_processor();
