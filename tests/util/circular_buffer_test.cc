/*
 * Checks the pointer queue, and the typed fifo that owns its records, when they are full, empty,
 * resized or shared by threads. The elements are addresses in a static array or numbered records,
 * so that what comes out shows which were kept and in what order. Timeouts and threads cover the
 * waiting calls, and a reference count shows when records are freed.
 */
#include "util/circular_buffer.h"

#include <gmock/gmock.h>

#include <algorithm>
#include <future>
#include <thread>

#include "util/fifo.h"

namespace {

using namespace std::chrono_literals;
using testing::ElementsAre;

char elements[8];

// Meant for queues with CB_READ_RETURN: the loop ends at the null that an empty one returns, where
// a blocking read would wait.
std::vector<int> drain(circular_buffer_t& cb) {
  std::vector<int> indexes;
  while (void* elem = cb_read(cb)) indexes.push_back(static_cast<char*>(elem) - elements);
  return indexes;
}

TEST(CircularBuffer, AFullQueueRefusesWritersThatDoNotWait) {
  const auto dropping = cb_init(1, CB_WRITE_DROP, CB_READ_RETURN);
  EXPECT_EQ(cb_empty(*dropping), 1);
  EXPECT_EQ(cb_write(*dropping, &elements[0]), 1);
  EXPECT_EQ(cb_write(*dropping, &elements[1]), 0);
  EXPECT_THAT(drain(*dropping), ElementsAre(0));

  const auto blocking = cb_init(1, CB_WRITE_BLOCK, CB_READ_RETURN);
  // A try refuses at once even on a queue whose plain write would block.
  EXPECT_EQ(cb_try_write(*blocking, &elements[2]), 1);
  EXPECT_EQ(cb_try_write(*blocking, &elements[3]), 0);
  EXPECT_THAT(drain(*blocking), ElementsAre(2));
}

TEST(CircularBuffer, ReadWithWaitEndsAtTheTimeoutOrAtAWrite) {
  const auto cb = cb_init(1, CB_WRITE_BLOCK, CB_READ_BLOCK);
  const auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(cb_read_with_wait(*cb, 20ms), nullptr);
  EXPECT_GE(std::chrono::steady_clock::now() - start, 20ms);

  // The empty optional waits without limit. Reader and writer may come in either order, and the
  // result is the same.
  for (const auto timeout : {std::optional<std::chrono::microseconds>(1h), {}}) {
    auto reader = std::async(std::launch::async, [&] { return cb_read_with_wait(*cb, timeout); });
    cb_write(*cb, &elements[0]);
    EXPECT_EQ(reader.get(), &elements[0]);
  }

  // A stored element is taken without a wait, whatever the read behaviour.
  const auto returning = cb_init(1, CB_WRITE_BLOCK, CB_READ_RETURN);
  cb_write(*returning, &elements[1]);
  EXPECT_EQ(cb_read_with_wait(*returning, 1h), &elements[1]);
}

TEST(CircularBuffer, ResizeKeepsTheOldestAndCleansUpTheRest) {
  // Static, because the cleanup callback captures nothing and so can reach no local variable.
  static std::vector<void*> cleaned;
  cleaned.clear();
  const cb_cleanup clean = [](void* elem) { cleaned.push_back(elem); };
  const auto cb = cb_init(5, CB_WRITE_DROP, CB_READ_RETURN);
  for (int i = 0; i < 3; ++i) cb_write(*cb, elements);
  drain(*cb);  // The next five wrap around the end.
  for (int i = 0; i < 5; ++i) cb_write(*cb, &elements[i]);

  // Of 0 to 4 this keeps 0, 1 and 2. The queue is then full and refuses element 5; growing to 4
  // cleans up nothing and makes room for element 6.
  cb_resize(*cb, 3, clean);
  EXPECT_EQ(cb_write(*cb, &elements[5]), 0);
  cb_resize(*cb, 4, clean);
  EXPECT_EQ(cb_write(*cb, &elements[6]), 1);
  EXPECT_THAT(cleaned, ElementsAre(&elements[3], &elements[4]));
  EXPECT_THAT(drain(*cb), ElementsAre(0, 1, 2, 6));
}

TEST(CircularBuffer, SimulatedTailDropReportsEveryTenthCall) {
  const auto cb = cb_init(1, CB_WRITE_DROP, CB_READ_RETURN);
  simulate_tail_drop = 0;
  // 15 is no multiple of ten on purpose: if these calls were counted, the loop below would see its
  // first report at call 5 and not at 10.
  for (int call = 1; call <= 15; ++call) EXPECT_EQ(cb_qfull(*cb), 0);
  simulate_tail_drop = 1;
  for (int call = 1; call <= 25; ++call) EXPECT_EQ(cb_qfull(*cb), call % 10 == 0) << call;
}

TEST(CircularBufferDeathTest, AQueueHasAtLeastOneSlot) {
  EXPECT_DEATH(cb_init(0, CB_WRITE_BLOCK, CB_READ_BLOCK), "size > 0");
  EXPECT_DEATH(fifo_t<int>(1).resize(0), "new_size > 0");
}

TEST(Fifo, SeveralWritersAndReadersPassEachRecordOnceAndInOrder) {
  constexpr int THREADS = 4;
  constexpr int EACH = 10'000;
  // Three slots for eight threads make writers and readers wait for each other often.
  fifo_t<int> fifo(3);
  std::vector<std::vector<int>> received(THREADS);
  {
    std::vector<std::jthread> threads;
    for (int t = 0; t < THREADS; ++t) {
      threads.emplace_back([&, t] {
        for (int i = 0; i < EACH; ++i) fifo.write(std::make_unique<int>(t * EACH + i));
      });
      threads.emplace_back([&, t] {
        // Readers take as many records as the writers put in, so no thread is left waiting when
        // the scope joins them.
        for (int i = 0; i < EACH; ++i) received[t].push_back(*fifo.read());
      });
    }
  }

  std::vector<int> times_seen(THREADS * EACH);
  for (const std::vector<int>& values : received) {
    std::vector<int> last_of_writer(THREADS, -1);
    for (const int value : values) {
      // Value 20005 is number 5 of writer 2. A reader must see the numbers of one writer rise, and
      // -1 lets the first be 0.
      ASSERT_LT(std::exchange(last_of_writer[value / EACH], value), value);
      ++times_seen[value];
    }
  }
  EXPECT_THAT(times_seen, testing::Each(1));
}

TEST(Fifo, FreesTheRecordsThatItRefusesOrCannotKeep) {
  using record_t = std::shared_ptr<int>;
  const auto token = std::make_shared<int>();
  {
    fifo_t<record_t> fifo(3);
    // The fourth try finds the queue full and its record is freed, which leaves the token and
    // three copies.
    for (int i = 0; i < 4; ++i) EXPECT_EQ(fifo.try_write(std::make_unique<record_t>(token)), i < 3);
    EXPECT_EQ(token.use_count(), 1 + 3);
    fifo.resize(2);
    EXPECT_EQ(token.use_count(), 1 + 2);
  }
  EXPECT_EQ(token.use_count(), 1);
}

}  // namespace
