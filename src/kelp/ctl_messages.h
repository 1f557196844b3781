// The messages between the control tool and the switch. They travel as they lie in memory, in the
// switch's byte order.
#pragma once

#include <cstddef>
#include <cstdint>

enum ctl_msg_code_t : uint8_t {
  CTL_MSG_ADD_PORT = 10,
  CTL_MSG_DEL_PORT = 11,
  CTL_MSG_STATUS = 100,
};

struct ctl_msg_add_port_t {
  ctl_msg_code_t code = CTL_MSG_ADD_PORT;
  uint8_t padding[7] = {};
  uint64_t dpid = 0;
  uint64_t request_id = 0;
  char iface[64] = {};
  uint16_t port_num = 0;
  uint8_t end_padding[6] = {};
};
static_assert(sizeof(ctl_msg_add_port_t) == 96 && offsetof(ctl_msg_add_port_t, dpid) == 8 &&
              offsetof(ctl_msg_add_port_t, request_id) == 16 &&
              offsetof(ctl_msg_add_port_t, iface) == 24 &&
              offsetof(ctl_msg_add_port_t, port_num) == 88);

struct ctl_msg_del_port_t {
  ctl_msg_code_t code = CTL_MSG_DEL_PORT;
  uint8_t padding[7] = {};
  uint64_t dpid = 0;
  uint64_t request_id = 0;
  char iface[64] = {};  // The port's number as decimal text, terminated only if there is room.
};
static_assert(sizeof(ctl_msg_del_port_t) == 88 && offsetof(ctl_msg_del_port_t, dpid) == 8 &&
              offsetof(ctl_msg_del_port_t, request_id) == 16 &&
              offsetof(ctl_msg_del_port_t, iface) == 24);

struct ctl_msg_status_t {
  ctl_msg_code_t code = CTL_MSG_STATUS;
  uint8_t padding[7] = {};
  uint64_t dpid = 0;
  uint64_t request_id = 0;
  int32_t status = 0;  // 0 or -1.
  uint8_t end_padding[4] = {};
};
static_assert(sizeof(ctl_msg_status_t) == 32 && offsetof(ctl_msg_status_t, dpid) == 8 &&
              offsetof(ctl_msg_status_t, request_id) == 16 &&
              offsetof(ctl_msg_status_t, status) == 24);
