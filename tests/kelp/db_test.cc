/*
 * Runs the registry calls against a live Redis server and compares their status codes with the raw
 * keys that the server holds. A datapath takes up to three keys: its record, a hash of ports by
 * name and a set of port numbers. The later tests damage those keys, freeze the server or kill it,
 * and expect a failure code rather than a hang or a signal.
 */
#include "kelp/db.h"

#include <gmock/gmock.h>

#include <chrono>
#include <csignal>

#include "support/bytes.h"
#include "support/child.h"

namespace {

using namespace std::chrono_literals;
using testing::HasSubstr;

// The order of the members matters: the server must exist before the connection is made, and `c`
// refers to what `connection` owns.
class Registry : public testing::Test {
 protected:
  redis_server_t redis;
  kelp_db_ptr connection = kelp_db_connect("127.0.0.1", 6379);
  kelp_db_cxt_t& c = *connection;
  kelp_tcp_over_ip_t address{.proto = 1, .ip = "10.1.2.3", .port = 0x1234};
  uint16_t port_num = 0;
};

TEST_F(Registry, ADatapathIsOneRecordUnderItsWholeName) {
  // 74 characters, more than the 64 that the record has room for, so the key and the stored name
  // differ.
  const std::string name = "%s x" + std::string(70, 'n');
  EXPECT_EQ(kelp_db_set_listener(c, name, address), 10);
  EXPECT_EQ(kelp_db_get_listener(c, name, address), 10);
  EXPECT_EQ(kelp_db_add_datapath(c, name, 0x0102), 0);
  EXPECT_EQ(kelp_db_add_datapath(c, name, 7), 11);
  EXPECT_EQ(kelp_db_set_listener(c, name, address), 0);
  // The number 0x0102 takes eight bytes, low byte first, and the port 0x1234 appears as 34 12.
  EXPECT_EQ(text_bytes(redis.ask("GET '" + name + "'")),
            text_bytes(name.substr(0, 64)) + hex("0201000000000000 01000000") +
                text_bytes("10.1.2.3", 128) + hex("3412 0000"));

  kelp_tcp_over_ip_t stored;
  EXPECT_EQ(kelp_db_get_listener(c, name, stored), 0);
  EXPECT_EQ(stored.port, 0x1234);
  EXPECT_EQ(kelp_db_has_datapath(c, name), 1);
  EXPECT_EQ(kelp_db_flush(c), 0);
  EXPECT_EQ(kelp_db_has_datapath(c, name), 0);
}

TEST_F(Registry, PortsAreUniqueByNameAndByNumber) {
  EXPECT_EQ(kelp_db_add_port(c, "dp", "eth1", 1), 10);
  EXPECT_EQ(kelp_db_del_port(c, "dp", "eth1"), 10);
  EXPECT_EQ(kelp_db_get_first_port_num(c, "dp", port_num), 10);
  kelp_db_add_datapath(c, "dp", 1);
  EXPECT_EQ(kelp_db_add_port(c, "dp", "eth1", 1), 0);
  // 21 reports a name already in use and 30 a number already in use.
  EXPECT_EQ(kelp_db_add_port(c, "dp", "eth1", 2), 21);
  EXPECT_EQ(kelp_db_add_port(c, "dp", "eth2", 1), 30);
  EXPECT_EQ(kelp_db_add_port(c, "dp", "eth2", 2), 0);
  EXPECT_EQ(kelp_db_get_first_port_num(c, "dp", port_num), 0);
  // 1 and 2 are taken, so 3 is the first free number.
  EXPECT_EQ(port_num, 3);

  EXPECT_EQ(kelp_db_del_port(c, "dp", "eth1"), 0);
  EXPECT_EQ(kelp_db_del_port(c, "dp", "eth1"), 20);
  // The sum covers both indexes: 0 means that name and number are both gone, 2 that both are
  // present.
  EXPECT_EQ(kelp_db_has_port(c, "dp", "eth1") + kelp_db_has_port_num(c, "dp", 1), 0);
  EXPECT_EQ(kelp_db_has_port(c, "dp", "eth2") + kelp_db_has_port_num(c, "dp", 2), 2);

  // Without its record the datapath counts as absent, even though its two port keys remain. The
  // refused deletion must leave the three keys alone; after the renaming back, one deletion
  // removes them together.
  redis.ask("RENAME dp other");
  EXPECT_EQ(kelp_db_has_port(c, "dp", "eth2"), 0);
  EXPECT_EQ(kelp_db_del_datapath(c, "dp"), 10);
  EXPECT_EQ(redis.ask("DBSIZE"), "3");
  redis.ask("RENAME other dp");
  EXPECT_EQ(kelp_db_del_datapath(c, "dp"), 0);
  EXPECT_EQ(redis.ask("DBSIZE"), "0");
}

TEST_F(Registry, RecordsOfTheWrongFormAreFailures) {
  // One key of each kind is spoilt: a record that is too short, a port number that is no number,
  // and a string where a set belongs.
  redis.ask("SET dp short");
  redis.ask("HSET .dp.ports eth1 x");
  redis.ask("SET .dp.port_nums not-a-set");
  EXPECT_EQ(kelp_db_get_listener(c, "dp", address), KELP_DB_FAILURE);
  EXPECT_EQ(kelp_db_set_listener(c, "dp", address), KELP_DB_FAILURE);
  EXPECT_EQ(kelp_db_del_port(c, "dp", "eth1"), KELP_DB_FAILURE);
  EXPECT_EQ(kelp_db_add_port(c, "dp", "eth2", 2), KELP_DB_FAILURE);
  EXPECT_EQ(kelp_db_get_first_port_num(c, "dp", port_num), KELP_DB_FAILURE);
  EXPECT_THAT(kelp_db_error(c), HasSubstr("WRONGTYPE"));
}

TEST_F(Registry, AFrozenServerTimesOut) {
  // A stopped process keeps its connection open, so only a time limit can end the call.
  redis.signal(SIGSTOP);
  const auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(kelp_db_add_datapath(c, "dp", 1), KELP_DB_FAILURE);
  const auto waited = std::chrono::steady_clock::now() - start;
  EXPECT_EQ(kelp_db_error(c), "the server did not answer in time");
  EXPECT_TRUE(waited >= 1s && waited < 2s) << std::chrono::duration<double>(waited).count();
  redis.signal(SIGCONT);
  EXPECT_EQ(kelp_db_del_datapath(c, "dp"), KELP_DB_FAILURE) << "the late reply is not its answer";
}

TEST_F(Registry, ALostServerRaisesNoSignal) {
  // Under the default action, a SIGPIPE from writing to the closed connection would end the test
  // program.
  signal(SIGPIPE, SIG_DFL);
  redis.signal(SIGKILL);
  redis.wait();
  // Long enough to take a second write, after the first has been answered with a reset.
  EXPECT_EQ(kelp_db_add_datapath(c, std::string(16 << 20, 'n'), 1), KELP_DB_FAILURE);
  EXPECT_EQ(kelp_db_connect("127.0.0.1", 6379), nullptr);
}

}  // namespace
