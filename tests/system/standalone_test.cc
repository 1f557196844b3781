#include <fcntl.h>
#include <sys/stat.h>

#include <filesystem>
#include <list>

#include "system/switch_fixture.h"

namespace {

using std::filesystem::exists;
using testing::HasSubstr;
using Standalone = Switch;

TEST_F(Standalone, PingPassesThroughTheTranslationOnTheVethPorts) {
  make_hosts();
  child_t process(tsw({"--name=dp1", "-i", "unused"}));
  fill_tables();
  EXPECT_TRUE(ping());
  EXPECT_TRUE(ping("-R")) << "with an IPv4 option";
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

TEST_F(Standalone, APythonControllerBuiltFromTheIdlDrivesIt) {
  child_t process(tsw({"--no-veth"}));
  const tcp_t listening(RPC_DEFAULT_PORT);
  run_shell("for idl in " TSW_SOURCE_DIR "/idl/*.thrift; do thrift --gen py $idl || exit; done");
  run_shell("PYTHONPATH=gen-py /usr/bin/python3 " TSW_SOURCE_DIR "/tests/system/controller.py");
}

TEST_F(Standalone, ASignalThatWasInheritedAsIgnoredStaysSo) {
  child_t process(tsw({"--no-veth"}, {"env", "--ignore-signal=INT"}));
  rpc_connection_t rpc = connect_to_switch();
  process.signal(SIGINT);
  rpc.conn_mgr.init();
  process.signal(SIGTERM);
  EXPECT_EQ(process.wait(), -SIGTERM);
}

TEST_F(Standalone, OutputThatNobodyReadsDoesNotKeepItAlive) {
  ASSERT_EQ(mkfifo("unread", 0600), 0);
  const unique_fd pipe(open("unread", O_RDWR | O_NONBLOCK | O_CLOEXEC));
  while (write(pipe.get(), "full", 4) > 0) {
  }
  child_t process(tsw({"--no-veth"}, {"sh", "-c", "exec \"$0\" \"$@\" >unread"}));
  connect_to_switch().tarpon.clean_all(0, {});
  process.signal(SIGTERM);
  EXPECT_EQ(process.wait(), -SIGTERM);
}

TEST_F(Standalone, TheRpcServerOutlastsAShortageOfDescriptors) {
  child_t process(tsw({"--no-veth"}, {"prlimit", "--nofile=32"}));
  connect_to_switch().conn_mgr.init();
  std::list<tcp_t> idle;
  for (int i = 0; i < 40; ++i) idle.emplace_back(RPC_DEFAULT_PORT).send({0x80});
  ASSERT_TRUE(process.eventually_says("Too many open files"));
  idle.clear();
  EXPECT_EQ(connect_to_switch().conn_mgr.client_init(0), 0);
}

}  // namespace
