// The real program, on the network of examples/network.
#pragma once

#include <gmock/gmock.h>

#include <csignal>

#include "idl/cpp/connection.h"
#include "support/child.h"
#include "support/network.h"
#include "support/tcp.h"

using words_t = std::vector<std::string>;

inline constexpr int CONTROL_PORT = 7000;
inline constexpr char LISTENER[] = "--listener=10.9.9.9:7000";

// `tsw` with these arguments, run through the commands of `prefix`.
words_t tsw(const words_t& arguments, words_t prefix = {});

// Waits for the RPC server to listen.
rpc_connection_t connect_to_switch(int port = RPC_DEFAULT_PORT);

class Switch : public testing::Test {
 protected:
  void TearDown() override;

  // Instead of hosts, the test holds the far ends of the eight pairs.
  void make_pairs() { pairs_.emplace(8); }
  void make_hosts();

  // Fills the tables through the example controller.
  static void fill_tables();

  // Pings the outside host from the inside one until it answers.
  static bool ping(const std::string& options = "");

 private:
  std::optional<veth_pairs_t> pairs_;
  bool has_hosts_ = false;
};

// A frame from the inside host, and the same as it must leave on port 2.
bytes_t outgoing_frame(uint16_t id);
bytes_t translated_frame(uint16_t id);
