/*
 * Runs the switch with its control port and a Redis registry, and checks the record it keeps
 * there, its reasons for a failed start, its stop by signal and the deletion of ports by message.
 * A test starts one or more switches, waits for a port to accept or for a line of output, and then
 * compares the registry's answers byte by byte. Freezing and thawing the registry with signals
 * fixes the order of events that would otherwise race.
 */
#include <set>

#include "system/switch_fixture.h"

namespace {

using testing::HasSubstr;
using testing::Not;

const words_t TWO_PORTS{LISTENER, "--name=dp", "--dpid=0x1f", "-i", "veth2", "-i", "veth4"};

// 88 bytes: 24 of header and a 64 byte text field. The ee and 11 bytes must not come back: the
// reply has zeros in their place and repeats only the last 8 bytes of the header.
bytes_t del_port_message(const std::string& port) {
  return hex("0b eeeeeeeeeeeeee 1111111111111111 4d00000000000080") + text_bytes(port, 64);
}

bytes_t status_message(bool success) {
  return hex("64 00000000000000 0000000000000000 4d00000000000080") +
         hex(success ? "00000000" : "ffffffff") + hex("00000000");
}

class Listener : public Switch {
 protected:
  // Sends one request and reads its whole reply of 32 bytes, so that the next call on the same
  // connection starts at a message boundary. A reply that is neither status fails the test, and
  // false is returned.
  static bool deletes(tcp_t& tool, const std::string& port) {
    tool.send(del_port_message(port));
    const bytes_t reply = tool.receive(32);
    EXPECT_THAT(reply, testing::AnyOf(status_message(true), status_message(false))) << port;
    return reply == status_message(true);
  }

  // GoogleTest makes a new fixture object for each test, so each one starts with its own server.
  redis_server_t redis;
};

TEST_F(Listener, TheRecordIsExactAndGoesWithEitherSignal) {
  make_hosts();
  for (const int signal : {SIGINT, SIGTERM}) {
    child_t process(tsw(TWO_PORTS));
    // Both stay open over the stop, so that the next start has to bind beside their remains.
    tcp_t tool(CONTROL_PORT);
    const rpc_connection_t controller = connect_to_switch();
    fill_tables();
    EXPECT_TRUE(ping());

    // Numbers are little endian: 1f is the --dpid given, and 581b is 0x1b58, port 7000. The name
    // fills 64 bytes and the address 128.
    EXPECT_EQ(text_bytes(redis.ask("GET dp")), text_bytes("dp", 64) +
                                                   hex("1f00000000000000 01000000") +
                                                   text_bytes("10.9.9.9", 128) + hex("581b 0000"));
    EXPECT_EQ(text_bytes(redis.ask("HGET .dp.ports veth4")), hex("0200") + text_bytes("veth4", 64));
    EXPECT_EQ(redis.ask("SORT .dp.port_nums"), "1\n2");

    process.signal(signal);
    EXPECT_EQ(process.wait(), -signal);
    EXPECT_EQ(redis.ask("DBSIZE"), "0");
  }
}

TEST_F(Listener, AFailedStartSaysWhyAndLeavesNoRecord) {
  make_pairs();
  // The cases share one registry, so a record left by one would make a later start under that name
  // say "already exists". The wait comes first, so that the output is complete when it is read.
  const auto expect_failure = [&](const words_t& arguments, const std::string& reason) {
    child_t process(tsw(arguments));
    EXPECT_EQ(process.wait(), 255) << reason;
    EXPECT_THAT(process.out() + process.err(), HasSubstr(reason));
    EXPECT_THAT(process.err(), Not(HasSubstr("already exists")));
    EXPECT_EQ(redis.ask("DBSIZE"), "0") << reason;
  };
  expect_failure({LISTENER, "-i", "veth2", "-i", "absent"}, "Failed to add interface absent\n");
  {
    // The scope frees this port again, so that the next case fails at the RPC port and not here.
    const unique_fd taken = occupy_port(CONTROL_PORT);
    expect_failure(TWO_PORTS, "cannot listen on port 7000: Address already in use\n");
  }
  {
    const unique_fd taken = occupy_port(RPC_DEFAULT_PORT);
    expect_failure(TWO_PORTS, "RPC server on port 9090 failed: Could not bind: Address already");
  }
  // A replica refuses writes by default but still answers DBSIZE. This case is last because the
  // server stays a replica.
  redis.ask("REPLICAOF 127.0.0.1 1");
  expect_failure(TWO_PORTS, "KELPDB: could not create datapath dp: READONLY");
}

TEST_F(Listener, ASecondSwitchOfTheSameNameNeverRemovesTheFirstsRecord) {
  // The switches below get no --name and so use kelp.
  redis.ask("SET kelp first");
  child_t refused(tsw({LISTENER}));
  EXPECT_EQ(refused.wait(), 255);
  EXPECT_THAT(refused.err(), HasSubstr("KELPDB: could not create datapath, kelp already exists\n"));

  // This one is still waiting to hear whether the name is free when the signal comes.
  redis.signal(SIGSTOP);
  child_t interrupted(tsw({LISTENER}));
  ASSERT_TRUE(interrupted.eventually_says("Connected to KELP DB\n"));
  // The signal is sent while the registry is frozen, so it comes before any answer about the name.
  // How the switch ends is left open; only the first's record counts.
  interrupted.signal(SIGTERM);
  redis.signal(SIGCONT);
  interrupted.wait();
  EXPECT_EQ(redis.ask("GET kelp"), "first");
}

TEST_F(Listener, ALaterSwitchOfTheSameNameKeepsItsRecordWhenTheFirstStops) {
  make_pairs();
  child_t first(tsw({"--name=dp", "-l", "127.0.0.1:7001", "--pd-server=127.0.0.1:7101"}));
  // Connecting waits for the start, so that FLUSHALL finds a record to remove.
  const tcp_t first_started(7001);
  redis.ask("FLUSHALL");  // As a registry that keeps nothing does when it restarts.
  child_t second(
      tsw({"--name=dp", "-l", "127.0.0.1:7002", "--pd-server=127.0.0.1:7102", "-i", "veth2"}));
  const tcp_t second_started(7002);
  const std::string record = redis.ask("GET dp");

  first.signal(SIGTERM);
  EXPECT_EQ(first.wait(), -SIGTERM);
  EXPECT_EQ(redis.ask("GET dp"), record);
  EXPECT_EQ(redis.ask("SMEMBERS .dp.port_nums"), "1");

  second.signal(SIGTERM);
  EXPECT_EQ(second.wait(), -SIGTERM);
  EXPECT_EQ(redis.ask("DBSIZE"), "0");
}

TEST_F(Listener, AFrozenRegistryDoesNotHoldUpAStop) {
  child_t process(tsw({LISTENER}));
  const tcp_t started(CONTROL_PORT);
  redis.signal(SIGSTOP);
  const auto stopped = std::chrono::steady_clock::now();
  process.signal(SIGTERM);
  EXPECT_EQ(process.wait(), -SIGTERM);
  // Connecting succeeds, since the kernel still accepts for it, and the command times out.
  EXPECT_LT(std::chrono::steady_clock::now() - stopped, std::chrono::seconds(2));
}

TEST_F(Listener, SwitchesStartedTogetherDrawDifferentIds) {
  child_t a(tsw({"--name=a", "-l", "127.0.0.1:7001", "--pd-server=127.0.0.1:7101"}));
  child_t b(tsw({"--name=b", "-l", "127.0.0.1:7002", "--pd-server=127.0.0.1:7102", "--dpid=zz"}));
  const tcp_t a_started(7001), b_started(7002);
  // The id is the 8 bytes after the 64 byte name. With eight zero bytes as the third member, a
  // size of 3 proves that the ids differ and that neither is zero, also for b, whose --dpid is no
  // number.
  const std::set<std::string> ids{redis.ask("GETRANGE a 64 71"), redis.ask("GETRANGE b 64 71"),
                                  std::string(8, '\0')};
  EXPECT_EQ(ids.size(), 3u);
}

TEST_F(Listener, APortIsDeletedUnderTrafficAndStaysInTheRegistry) {
  make_pairs();
  wire_t inside("veth3"), outside("veth5");
  child_t process(tsw(TWO_PORTS));
  tcp_t tool(CONTROL_PORT);
  fill_tables();
  connect_to_switch().conn_mgr.rmt_log_level_set(res_pd_rpc::P4LogLevel_t::P4_LOG_LEVEL_NONE);
  {
    // Leaving the scope stops and joins the thread, so frames keep coming through both deletions.
    const std::jthread traffic([&](const std::stop_token& stop) {
      while (!stop.stop_requested()) inside.send(outgoing_frame(0));
    });
    EXPECT_EQ(outside.receive(), translated_frame(0));
    // Port 2 goes first, while port 1 still takes in frames for it; that is what brings the send
    // error.
    EXPECT_TRUE(deletes(tool, "2"));
    EXPECT_TRUE(process.eventually_says("Error sending packet\n"));
    EXPECT_TRUE(deletes(tool, "1"));
  }
  EXPECT_THAT(read_capture("/kelp.dp-port02.pcap"), testing::Each(translated_frame(0)));
  EXPECT_THAT(process.err(), HasSubstr("switch is deleting port 2\n"));
  EXPECT_EQ(redis.ask("SCARD .dp.port_nums"), "2");
}

TEST_F(Listener, OddAndBrokenMessagesNeverEndTheListener) {
  make_pairs();
  child_t process(tsw(TWO_PORTS));
  // One byte short of a message, and then the connection closes.
  bytes_t cut = del_port_message("1");
  cut.pop_back();
  tcp_t(CONTROL_PORT).send(cut);
  // Gone before the replies.
  tcp_t(CONTROL_PORT).send(del_port_message("9") + del_port_message("9") + del_port_message("9"));
  {
    tcp_t tool(CONTROL_PORT);
    tool.send({12});
    EXPECT_TRUE(tool.is_closed_by_peer());
  }
  EXPECT_TRUE(process.eventually_says("Unknown message format\nctl port: Connection closed\n"));

  tcp_t tool(CONTROL_PORT);
  // No reply is expected to this one. An answer would be read as that of the first deletion below
  // and fail there.
  tool.send(hex("0a") + bytes_t(23) + text_bytes("veth6", 64) + hex("0300 000000000000"));
  // 4294967297 is 2^32 + 1 and would name the existing port 1 if it were cut to 32 bits.
  for (const char* absent : {"3", "abc", "-1", "512", "4294967297"}) {
    EXPECT_FALSE(deletes(tool, absent)) << absent;
  }
  // 64 characters fill the field and leave no room for a terminating zero.
  EXPECT_FALSE(deletes(tool, std::string(64, '9')));
  // Leading space, a sign and trailing text are accepted. The next line shows that port 1 is
  // really gone.
  EXPECT_TRUE(deletes(tool, " +1 and more"));
  EXPECT_FALSE(deletes(tool, "1"));
  EXPECT_TRUE(deletes(tool, std::string(63, '0') + "2"));
}

}  // namespace
