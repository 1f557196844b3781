/*
 * Feeds connection strings to parse_connection and checks its result, the exact complaint on
 * stderr and the address left behind, including a port that a refusal must not touch.
 */
#include "kelp/address.h"

#include <gtest/gtest.h>

namespace {

TEST(Address, IsParsedOrRefusedWithItsReason) {
  constexpr int UNCHANGED = 7;
  // These are 129 characters. The expected port is what the first 127 give: the final 89 is lost
  // and 017 is read as octal, 15.
  const std::string too_long = "10.1.2.3:" + std::string(116, '0') + "1789";
  // 4294967376 is 2^32 + 80, so it would pass for port 80 if it were narrowed to 32 bits before
  // the range check.
  const struct {
    std::string text;
    int port;
    std::string complaint = "";
  } cases[] = {
      {"10.1.2.3", 9090},
      {"10.1.2.3:", 9090},
      {"10.1.2.3:65535", 65535},
      {"/:10.1.2.3/:80:ignored", 80},
      {"10.1.2.3:0x50", 80},
      {"10.1.2.3:010", 8},
      {too_long, 017},
      {"", UNCHANGED, "Controller spec \"\" missing IP address\n"},
      {":/", UNCHANGED, "Controller spec \":/\" missing IP address\n"},
      {"localhost:80", UNCHANGED, "Could not parse IP address \"localhost\"\n"},
      {"10.1.2:80", UNCHANGED, "Could not parse IP address \"10.1.2\"\n"},
      {"10.1.2.3:80x", UNCHANGED, "Could not parse port \"80x\"\n"},
      {"10.1.2.3:0", UNCHANGED, "Invalid port \"0\"\n"},
      {"10.1.2.3:65536", UNCHANGED, "Invalid port \"65536\"\n"},
      {"10.1.2.3:4294967376", UNCHANGED, "Invalid port \"4294967376\"\n"},
  };
  for (const auto& [text, port, complaint] : cases) {
    SCOPED_TRACE(text);
    kelp_tcp_over_ip_t address{.port = UNCHANGED};
    testing::internal::CaptureStderr();
    EXPECT_EQ(parse_connection(text, address, 9090), complaint.empty() ? 0 : -1);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), complaint);
    EXPECT_EQ(address.proto, 1);
    EXPECT_EQ(address.port, port);
    if (complaint.empty()) {
      EXPECT_STREQ(address.ip, "10.1.2.3");
    }
  }
}

}  // namespace
