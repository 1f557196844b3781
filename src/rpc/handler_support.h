// What the handlers have in common.
#pragma once

#include <cstdio>

#include "res_types.h"
#include "tsw/pd_static.h"

// Most methods start with this line, whatever the log level.
inline void announce(const char* method = __builtin_FUNCTION()) {
  std::fprintf(stderr, "In %s\n", method);
}

inline p4_pd_dev_target_t to_pd(const res_pd_rpc::DevTarget_t& dev_tgt) {
  return {dev_tgt.dev_id, static_cast<uint16_t>(dev_tgt.dev_pipe_id)};
}
