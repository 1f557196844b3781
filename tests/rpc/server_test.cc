// How the server reads a message, and routes it by the service name in front of its method name.

#include <malloc.h>
#include <thrift/transport/TBufferTransports.h>

#include <fstream>

#include "rpc/protocol.h"
#include "rpc/server_fixture.h"
#include "support/await.h"
#include "support/network.h"

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
extern "C" size_t __sanitizer_get_current_allocated_bytes();
#endif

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

// The heap that this process has in use, as its allocator counts it.
int64_t heap_in_use() {
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
  return static_cast<int64_t>(__sanitizer_get_current_allocated_bytes());
#else
  const struct mallinfo2 heap = mallinfo2();
  return static_cast<int64_t>(heap.uordblks + heap.hblkhd);
#endif
}

// While it lives, a socket's send buffer holds 16 KiB at most, as on a slow link: a reply that its
// peer does not read stays with the thread that writes it. The setting is the sandbox's own.
class small_send_buffers_t {
 public:
  small_send_buffers_t() : saved_(read_file(SETTING)) { write("4096 16384 16384\n"); }
  ~small_send_buffers_t() { write(saved_); }

 private:
  static constexpr const char* SETTING = "/proc/sys/net/ipv4/tcp_wmem";
  static void write(const std::string& line) { std::ofstream(SETTING) << line; }

  std::string saved_;
};

// What the header of rpc/protocol.h promises of a peer that stops sending and reading: the server
// holds the bytes of a string that have arrived and at most a piece more, and five times a method
// name whose reply waits, but no more.
TEST_F(Server, AStalledPeerCostsWhatItSentOrFiveTimesAMethodName) {
  constexpr int CALL = 1, REPLY = 2;
  constexpr int64_t PIECE = 64 * 1024, SLACK = 16 * 1024;
  const bytes_t string_call =
      message(CALL, "conn_mgr:echo",
              hex("0b0001") + big_endian(RPC_MAX_STRING_SIZE, 4) + bytes_t(RPC_MAX_STRING_SIZE));
  const std::string name(RPC_MAX_STRING_SIZE, 'n');
  const std::pair<std::string, bytes_t> name_calls[] = {
      {"no service", message(CALL, name, hex("00"))},
      {"an unknown service", message(CALL, name.substr(2) + ":m", hex("00"))},
      {"an unknown method", message(CALL, "tarpon:" + name.substr(7), hex("00"))},
      {"a reply", message(REPLY, name, hex("00"))},
      {"unversioned", string(name) + hex("01 00000007 00")},
  };
  const small_send_buffers_t slow_link;
  const int64_t idle = heap_in_use();

  // A connection that has answered a call, so that the server has made its own objects for it.
  // What the server holds from then on is the cost of the bytes that the peer sends next.
  struct peer_t {
    tcp_t tcp{RPC_DEFAULT_PORT};
    int64_t before;
    int64_t held() const { return heap_in_use() - before; }
  };
  const auto connect = [&] {
    EXPECT_TRUE(eventually([&] { return heap_in_use() <= idle + SLACK; }));  // The last one's gone.
    peer_t peer;
    peer.tcp.send(message(CALL, "conn_mgr:echo", hex("0b0001") + string("x") + hex("00")));
    const bytes_t reply = message(REPLY, "echo", hex("00"));
    EXPECT_EQ(peer.tcp.receive(reply.size()), reply);
    peer.before = heap_in_use();
    return peer;
  };

  const int64_t header = std::ssize(string_call) - RPC_MAX_STRING_SIZE;
  for (const int64_t sent :
       {int64_t{100'000}, 9 * PIECE + PIECE / 2, int64_t{RPC_MAX_STRING_SIZE} - 1}) {
    SCOPED_TRACE(sent);
    peer_t peer = connect();
    peer.tcp.send(bytes_t(string_call.begin(), string_call.begin() + header + sent));
    EXPECT_TRUE(eventually([&] {
      const int64_t held = peer.held();
      return held >= sent && held <= sent + PIECE;
    })) << peer.held();
  }

  int64_t most = 0;
  for (const auto& [what, call] : name_calls) {
    SCOPED_TRACE(what);
    peer_t peer = connect();
    peer.tcp.send(call);
    ASSERT_EQ(peer.tcp.receive(4).size(), 4u);  // The reply has begun, so its copies are made.
    EXPECT_LE(peer.held(), 5 * std::ssize(call) + PIECE);
    most = std::max(most, peer.held());
  }
  EXPECT_GT(most, 4 * RPC_MAX_STRING_SIZE);  // So five times is needed.
}

}  // namespace
