// An integer behind a reader-writer lock, for settings that one thread changes and others read.
#pragma once

#include "util/locks.h"

struct atomic_int_t {
  rw_lock_t lock;
  int value = 0;
};

int read_atomic_int(atomic_int_t& atom);
void write_atomic_int(atomic_int_t& atom, int value);
