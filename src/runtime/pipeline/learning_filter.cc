#include "runtime/pipeline/learning_filter.h"

#include <algorithm>
#include <mutex>

#include "runtime/pipeline/pipeline.h"
#include "util/check.h"
#include "util/hash.h"
#include "util/hashtable.h"

fifo_t<lf_digest_entry_t>& lf_cb = never_destroyed<fifo_t<lf_digest_entry_t>>(FIFO_SLOTS);

namespace {

using std::chrono::microseconds;
using std::chrono::steady_clock;

constexpr microseconds DEFAULT_TIMEOUT = std::chrono::seconds(2);
constexpr microseconds MIN_TIMEOUT = std::chrono::milliseconds(1);  // Or the thread would spin.
constexpr microseconds MAX_TIMEOUT = std::chrono::years(100);       // Or a deadline would overflow.
constexpr util_count_t BUFFER_BUCKETS = 256;
constexpr int DIGESTS_PER_REPORT = 128;

enum lf_buffer_state_t { IDLE, FILL, DRAIN };

// A digest held by a buffer, known by the hash of its field list and data.
struct hash_object_t {
  util_node node = {};
  uint32_t value = 0;
};

// The table offers only objects of the searched hash, and the filter takes those for a repeat.
int compare(const void* arg, const void* object) {
  TSW_CHECK(*static_cast<const uint32_t*>(arg) == static_cast<const hash_object_t*>(object)->value);
  return 0;
}

struct lf_buffer_t {
  util_list busy_clients = nullptr;  // Owns its objects.
  util_hashtable hashtable;          // Owns its hash_object_t.
  lf_buffer_state_t state = IDLE;
  steady_clock::time_point fill_start;  // When the first digest it holds arrived.
};

// There is no client to report to, so the digests it held are let go.
void lf_buffer_reset(lf_buffer_t& buffer) {
  RMT_LOG(TRACE, "Resetting buffer\n");
  buffer.state = IDLE;
  util_hashtable_foreach(buffer.hashtable,
                         [](void* object) { delete static_cast<hash_object_t*>(object); });
  util_hashtable_empty(buffer.hashtable);
}

int held_digests(const lf_buffer_t& buffer) {
  return static_cast<int>(util_hashtable_count(buffer.hashtable));
}

void lf_buffer_destroy(lf_buffer_t* buffer) {
  lf_buffer_reset(*buffer);
  TSW_CHECK(0 == util_hashtable_count(buffer->hashtable));
  util_hashtable_done(buffer->hashtable);
  util_list_foreach(buffer->busy_clients, [](void* client) { operator delete(client); });
  delete buffer;
}

using lf_buffer_ptr = owned<lf_buffer_t, lf_buffer_destroy>;

std::mutex lf_lock;
auto& lf_current_buffer = never_destroyed<lf_buffer_ptr>();
auto& lf_other_buffer = never_destroyed<lf_buffer_ptr>();
microseconds lf_wait_time = DEFAULT_TIMEOUT;

lf_buffer_ptr lf_buffer_create() {
  lf_buffer_ptr buffer(new lf_buffer_t);
  util_hashtable_init(buffer->hashtable, BUFFER_BUCKETS);
  return buffer;
}

void lf_init_buffers() {
  lf_current_buffer = lf_buffer_create();
  lf_other_buffer = lf_buffer_create();
  lf_current_buffer->state = FILL;
}

void lf_buffer_swap(lf_buffer_ptr& buffer1, lf_buffer_ptr& buffer2) {
  RMT_LOG(VERBOSE, "Swapping buffers\n");
  TSW_CHECK(buffer1 && buffer2);
  buffer1.swap(buffer2);
}

void lf_buffer_reset_and_swap(lf_buffer_ptr& current_buffer, lf_buffer_ptr& other_buffer) {
  TSW_CHECK(other_buffer->state != FILL);
  TSW_CHECK(current_buffer->state != IDLE);
  if (other_buffer->state == IDLE && current_buffer->state == DRAIN) {
    lf_buffer_swap(current_buffer, other_buffer);
    current_buffer->state = FILL;
  }
}

void collect(const lf_digest_entry_t& entry) {
  lf_buffer_t& buffer = *lf_current_buffer;
  if (buffer.state != FILL) {
    RMT_LOG(INFO, "Dropping digest %d\n", entry.type);
    return;
  }
  const uint32_t value = hashlittle(entry.data, static_cast<uint32_t>(entry.type));
  util_hashtable& held = buffer.hashtable;
  // The table cannot be searched in place: a repeat is taken out and put back.
  if (auto* const repeat =
          static_cast<hash_object_t*>(util_hashtable_remove(held, compare, &value, value))) {
    util_hashtable_insert(held, repeat->node, repeat, value);
    return;
  }
  if (held_digests(buffer) == 0) buffer.fill_start = steady_clock::now();
  auto* const object = new hash_object_t{.value = value};
  util_hashtable_insert(held, object->node, object, value);
}

void report() {
  lf_buffer_t* const drain_buffer = lf_current_buffer.get();
  RMT_LOG(VERBOSE, "Reporting %d digests\n", held_digests(*drain_buffer));
  drain_buffer->state = DRAIN;
  lf_buffer_reset_and_swap(lf_current_buffer, lf_other_buffer);
  TSW_CHECK(DRAIN == drain_buffer->state);
  TSW_CHECK(FILL == lf_current_buffer->state);
  TSW_CHECK(drain_buffer == lf_other_buffer.get());
  lf_buffer_reset(*drain_buffer);
}

microseconds next_wait() {
  const std::lock_guard guard(lf_lock);
  if (held_digests(*lf_current_buffer) == 0) return lf_wait_time;
  const auto filling_for = steady_clock::now() - lf_current_buffer->fill_start;
  return lf_wait_time - std::chrono::duration_cast<microseconds>(filling_for);
}

[[noreturn]] void lf_loop() {
  while (true) {
    const std::unique_ptr<lf_digest_entry_t> entry = lf_cb.read_with_wait(next_wait());
    const std::lock_guard guard(lf_lock);
    TSW_CHECK(lf_current_buffer->state != IDLE);
    TSW_CHECK(lf_other_buffer->state != FILL);
    TSW_CHECK(lf_current_buffer->state == FILL || lf_other_buffer->state == DRAIN);

    if (entry) collect(*entry);
    const int digests = held_digests(*lf_current_buffer);
    const bool is_due = digests >= DIGESTS_PER_REPORT || (digests > 0 && !entry);
    if (lf_current_buffer->state == FILL && is_due) report();
  }
}

}  // namespace

void lf_init() {
  lf_init_buffers();
  start_thread("learning", lf_loop);
}

void lf_clean_all() {
  const std::lock_guard guard(lf_lock);
  lf_init_buffers();
  lf_wait_time = DEFAULT_TIMEOUT;
}

void lf_tarpon_set_learning_timeout(int64_t usecs) {
  const std::lock_guard guard(lf_lock);
  lf_wait_time = std::clamp(microseconds(usecs), MIN_TIMEOUT, MAX_TIMEOUT);
}

microseconds lf_learning_timeout() {
  const std::lock_guard guard(lf_lock);
  return lf_wait_time;
}

int lf_receive(const phv_data_t&, rmt_field_list_t field_list) {
  TSW_CHECK(field_list == RMT_FIELD_LIST_NONE);
  return 0;
}
