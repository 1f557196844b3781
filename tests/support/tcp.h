// Raw TCP within the sandbox. Failures are thrown.
#pragma once

#include "support/bytes.h"
#include "util/owned.h"

class tcp_t {
 public:
  // Tries until something listens there.
  explicit tcp_t(int port, uint32_t address = ip(127, 0, 0, 1));

  // A peer that has closed is no failure here; receive shows it.
  void send(const bytes_t& bytes);

  // Fewer bytes only when the peer closes first.
  bytes_t receive(size_t size);
  bool is_closed_by_peer() { return receive(1).empty(); }

 private:
  unique_fd socket_;
};

// Holds a port on every address.
unique_fd occupy_port(int port);
