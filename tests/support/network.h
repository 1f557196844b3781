// Real interfaces, for tests that run inside the sandbox. Failures are thrown.
#pragma once

#include <chrono>
#include <optional>
#include <string>
#include <vector>

#include "support/await.h"
#include "support/bytes.h"
#include "util/owned.h"

void run_shell(const std::string& command);

std::string read_file(const std::string& path);

// Every record of a capture file, as libpcap reads it back.
std::vector<bytes_t> read_capture(const std::string& path);

// Sets an interface up or down, and waits until its link state follows.
void set_link(const std::string& interface, bool up);

// The pairs veth0/veth1, veth2/veth3, ... for as long as it lives.
class veth_pairs_t {
 public:
  explicit veth_pairs_t(int count);
  ~veth_pairs_t();

 private:
  int count_;
};

// A raw socket on one interface, which sees only the frames that arrive there.
class wire_t {
 public:
  explicit wire_t(const std::string& interface);

  bool send(const bytes_t& frame);
  std::optional<bytes_t> receive(std::chrono::milliseconds timeout = PATIENCE);

 private:
  unique_fd socket_;
};
