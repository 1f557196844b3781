/*
 * Drives the port manager over two veth pairs: what is sent into veth1 or veth3 arrives at the
 * port attached to veth0 or veth2, and the reverse. The packet handler puts frames into the shared
 * inbox `received`, from which the tests take them. Shutting that inbox blocks the handler, and
 * with it the thread that reads the ports, so a test can build up a backlog or try other calls
 * meanwhile. Capture files show what was recorded, whether or not a frame was delivered.
 */
#include "netio/port.h"

#include <gmock/gmock.h>
#include <poll.h>

#include <filesystem>
#include <future>
#include <sstream>

#include "netio/interface.h"
#include "support/inbox.h"
#include "support/network.h"

namespace {

using testing::ElementsAre;
using testing::internal::CaptureStderr;
using testing::internal::GetCapturedStderr;

// Global because the handler that fills it captures nothing; the fixture empties it after each
// test.
inbox_t<port_frame_t> received;

// The processor time that the select thread has used so far, in clock ticks.
long select_thread_ticks() {
  for (const auto& task : std::filesystem::directory_iterator("/proc/self/task")) {
    if (read_file(task.path() / "comm") != "select\n") continue;
    // The name has no blanks, so the times are the 14th and 15th fields.
    std::istringstream stat(read_file(task.path() / "stat"));
    std::string field;
    for (int i = 1; i < 14; ++i) stat >> field;
    long user = 0, system = 0;
    stat >> user >> system;
    return user + system;
  }
  throw std::runtime_error("no select thread");
}

// A thread that spins on a descriptor uses most of the time it waits here; an idle one none.
void expect_select_thread_idle() {
  // At 100 ticks a second, a spinning thread would use about 50 in this half second, against a
  // limit of 10.
  const long ticks_per_second = sysconf(_SC_CLK_TCK);
  const long before = select_thread_ticks();
  std::this_thread::sleep_for(std::chrono::milliseconds(500));
  EXPECT_LT(select_thread_ticks() - before, ticks_per_second / 10);
}

// The id tells frames apart and the length varies with it, so a cut or mixed-up frame does not
// compare equal.
bytes_t numbered(int number) {
  return ipv4_frame_t{.id = static_cast<uint16_t>(number), .payload = bytes_t(26 + number % 900)}
      .bytes();
}

class Ports : public testing::Test {
 protected:
  Ports() { netio_port_create_mgr(&mgr); }
  // The inbox is opened first, since a test that stopped early may have left the handler blocked
  // in it. It is emptied only once the manager is gone, so that no frame reaches the next test.
  ~Ports() override {
    received.shut(false);
    netio_port_destroy_mgr(mgr);
    received.take_all();
    EXPECT_EQ(g_port_mgr, nullptr);
  }

  void attach_both() {
    ASSERT_EQ(netio_port_interface_add(mgr, "veth0", 0, "port0.pcap"), 0);
    ASSERT_EQ(netio_port_interface_add(mgr, "veth2", 511, std::nullopt), 0);
    deliver();
  }

  void deliver() {
    netio_set_packet_handler(mgr, [](int port, bytes_view_t frame) {
      received.put({port, {frame.begin(), frame.end()}});
    });
  }

  // 1 or 0, or -1 when the query fails.
  int link_state(int port) {
    bool is_up = false;
    return netio_port_interface_is_up(mgr, port, &is_up) < 0 ? -1 : is_up;
  }

  void expect_both_ways(int port, wire_t& wire) {
    wire.send(numbered(1));
    EXPECT_EQ(received.take(), (port_frame_t{port, numbered(1)}));
    EXPECT_EQ(netio_port_send(mgr, port, numbered(2)), 0);
    EXPECT_EQ(wire.receive(), numbered(2));
  }

  // Declared before the wires, which need the interfaces to exist when they are opened.
  veth_pairs_t pairs{2};
  wire_t near{"veth1"};
  wire_t far{"veth3"};
  netio_port_mgr_t* mgr = nullptr;
};

TEST_F(Ports, AttachRefusesWhatCannotBeAPort) {
  attach_both();
  // Port 0 is already taken; -1 and 512 lie just outside the range, whose ends attach_both uses.
  for (const int port : {-1, 0, 512}) {
    EXPECT_EQ(netio_port_interface_add(mgr, "veth2", port, std::nullopt), -1) << port;
  }
  set_link("veth2", false);
  testing::internal::CaptureStdout();
  EXPECT_EQ(netio_port_interface_add(mgr, "absent", 1, std::nullopt), -1);
  EXPECT_EQ(netio_port_interface_add(mgr, "veth2", 1, std::nullopt), -1);
  EXPECT_EQ(testing::internal::GetCapturedStdout(),
            "Port Not up - Failing data port creation for veth2\n");
  EXPECT_EQ(netio_port_create_mgr(nullptr), -1);
  expect_both_ways(0, near);
}

TEST_F(Ports, ACaptureFileThatCannotBeOpenedIsDoneWithout) {
  // Neither file name can be opened, yet both ports must attach and carry frames.
  ASSERT_EQ(netio_port_interface_add(mgr, "veth0", 1, ""), 0);
  ASSERT_EQ(netio_port_interface_add(mgr, "veth2", 2, "/no/such/folder.pcap"), 0);
  deliver();
  expect_both_ways(1, near);
  expect_both_ways(2, far);
}

TEST_F(Ports, FramesBeforeTheHandlerAndFailedSendsAreStillRecorded) {
  ASSERT_EQ(netio_port_interface_add(mgr, "veth0", 0, "port0.pcap"), 0);
  EXPECT_THAT(read_capture("port0.pcap"), ElementsAre());
  // The size of a capture without frames. Growth beyond it shows that a frame was recorded
  // although no handler has been set.
  const auto empty_size = std::filesystem::file_size("port0.pcap");
  near.send(numbered(7));
  ASSERT_TRUE(eventually([&] { return std::filesystem::file_size("port0.pcap") > empty_size; }));

  // Longer than the link's MTU allows, so the send fails, but the capture must still hold the
  // frame.
  const bytes_t too_long(2000);
  CaptureStderr();
  EXPECT_EQ(netio_port_send(mgr, 0, too_long), -1);
  EXPECT_EQ(GetCapturedStderr(), "netio_interface_send: send: Message too long\n");
  EXPECT_THAT(read_capture("port0.pcap"), ElementsAre(numbered(7), too_long));
}

TEST_F(Ports, BurstsInBothDirectionsAtOnceArriveAndAreRecordedWhole) {
  constexpr int BURST = 1000;
  attach_both();
  {
    // The thread is joined at the end of this block, so both bursts have been sent in full before
    // anything is compared.
    const std::jthread inward([&] {
      for (int i = 0; i < BURST; ++i) near.send(numbered(i));
    });
    for (int i = 0; i < BURST; ++i) netio_port_send(mgr, 0, numbered(BURST + i));
  }
  std::vector<bytes_t> expected;
  for (int i = 0; i < BURST; ++i) {
    ASSERT_EQ(received.take(), (port_frame_t{0, numbered(i)}));
    ASSERT_EQ(near.receive(), numbered(BURST + i));
    expected.insert(expected.end(), {numbered(i), numbered(BURST + i)});
  }
  // Each direction keeps its own order, but how the two interleave in the file is a matter of
  // timing, so both sides are sorted.
  std::vector<bytes_t> recorded = read_capture("port0.pcap");
  std::sort(recorded.begin(), recorded.end());
  std::sort(expected.begin(), expected.end());
  EXPECT_TRUE(recorded == expected);
}

TEST_F(Ports, ABlockedHandlerHoldsUpNeitherSendingNorLinkState) {
  attach_both();
  received.shut(true);
  near.send(numbered(0));
  ASSERT_TRUE(eventually([] { return received.is_holding_someone_up(); }));
  // Runs on another thread because detaching may have to wait for the blocked handler, which is
  // released only further down.
  auto detach = std::async(std::launch::async, netio_port_interface_remove, mgr, 511);

  EXPECT_EQ(netio_port_send(mgr, 0, numbered(1)), 0);
  EXPECT_EQ(link_state(0), 1);

  received.shut(false);
  EXPECT_EQ(detach.get(), 0);
}

TEST_F(Ports, ABusyPortSoonTakesTurnsWithAnother) {
  attach_both();
  received.shut(true);
  near.send(numbered(0));
  ASSERT_TRUE(eventually([] { return received.is_holding_someone_up(); }));
  // With the reading thread held up, both ports gather a backlog, so the order of delivery
  // afterwards shows how it chooses between them.
  for (int i = 0; i < 100; ++i) {
    near.send(numbered(0));
    far.send(numbered(0));
  }
  received.shut(false);

  // Port 0 may lead with frames read before the other port had its turn. The loop also consumes
  // the first frame of port 511, which is why the strict alternation below begins with port 0.
  int ahead = 0;
  while (received.take().port == 0) ++ahead;
  EXPECT_LT(ahead, 20);
  for (int i = 0; i < 50; ++i) ASSERT_EQ(received.take().port, i % 2 == 0 ? 0 : 511);
}

TEST_F(Ports, ALinkThatGoesDownOrAwayLeavesTheOthersWorking) {
  attach_both();
  set_link("veth0", false);
  EXPECT_EQ(link_state(0), 0);
  CaptureStderr();
  EXPECT_EQ(netio_port_send(mgr, 0, numbered(1)), -1);
  EXPECT_EQ(GetCapturedStderr(), "netio_interface_send: send: Network is down\n");
  expect_both_ways(511, far);
  // An error left pending on the socket would keep it readable and make the thread spin.
  expect_select_thread_idle();

  set_link("veth0", true);
  set_link("veth1", true);
  EXPECT_EQ(link_state(0), 1);
  expect_both_ways(0, near);

  // Deleting one end of a veth pair removes the other as well.
  run_shell("ip link del veth0");
  CaptureStderr();
  // Three queries fail but the expected output has a single line from open, so the failure must
  // not be reported again each time.
  for (int i = 0; i < 3; ++i) EXPECT_EQ(link_state(0), -1);
  EXPECT_EQ(netio_port_send(mgr, 0, numbered(1)), -1);
  EXPECT_EQ(
      GetCapturedStderr(),
      "open: No such file or directory\nnetio_interface_send: send: No such device or address\n");
  expect_both_ways(511, far);
  expect_select_thread_idle();
}

TEST_F(Ports, DetachIsSafeAgainstTrafficAndQueries) {
  deliver();
  // Goes on sending, querying and emptying the inbox through every attach and detach. Its
  // destructor requests the stop and joins, also when an ASSERT leaves the test early, and does so
  // before the fixture destroys the manager.
  const std::jthread busy([&](const std::stop_token& stop) {
    while (!stop.stop_requested()) {
      near.send(numbered(0));
      netio_port_send(mgr, 3, numbered(0));
      link_state(3);
      received.take_all();
    }
  });
  for (int round = 0; round < 10; ++round) {
    ASSERT_EQ(netio_port_interface_add(mgr, "veth0", 3, "port3.pcap"), 0);
    // Waits for recorded traffic, so that the port is detached while in use.
    ASSERT_TRUE(eventually([] { return std::filesystem::file_size("port3.pcap") > 1000; }));
    ASSERT_EQ(netio_port_interface_remove(mgr, 3), 0);
    EXPECT_EQ(netio_port_interface_remove(mgr, 3), -1);
    EXPECT_EQ(netio_port_send(mgr, 3, numbered(0)), -1);
    EXPECT_EQ(link_state(3), -1);
    // The capture must be readable as soon as the detach has returned.
    EXPECT_FALSE(read_capture("port3.pcap").empty());
  }
}

TEST_F(Ports, AReadNeverWaitsAndALostLinkDoesNotStayReadable) {
  netio_interface_ptr netio;
  ASSERT_EQ(netio_interface_create(netio, "veth0"), 0);
  pollfd readable{netio_interface_get_fd(*netio), POLLIN, 0};
  // Shorter than the frame, of which only the first four bytes are to be delivered.
  bytes_t buffer(4);

  near.send(numbered(0));
  ASSERT_EQ(poll(&readable, 1, -1), 1);
  EXPECT_EQ(netio_interface_recv_with_copy(*netio, buffer), 4);
  EXPECT_EQ(buffer, hex("02000000"));

  for (const char* change : {"set veth0 down", "set veth0 up", "del veth0"}) {
    run_shell(std::string("ip link ") + change);
    // No frame is waiting, so the read must fail at once instead of blocking. It must also use up
    // any error that the change left on the socket, or the poll would still report it.
    EXPECT_EQ(netio_interface_recv_with_copy(*netio, buffer), -1) << change;
    EXPECT_EQ(poll(&readable, 1, 0), 0) << change << " would make the select thread spin";
  }
}

}  // namespace
