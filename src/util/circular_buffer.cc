#include "util/circular_buffer.h"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstdlib>
#include <mutex>
#include <thread>

#include "util/check.h"

int simulate_tail_drop = 1;

constexpr size_t CACHE_LINE_PAIR = 128;  // Processors fetch lines in pairs.

namespace {

void free_slots(void** slots) { std::free(slots); }

// Zeroed by the allocator, so that a large queue costs no memory until it fills. The process stops
// when there is no memory for them.
owned<void*, free_slots> allocate_slots(int size) {
  void** const new_buffer = static_cast<void**>(std::calloc(size, sizeof(void*)));
  TSW_CHECK(new_buffer != nullptr);
  return owned<void*, free_slots>(new_buffer);
}

}  // namespace

struct circular_buffer_t {
  cb_write_behavior_t write_behavior = CB_WRITE_BLOCK;
  cb_read_behavior_t read_behavior = CB_READ_BLOCK;

  std::mutex lock;
  std::condition_variable cond_nonfull;
  std::condition_variable cond_nonempty;
  owned<void*, free_slots> elems;
  int start = 0;
  int size = 0;
  int count = 0;
  int dod_pkt_counter_ = 0;  // Calls of cb_qfull, modulo its period so that it never overflows.

  // What a spinning thread watches in place of the members above, whose cache lines it would keep
  // pulling away from the holder of the lock. Written under the lock.
  alignas(CACHE_LINE_PAIR) std::atomic<bool> has_elements = false;
  alignas(CACHE_LINE_PAIR) std::atomic<bool> has_room = true;
};

namespace {

constexpr int SIMULATED_DROP_PERIOD = 10;

// Longer than a packet takes through the switch when every thread on its way has to be woken.
constexpr std::chrono::microseconds SPIN_LIMIT{100};

using guard_t = std::unique_lock<std::mutex>;

// Takes the lock once `ready` holds. Waking a thread costs more than all the work on a packet, so
// it spins briefly before it sleeps, giving way to any thread that wants the core.
template <typename Ready>
guard_t lock_when(circular_buffer_t& cb, std::condition_variable& changed, Ready ready) {
  guard_t guard(cb.lock, std::defer_lock);
  const auto acquired = [&] { return ready() && guard.try_lock(); };
  if (!acquired()) {
    const auto give_up = std::chrono::steady_clock::now() + SPIN_LIMIT;
    do {
      std::this_thread::yield();
    } while (!acquired() && std::chrono::steady_clock::now() < give_up);
    if (!guard) guard.lock();
  }
  changed.wait(guard, ready);
  return guard;
}

// The slot of the element that has `older` elements before it.
void*& slot(circular_buffer_t& cb, int older) {
  return cb.elems.get()[(cb.start + older) % cb.size];
}

void set_count(circular_buffer_t& cb, int count) {
  const auto update = [](std::atomic<bool>& flag, bool value) {
    if (flag != value) flag.store(value, std::memory_order_relaxed);
  };
  cb.count = count;
  update(cb.has_elements, count > 0);
  update(cb.has_room, count < cb.size);
}

int put(circular_buffer_t& cb, void* elem, cb_write_behavior_t behavior) {
  const guard_t guard =
      lock_when(cb, cb.cond_nonfull, [&] { return behavior == CB_WRITE_DROP || cb.has_room; });
  if (cb.count == cb.size) return 0;
  slot(cb, cb.count) = elem;
  set_count(cb, cb.count + 1);
  if (cb.read_behavior == CB_READ_BLOCK) cb.cond_nonempty.notify_one();
  return 1;
}

// The caller holds the lock.
void* take(circular_buffer_t& cb) {
  if (cb.count == 0) return nullptr;
  void* elem = slot(cb, 0);
  cb.start = (cb.start + 1) % cb.size;
  set_count(cb, cb.count - 1);
  cb.cond_nonfull.notify_one();
  return elem;
}

}  // namespace

circular_buffer_ptr cb_init(int size, cb_write_behavior_t wb, cb_read_behavior_t rb) {
  TSW_CHECK(size > 0);
  circular_buffer_ptr cb(new circular_buffer_t);
  cb->write_behavior = wb;
  cb->read_behavior = rb;
  cb->elems = allocate_slots(size);
  cb->size = size;
  return cb;
}

void cb_destroy(circular_buffer_t* cb) { delete cb; }

int cb_write(circular_buffer_t& cb, void* elem) { return put(cb, elem, cb.write_behavior); }

int cb_try_write(circular_buffer_t& cb, void* elem) { return put(cb, elem, CB_WRITE_DROP); }

void* cb_read(circular_buffer_t& cb) {
  const guard_t guard = lock_when(
      cb, cb.cond_nonempty, [&] { return cb.read_behavior == CB_READ_RETURN || cb.has_elements; });
  return take(cb);
}

void* cb_read_with_wait(circular_buffer_t& cb, std::optional<std::chrono::microseconds> timeout) {
  guard_t guard(cb.lock);
  if (cb.count == 0) {
    if (timeout) {
      cb.cond_nonempty.wait_for(guard, *timeout);
    } else {
      cb.cond_nonempty.wait(guard);
    }
  }
  return take(cb);
}

int cb_count(circular_buffer_t& cb) {
  const guard_t guard(cb.lock);
  return cb.count;
}

int cb_empty(circular_buffer_t& cb) { return cb_count(cb) == 0; }

void cb_resize(circular_buffer_t& cb, int new_size, cb_cleanup cb_cleanup_function) {
  const guard_t guard(cb.lock);
  TSW_CHECK(new_size > 0);
  owned<void*, free_slots> new_buffer = allocate_slots(new_size);
  const int kept = std::min(cb.count, new_size);
  for (int i = 0; i < kept; ++i) new_buffer.get()[i] = slot(cb, i);
  for (int i = kept; i < cb.count; ++i) cb_cleanup_function(slot(cb, i));
  cb.elems = std::move(new_buffer);
  cb.size = new_size;
  cb.start = 0;
  set_count(cb, kept);
}

int cb_qfull(circular_buffer_t& cb) {
  if (!simulate_tail_drop) return 0;
  const guard_t guard(cb.lock);
  cb.dod_pkt_counter_ = (cb.dod_pkt_counter_ + 1) % SIMULATED_DROP_PERIOD;
  return cb.dod_pkt_counter_ == 0;
}
