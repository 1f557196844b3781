/*
 * Runs the switch without its control port and checks what can be seen from outside: translated
 * pings, capture files, printed lines, RPC answers and the way it ends. Several tests start it
 * through another command, which sets up an ignored signal, a full pipe or a low descriptor limit
 * before the switch takes over the process. A call that is answered, or a port that accepts,
 * serves as proof that the switch is up.
 */
#include <fcntl.h>
#include <sys/stat.h>

#include <filesystem>
#include <list>

#include "system/switch_fixture.h"

namespace {

using namespace std::chrono_literals;
using std::filesystem::exists;
using testing::HasSubstr;
using Standalone = Switch;

TEST_F(Standalone, PingPassesThroughTheTranslationOnTheVethPorts) {
  make_hosts();
  child_t process(tsw({"--name=dp1", "-i", "unused"}));
  fill_tables();
  EXPECT_TRUE(ping());
  // Record route makes the IPv4 header longer than its usual 20 bytes.
  EXPECT_TRUE(ping("-R")) << "with an IPv4 option";
  // 98 is 14 of Ethernet, 20 of IPv4, 8 of ICMP and ping's default payload of 56.
  EXPECT_TRUE(process.eventually_says(
      "Packet in on port 2 length 98; first bytes:\n02000000 02010200 00000202 08004500\n"));
  EXPECT_TRUE(process.eventually_says("rmt proc returns 0\n"));
  process.signal(SIGINT);
  EXPECT_EQ(process.wait(), -SIGINT);

  const bytes_t request = read_capture("kelp.dp1-port02.pcap").at(0);
  EXPECT_EQ(bytes_t(&request[26], &request[34]), hex("c6336401 cb007102"));
  EXPECT_TRUE(read_capture("kelp.dp1-port07.pcap").empty());
}

TEST_F(Standalone, NamedInterfacesAreNumberedFrom1) {
  make_hosts();
  // The run without captures comes first, since the files of the other stay until TearDown and
  // would fail its check.
  for (const bool dump : {false, true}) {
    words_t arguments{"--no-veth", "-i", "veth2", "--interface=veth4"};
    if (!dump) arguments.emplace_back("--no-pcap");
    child_t process(tsw(arguments));
    fill_tables();
    EXPECT_TRUE(ping());
    EXPECT_EQ(exists("/kelp.kelp-port01.pcap"), dump);
    EXPECT_FALSE(exists("kelp.kelp-port00.pcap"));
    process.signal(SIGTERM);
    EXPECT_EQ(process.wait(), -SIGTERM);
    EXPECT_THAT(process.out(), HasSubstr("Packet in on port 2")) << "the last lines are not lost";
  }
}

// The write system calls that a process has made so far.
uint64_t writes_of(pid_t pid) {
  const std::string io = read_file("/proc/" + std::to_string(pid) + "/io");
  const size_t at = io.find("syscw: ");
  if (at == io.npos) throw std::runtime_error("no write count in: " + io);
  // 7 is the length of "syscw: ".
  return std::stoull(io.substr(at + 7));
}

// The search goes on one character after each match, so overlapping matches count too.
size_t count_of(const std::string& part, const std::string& text) {
  size_t count = 0;
  for (size_t at = text.find(part); at != text.npos; at = text.find(part, at + 1)) ++count;
  return count;
}

TEST_F(Standalone, RedirectedOutputArrivesWithinASecondInBlocks) {
  make_pairs();
  wire_t inside("veth1");
  child_t process(tsw({"--no-veth", "--no-pcap", "-i", "veth0", "--pd-server=10.0.0.1:7000"}));
  // The RPC server listens on every address, at the port given.
  connect_to_switch(7000).conn_mgr.init();

  // Shorter than the 16 bytes that the handler shows, and with a byte that sign extension spoils.
  const bytes_t marker = hex("80010203 04050607 08090a0b 0c0d");
  const std::string marker_lines =
      "Packet in on port 1 length 14; first bytes:\n80010203 04050607 08090a0b 0c0d\n";
  // Whether the marker's lines show within `limit` of sending it.
  const auto shows_marker_within = [&](std::chrono::milliseconds limit) {
    // Markers of earlier attempts may be in the output already, so only a rise in the count tells.
    const size_t shown = count_of(marker_lines, process.out());
    inside.send(marker);
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (std::chrono::steady_clock::now() < deadline) {
      if (count_of(marker_lines, process.out()) > shown) return true;
      std::this_thread::sleep_for(1ms);
    }
    return false;
  };
  // Frames are handled once the last port is attached, which is after the RPC server starts.
  ASSERT_TRUE(eventually([&] { return shows_marker_within(2s); }));
  EXPECT_TRUE(shows_marker_within(1s));

  const uint64_t writes_before = writes_of(process.pid());
  const size_t lines_before = count_of("\n", process.out());
  const size_t markers_before = count_of(marker_lines, process.out());
  for (uint16_t id = 0; id < 400; ++id) inside.send(outgoing_frame(id));
  inside.send(marker);  // Handled after all the others.
  // Once the last marker shows, the lines of the 400 frames before it are out as well, so the
  // counts below cover them.
  ASSERT_TRUE(eventually([&] { return count_of(marker_lines, process.out()) > markers_before; }));
  const uint64_t writes = writes_of(process.pid()) - writes_before;
  const size_t lines = count_of("\n", process.out()) - lines_before;
  // Less than one write for ten lines: 1200 lines allow at most 119 writes.
  EXPECT_LT(writes * 10, lines) << writes << " writes for " << lines << " lines";
}

TEST_F(Standalone, APythonControllerBuiltFromTheIdlDrivesIt) {
  child_t process(tsw({"--no-veth"}));
  const tcp_t listening(RPC_DEFAULT_PORT);
  // Without the exit, the loop would return the status of its last thrift run and hide an earlier
  // failure.
  run_shell("for idl in " TSW_SOURCE_DIR "/idl/*.thrift; do thrift --gen py $idl || exit; done");
  run_shell("PYTHONPATH=gen-py /usr/bin/python3 " TSW_SOURCE_DIR "/tests/system/controller.py");
}

TEST_F(Standalone, ASignalThatWasInheritedAsIgnoredStaysSo) {
  // An ignored signal stays ignored across exec, so the switch starts with SIGINT ignored.
  child_t process(tsw({"--no-veth"}, {"env", "--ignore-signal=INT"}));
  rpc_connection_t rpc = connect_to_switch();
  process.signal(SIGINT);
  // An answer after the SIGINT shows that the switch has survived it.
  rpc.conn_mgr.init();
  process.signal(SIGTERM);
  EXPECT_EQ(process.wait(), -SIGTERM);
}

TEST_F(Standalone, OutputThatNobodyReadsDoesNotKeepItAlive) {
  ASSERT_EQ(mkfifo("unread", 0600), 0);
  // Opened for both directions, the pipe has a reader, so the shell's open below does not block
  // and writers get no SIGPIPE. O_NONBLOCK lets the filling loop end with a failed write once the
  // pipe is full.
  const unique_fd pipe(open("unread", O_RDWR | O_NONBLOCK | O_CLOEXEC));
  while (write(pipe.get(), "full", 4) > 0) {
  }
  child_t process(tsw({"--no-veth"}, {"sh", "-c", "exec \"$0\" \"$@\" >unread"}));
  // The answer shows that the switch is running although its output is stuck.
  connect_to_switch().tarpon.clean_all(0, {});
  process.signal(SIGTERM);
  EXPECT_EQ(process.wait(), -SIGTERM);
}

TEST_F(Standalone, TheRpcServerOutlastsAShortageOfDescriptors) {
  child_t process(tsw({"--no-veth"}, {"prlimit", "--nofile=32"}));
  connect_to_switch().conn_mgr.init();
  std::list<tcp_t> idle;
  // 40 connections are more than 32 descriptors can serve. Those not accepted still connect, since
  // the kernel completes them in the backlog.
  for (int i = 0; i < 40; ++i) idle.emplace_back(RPC_DEFAULT_PORT).send({0x80});
  ASSERT_TRUE(process.eventually_says("Too many open files"));
  // Closing the idle connections lets the server have its descriptors back before the new client
  // comes.
  idle.clear();
  EXPECT_EQ(connect_to_switch().conn_mgr.client_init(0), 0);
}

}  // namespace
