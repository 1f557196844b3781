#include "util/atomic_int.h"

#include <shared_mutex>

int read_atomic_int(atomic_int_t& atom) {
  const std::shared_lock guard(atom.lock);
  return atom.value;
}

void write_atomic_int(atomic_int_t& atom, int value) {
  const std::lock_guard guard(atom.lock);
  atom.value = value;
}
