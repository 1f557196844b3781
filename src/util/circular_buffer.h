// A bounded first-in-first-out queue of untyped pointers; fifo.h gives it a type and an owner.
//
// Any number of threads may write and read at once. The queue never looks at what its elements
// point to, and it is no protection against a cycle of threads that wait for each other's room:
// one writer in every cycle must use cb_try_write.
#pragma once

#include <chrono>
#include <optional>

#include "util/owned.h"

enum cb_write_behavior_t { CB_WRITE_BLOCK, CB_WRITE_DROP };
enum cb_read_behavior_t { CB_READ_BLOCK, CB_READ_RETURN };

struct circular_buffer_t;
using cb_cleanup = void (*)(void* elem);

// Switches the simulation of cb_qfull on (non-zero) or off.
extern int simulate_tail_drop;

// Leaves the stored elements alone. No thread may be using the queue.
void cb_destroy(circular_buffer_t* cb);
using circular_buffer_ptr = owned<circular_buffer_t, cb_destroy>;

circular_buffer_ptr cb_init(int size, cb_write_behavior_t wb, cb_read_behavior_t rb);

// 1 when stored, 0 when a full CB_WRITE_DROP queue refused.
int cb_write(circular_buffer_t& cb, void* elem);

// As cb_write, but a full queue refuses whatever its write behaviour.
int cb_try_write(circular_buffer_t& cb, void* elem);

// The oldest element; null only from an empty CB_READ_RETURN queue.
void* cb_read(circular_buffer_t& cb);

// Waits once if the queue is empty, whatever its read behaviour; null if it still is. A write does
// not wake the reader of a CB_READ_RETURN queue.
void* cb_read_with_wait(circular_buffer_t& cb, std::optional<std::chrono::microseconds> timeout);

int cb_count(circular_buffer_t& cb);
int cb_empty(circular_buffer_t& cb);

// Keeps the oldest elements that fit and hands the others, oldest first, to the clean-up function.
// Writers that are already waiting go on waiting until the next read.
void cb_resize(circular_buffer_t& cb, int new_size, cb_cleanup cb_cleanup_function);

// Simulated tail drop: 1 on every tenth call, however full the queue is.
int cb_qfull(circular_buffer_t& cb);
