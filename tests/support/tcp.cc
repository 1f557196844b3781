/*
 * Connects the tests to TCP ports over IPv4 and holds ports for them. A connection is tried until
 * one attempt succeeds, and a receive timeout then bounds each later read, so that a silent peer
 * ends in an exception and not in a hang.
 */
#include "support/tcp.h"

#include <netinet/in.h>
#include <sys/socket.h>

#include <stdexcept>
#include <string>

#include "support/await.h"

namespace {

template <typename Call>
bool at_address(Call call, const unique_fd& socket, uint32_t host, int port) {
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(host);
  address.sin_port = htons(port);
  return call(socket.get(), reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
}

unique_fd new_socket() { return unique_fd(socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0)); }

}  // namespace

tcp_t::tcp_t(int port, uint32_t address) {
  // Each attempt takes a new socket, since the state of one whose connect has failed is
  // unspecified.
  if (!eventually([&] { return at_address(connect, socket_ = new_socket(), address, port); })) {
    throw std::runtime_error("nothing listens on port " + std::to_string(port));
  }
  const timeval patience{PATIENCE.count(), 0};
  setsockopt(socket_.get(), SOL_SOCKET, SO_RCVTIMEO, &patience, sizeof patience);
}

void tcp_t::send(const bytes_t& bytes) {
  ::send(socket_.get(), bytes.data(), bytes.size(), MSG_NOSIGNAL);
}

bytes_t tcp_t::receive(size_t size) {
  bytes_t bytes(size);
  const ssize_t received = recv(socket_.get(), bytes.data(), size, MSG_WAITALL);
  if (received < 0 && errno != ECONNRESET) throw std::runtime_error("the peer does not answer");
  // A reset gives -1, which becomes 0 here, so it reads like a close with no data. Of 32 bytes
  // asked, 10 that came before a close stay 10.
  bytes.resize(std::max<ssize_t>(received, 0));
  return bytes;
}

unique_fd occupy_port(int port) {
  unique_fd socket = new_socket();
  const int on = 1;
  setsockopt(socket.get(), SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
  if (!at_address(bind, socket, INADDR_ANY, port) || listen(socket.get(), 1) != 0) {
    throw std::runtime_error("cannot listen on port " + std::to_string(port));
  }
  return socket;
}
