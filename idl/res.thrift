// Types that the services of tsw share.
//
// The switch serves tarpon, conn_mgr, devport_mgr and mc on one TCP port (9090 by default), with
// the binary protocol over an unframed transport, multiplexed under those names. Numbers that are
// unsigned in the switch travel with the same bits.

namespace cpp res_pd_rpc
namespace py res_pd_rpc

// Only client_cleanup checks it; every other method takes any value.
typedef i32 SessionHandle_t

// The device is ignored. The pipe (0 to 3) matters only to the packet generator.
struct DevTarget_t {
  1: required i32 dev_id
  2: required i16 dev_pipe_id
}

// Any other value is stored too, and lets every message through.
enum P4LogLevel_t {
  P4_LOG_LEVEL_NONE = 0
  P4_LOG_LEVEL_FATAL = 1
  P4_LOG_LEVEL_ERROR = 2
  P4_LOG_LEVEL_WARN = 3
  P4_LOG_LEVEL_INFO = 4
  P4_LOG_LEVEL_VERBOSE = 5
  P4_LOG_LEVEL_TRACE = 6
}

// An application of any other type can be configured, but never runs.
enum PktGenTriggerType_t {
  TIMER_ONE_SHOT = 0  // One run each time the application is enabled.
  TIMER_PERIODIC = 1  // Run after run while it is enabled.
  PORT_DOWN = 2       // One run when a port of its pipe loses its link.
  RECIRC_PATTERN = 3  // One run for each recirculated frame that matches.
}

// A generated frame is a 6-byte header and then the payload:
//   byte 0      the low 6 bits of the application id, then the pipe in 2 bits
//   bytes 1-3   timers: the batch number. PORT_DOWN: the port within its pipe. RECIRC_PATTERN: the
//               low 24 bits of the value matched, with the batch number added to the low 16
//   bytes 4-5   the packet's number within its batch
// A gap counts twice: in passes of the generator's thread, and in nanoseconds slept.
struct PktGenAppCfg_t {
  1: required PktGenTriggerType_t trigger_type
  2: required i32 batch_count     // One less than the batches of a run; 16 bits.
  3: required i32 pkt_count       // One less than the packets of a batch; 16 bits.
  4: required i32 pattern_key     // For the first four bytes of a recirculated frame.
  5: required i32 pattern_msk     // The bits that are compared.
  6: required i32 timer           // Nanoseconds between two periodic runs.
  7: required i32 ibg             // The gap between batches,
  8: required i32 ibg_jitter      // and the bound of a random extra to it.
  9: required i32 ipg             // The gap between packets,
  10: required i32 ipg_jitter     // and the bound of a random extra to it.
  11: required i32 src_port       // The port on which the frames enter; 16 bits.
  12: required i32 src_port_inc   // Non-zero adds the packet's number to the port.
  13: required i32 buffer_offset  // Where the payload starts in the pipe's packet buffer; 16 bits.
  14: required i32 length         // Of the payload; 16 bits.
} (cpp.customostream)
