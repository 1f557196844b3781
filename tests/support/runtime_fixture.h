// The real runtime, with its log and its transmitted frames collected. It is started once per
// process and cleaned before each test.
#pragma once

#include <gmock/gmock.h>

#include <string>

#include "runtime/tables/table.h"
#include "support/inbox.h"
#include "tsw/pd.h"
#include "tsw/pg.h"
#include "tsw/rmt.h"

inline constexpr p4_pd_dev_target_t DEVICE{0, 0};

class RuntimeFixture : public testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  static inbox_t<port_frame_t>& transmitted();

  static void inject(int port, const bytes_t& frame);
  static port_frame_t route(int port, const bytes_t& frame);  // Injects, and takes what comes out.

  // What was logged since the last call. The level starts out as VERBOSE.
  static std::string take_log();
  [[nodiscard]] static bool eventually_logs(const std::string& text);

  // Everything that is, or will be, transmitted for the frames injected so far. They must all be
  // bound for the port that the tables choose for a frame without headers.
  static std::deque<port_frame_t> drain();

  // Makes `action` the table's first action, and its default, for the rest of the test.
  void supply_action(rmt_table_t table, ActionFn action);

  // Sends everything from every port to `port`.
  static void route_everything_to(uint16_t port);

 private:
  std::vector<std::pair<table_t*, ActionFn>> replaced_actions_;
};

// Creates the port manager before the runtime, so that the port monitor runs. A program uses
// either this fixture or the plain one.
class MonitoredRuntimeFixture : public RuntimeFixture {
 protected:
  void SetUp() override;
};
