// The report of a start-up call that fails.
#pragma once

#include <cstdio>

#include "util/process.h"

inline void check_startup_result(int result, const char* call, const char* file, int line) {
  if (result == 0) return;
  std::fprintf(stderr, "%s: ERROR %d at %s:%d", call, result, file, line);
  process_exit(result);
}

// The text of the call is part of the report, so the names of its arguments are too.
#define CHECK_STARTUP(call) check_startup_result(call, #call, __FILE__, __LINE__)
