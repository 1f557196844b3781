#include "daemon/control_listener.h"

#include <netinet/in.h>
#include <sys/socket.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <thread>
#include <utility>

#include "daemon/ports.h"
#include "kelp/ctl_messages.h"
#include "kelp/sockets.h"
#include "util/owned.h"
#include "util/process.h"

namespace {

constexpr int BACKLOG = 1024;
constexpr std::chrono::milliseconds ACCEPT_RETRY_PAUSE{100};

// The rest of a message whose code has been read; none when the connection ends first.
template <typename Message>
std::optional<Message> receive_rest(int client) {
  Message message;
  const auto rest = std::as_writable_bytes(std::span(&message, 1)).subspan(sizeof message.code);
  if (recvall(client, rest) != std::ssize(rest)) return std::nullopt;
  return message;
}

void send_status_reply(int client, uint64_t request_id, int status) {
  const ctl_msg_status_t reply{.request_id = request_id, .status = status};
  sendall(client, std::as_bytes(std::span(&reply, 1)));
}

// These two return 0, or -1 when the message is cut short.

// Ports cannot be added to a running switch: the message is read and gets no reply.
int process_add_port(int client) { return receive_rest<ctl_msg_add_port_t>(client) ? 0 : -1; }

int process_del_port(int client) {
  const auto message = receive_rest<ctl_msg_del_port_t>(client);
  if (!message) return -1;
  const std::string text(message->iface, strnlen(message->iface, sizeof message->iface));
  const long long port_num = std::strtoll(text.c_str(), nullptr, 10);
  const int status = std::in_range<int>(port_num) ? del_port(static_cast<int>(port_num)) : -1;
  send_status_reply(client, message->request_id, status);
  return 0;
}

// The code of the message handled; 0 when the peer has closed; -1 for anything else.
int process_request(int client) {
  uint8_t code = 0;
  const int received = recvall(client, std::as_writable_bytes(std::span(&code, 1)));
  if (received <= 0) return received;
  switch (code) {
    case CTL_MSG_ADD_PORT:
      return process_add_port(client) == 0 ? code : -1;
    case CTL_MSG_DEL_PORT:
      return process_del_port(client) == 0 ? code : -1;
    default:
      std::puts("Unknown message format");
      return -1;
  }
}

unique_fd listen_or_exit(uint16_t port) {
  unique_fd server(socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0));
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_ANY);
  address.sin_port = htons(port);
  const int on = 1;  // So that a restart can bind while old connections linger.
  if (!server || setsockopt(server.get(), SOL_SOCKET, SO_REUSEADDR, &on, sizeof on) != 0 ||
      bind(server.get(), reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0 ||
      listen(server.get(), BACKLOG) != 0) {
    std::fprintf(stderr, "ctl port: cannot listen on port %u: %s\n", port, std::strerror(errno));
    process_exit(PROCESS_FAILURE);
  }
  return server;
}

}  // namespace

void ctl_listen(const kelp_tcp_over_ip_t& listener_addr) {
  std::puts("ctl port: Starting TCP server");
  const unique_fd server = listen_or_exit(listener_addr.port);
  while (true) {
    const unique_fd client(accept4(server.get(), nullptr, nullptr, SOCK_CLOEXEC));
    if (!client) {
      std::this_thread::sleep_for(ACCEPT_RETRY_PAUSE);
      continue;
    }
    std::puts("ctl port: Connection opened");
    while (process_request(client.get()) > 0) {
    }
    std::puts("ctl port: Connection closed");
  }
}
