// How the server reads a message, and routes it by the service name in front of its method name.

#include <thrift/transport/TBufferTransports.h>

#include "rpc/protocol.h"
#include "rpc/server_fixture.h"

namespace {

using Server = RpcServer;

bytes_t string(const std::string& text) { return big_endian(text.size(), 4) + text_bytes(text); }

bytes_t message(int type, const std::string& name, const bytes_t& body) {
  return hex("8001") + big_endian(type, 2) + string(name) + hex("00000007") + body;
}

// Thrift's multiplexer answers with a protocol error, then ends the connection.
TEST_F(Server, AServiceNameIsMatchedExactly) {
  constexpr int CALL = 1, EXCEPTION = 3, PROTOCOL_ERROR = 7;
  const struct {
    std::string name, refusal;
  } cases[] = {
      {"Tarpon:clean_all", "Unknown service: Tarpon. Did you forget to call registerProcessor()?"},
      {"conn_mgr :init", "Unknown service: conn_mgr . Did you forget to call registerProcessor()?"},
      {"tarpon_:clean_all",
       "Unknown service: tarpon_. Did you forget to call registerProcessor()?"},
      {"init",
       "Non-multiplexed client request dropped. Did you forget to call defaultProcessor()?"},
      {"conn_mgr:init:init", "Wrong number of tokens."},
  };
  for (const auto& [name, refusal] : cases) {
    SCOPED_TRACE(name);
    tcp_t peer(RPC_DEFAULT_PORT);
    peer.send(message(CALL, name, hex("00")));
    const bytes_t reply = message(EXCEPTION, name,
                                  hex("0b0001") + string("TMultiplexedProcessor: " + refusal) +
                                      hex("080002") + big_endian(PROTOCOL_ERROR, 4) + hex("00"));
    EXPECT_EQ(peer.receive(reply.size()), reply);
    EXPECT_TRUE(peer.is_closed_by_peer());
  }
  EXPECT_EQ(rpc->conn_mgr.verify_txn(0), 0);
}

auto server_protocol(const bytes_t& input) {
  const auto buffer = std::make_shared<apache::thrift::transport::TMemoryBuffer>();
  buffer->write(input.data(), input.size());
  return rpc_server_protocol_factory()->getProtocol(rpc_transport_factory()->getTransport(buffer));
}

TEST(ServerProtocol, AStringTakesMemoryForTheBytesSentNotForTheLengthAnnounced) {
  using apache::thrift::transport::TTransportException;
  const bytes_t announced = hex("00100000 616263");
  const struct {
    std::string name;
    bytes_t input;
    bool message;
  } cases[] = {
      {"a string", announced, false},
      {"a method name", hex("80010001") + announced, true},
      {"an unversioned method name", announced, true},
  };
  for (const auto& [name, input, message] : cases) {
    const auto protocol = server_protocol(input);
    std::string text;
    apache::thrift::protocol::TMessageType type;
    int32_t sequence;
    EXPECT_THROW(
        message ? protocol->readMessageBegin(text, type, sequence) : protocol->readString(text),
        TTransportException)
        << name;
    EXPECT_LE(text.capacity(), RPC_MAX_STRING_SIZE / 8) << name;
  }

  bytes_t whole(RPC_MAX_STRING_SIZE);
  for (size_t i = 0; i < whole.size(); ++i) whole[i] = i * 7 / 3;
  std::string text;
  server_protocol(big_endian(whole.size(), 4) + whole + hex("00000001 62"))->readBinary(text);
  EXPECT_EQ(text, std::string(whole.begin(), whole.end()));
  EXPECT_THROW(server_protocol(hex("00100001"))->readString(text),
               apache::thrift::protocol::TProtocolException);
}

}  // namespace
