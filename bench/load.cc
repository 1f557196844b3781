// Sends numbered 60-byte UDP frames from the inside host of examples/controller.cc into one
// interface, and expects them at another. It sends on one core and receives on a second, and both
// poll, so that waking the load costs the program under test nothing.
//
// Usage: load FROM TO SOURCE IN_FLIGHT SECONDS
//
// SOURCE is the address that arriving frames must have. With 0 seconds it sends one burst. It
// starts once a first frame has come through, and prints:
//   frames per second, median delay in microseconds, frames lost, frames out of order

#include <arpa/inet.h>
#include <linux/if_ether.h>
#include <linux/if_packet.h>
#include <net/if.h>
#include <sched.h>
#include <sys/socket.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <cinttypes>
#include <cstdio>
#include <cstring>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "util/owned.h"

namespace {

using namespace std::chrono_literals;
using std::chrono::steady_clock;
using seconds_t = std::chrono::duration<double>;

constexpr size_t BATCH = 32;
constexpr auto GIVE_UP = 1s;  // On the frames in flight, when none arrives for this long.
constexpr size_t DELAY_SAMPLES = 1'000'000;

struct [[gnu::packed]] frame_t {
  uint8_t ethernet[14] = {2, 0, 0, 0, 1, 1, 2, 0, 0, 0, 1, 2, 0x08, 0x00};
  uint8_t ipv4[12] = {0x45, 0, 0, 46, 0, 0, 0x40, 0, 64, 17, 0xf4, 0xba};
  in_addr_t source = inet_addr("10.0.0.2");
  in_addr_t destination = inet_addr("203.0.113.2");
  uint8_t udp[8] = {0x04, 0, 0x04, 0, 0, 26, 0, 0};
  uint64_t number = 0;  // From 1; 0 is a probe.
  steady_clock::rep sent_at = 0;
  uint8_t padding[2] = {};
};
static_assert(sizeof(frame_t) == 60);

// A raw socket that moves up to BATCH frames per system call.
class endpoint_t {
 public:
  endpoint_t(const char* interface, uint16_t protocol) : socket_(socket(AF_PACKET, SOCK_RAW, 0)) {
    const int room = 16 << 20;
    sockaddr_ll address{};
    address.sll_family = AF_PACKET;
    address.sll_protocol = htons(protocol);
    address.sll_ifindex = static_cast<int>(if_nametoindex(interface));
    if (address.sll_ifindex == 0 ||
        setsockopt(socket_.get(), SOL_SOCKET, SO_RCVBUFFORCE, &room, sizeof room) != 0 ||
        bind(socket_.get(), reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
      throw std::runtime_error(std::string("cannot open ") + interface);
    }
    for (size_t i = 0; i < BATCH; ++i) {
      vectors_[i] = {&frames[i], sizeof(frame_t)};
      messages_[i].msg_hdr.msg_iov = &vectors_[i];
      messages_[i].msg_hdr.msg_iovlen = 1;
    }
  }

  // Both return how many of `frames` were moved.
  int send(size_t count) {
    return std::max(sendmmsg(socket_.get(), messages_.data(), count, 0), 0);
  }
  int receive() {
    return std::max(recvmmsg(socket_.get(), messages_.data(), BATCH, MSG_DONTWAIT, nullptr), 0);
  }

  std::array<frame_t, BATCH> frames;

 private:
  unique_fd socket_;
  std::array<iovec, BATCH> vectors_{};
  std::array<mmsghdr, BATCH> messages_{};
};

// Keeps the calling thread on the n-th of the cores in `allowed`.
void pin(const cpu_set_t& allowed, int n) {
  for (int core = 0; core < CPU_SETSIZE; ++core) {
    if (!CPU_ISSET(core, &allowed) || n-- != 0) continue;
    cpu_set_t one;
    CPU_ZERO(&one);
    CPU_SET(core, &one);
    sched_setaffinity(0, sizeof one, &one);
  }
}

struct run_t {
  endpoint_t from;
  endpoint_t to;
  in_addr_t source;

  alignas(64) std::atomic<uint64_t> highest_received = 0;
  uint64_t received = 0;
  uint64_t reordered = 0;
  std::vector<steady_clock::duration> delays = {};
};

void wait_for_first_frame(run_t& run) {
  for (const auto end = steady_clock::now() + 30s; steady_clock::now() < end;) {
    run.from.send(1);
    std::this_thread::sleep_for(10ms);
    if (run.to.receive() > 0 && run.to.frames[0].source == run.source) return;
  }
  throw std::runtime_error("no frame comes through");
}

void receive_some(run_t& run) {
  const int count = run.to.receive();
  if (count == 0) return;
  const steady_clock::duration now = steady_clock::now().time_since_epoch();
  uint64_t highest = run.highest_received;
  for (int i = 0; i < count; ++i) {
    const frame_t& frame = run.to.frames[i];
    if (frame.number == 0 || frame.source != run.source) continue;
    ++run.received;
    if (frame.number > highest) {
      highest = frame.number;
    } else {
      ++run.reordered;
    }
    if (run.delays.size() < DELAY_SAMPLES) {
      run.delays.push_back(now - steady_clock::duration(frame.sent_at));
    }
  }
  run.highest_received = highest;
}

// Returns how many frames it sent, once they have arrived or been given up.
uint64_t send_all(run_t& run, uint64_t in_flight, seconds_t duration) {
  const auto start = steady_clock::now();
  auto last_progress = start;
  uint64_t sent = 0;
  uint64_t settled = 0;
  while (true) {
    const auto now = steady_clock::now();
    const uint64_t highest = run.highest_received;
    if (highest > settled || now - last_progress > GIVE_UP) {
      settled = highest > settled ? highest : sent;
      last_progress = now;
    }
    const uint64_t limit = now - start < duration ? settled + in_flight : std::max(sent, in_flight);
    if (settled == limit) return sent;

    const size_t count = std::min<uint64_t>(limit - sent, BATCH);
    for (size_t i = 0; i < count; ++i) {
      run.from.frames[i].number = sent + 1 + i;
      run.from.frames[i].sent_at = now.time_since_epoch().count();
    }
    if (count > 0) sent += run.from.send(count);
  }
}

}  // namespace

int main(int argc, char** argv) try {
  if (argc != 6) return 2;
  run_t run{{argv[1], 0}, {argv[2], ETH_P_IP}, inet_addr(argv[3])};
  run.delays.reserve(DELAY_SAMPLES);
  wait_for_first_frame(run);

  cpu_set_t allowed;
  sched_getaffinity(0, sizeof allowed, &allowed);
  std::jthread receiver([&](const std::stop_token& stop) {
    pin(allowed, 1);
    while (!stop.stop_requested()) receive_some(run);
  });
  pin(allowed, 0);
  const auto start = steady_clock::now();
  const uint64_t sent = send_all(run, std::stoul(argv[4]), seconds_t(std::stod(argv[5])));
  const seconds_t elapsed = steady_clock::now() - start;
  receiver = {};

  if (run.delays.empty()) throw std::runtime_error("every frame was lost");
  const auto median = run.delays.begin() + std::ssize(run.delays) / 2;
  std::nth_element(run.delays.begin(), median, run.delays.end());
  std::printf("%.0f %.1f %" PRIu64 " %" PRIu64 "\n", run.received / elapsed.count(),
              seconds_t(*median) / 1us, sent - run.received, run.reordered);
  return 0;
} catch (const std::exception& error) {
  std::fprintf(stderr, "load: %s\n", error.what());
  return 1;
}
