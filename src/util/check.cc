/*
 * Reports a failed check on standard error, then aborts the process.
 */
#include "util/check.h"

#include <cstdio>
#include <cstdlib>

void check_failed(const char* condition, const char* file, int line) {
  std::fprintf(stderr, "%s:%d: Assertion `%s' failed.\n", file, line, condition);
  std::abort();
}
