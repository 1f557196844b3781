/*
 * Feeds digests to the learning filter through lf_cb and judges it by its log, waiting for the
 * lines because reports come asynchronously. A buffer is reported when it holds 128 different
 * digests or when the learning timeout runs out, so the tests set the timeout to choose which of
 * the two happens.
 */
#include "runtime/pipeline/learning_filter.h"

#include "support/runtime_fixture.h"

namespace {

using namespace std::chrono_literals;
using LearningFilter = RuntimeFixture;

// Digests of `first` to `first + count - 1`, each its own.
void queue_digests(int count, uint8_t first = 0) {
  for (int i = 0; i < count; ++i) {
    // The value is one byte, so a count above 256 would repeat digests.
    lf_cb.write(make_record<lf_digest_entry_t>(RMT_FIELD_LIST_NONE,
                                               std::vector<uint8_t>{uint8_t(first + i)}));
  }
}

TEST_F(LearningFilter, TheTimeoutHasAFloorAndOnlyAFullCleanResetsIt) {
  for (const int64_t usecs : {int64_t{999}, int64_t{0}, INT64_MIN}) {
    p4_pd_tarpon_set_learning_timeout(0, 0, usecs);
    EXPECT_EQ(lf_learning_timeout(), 1ms);
  }
  p4_pd_tarpon_set_learning_timeout(0, 0, 2'500'000);
  p4_pd_tarpon_tables_clean_all(0, DEVICE);
  EXPECT_EQ(lf_learning_timeout(), 2500ms);

  rmt_log_level_set(P4_LOG_LEVEL_TRACE);
  take_log();
  p4_pd_tarpon_clean_all(0, DEVICE);
  EXPECT_EQ(lf_learning_timeout(), 2s);
  EXPECT_EQ(take_log(),
            "Resetting buffer\nResetting buffer\nCleaning all state (resetting all tables)\n");
}

TEST_F(LearningFilter, ReportsABufferWhenItIsFullOrItsTimeIsUp) {
  // With this timeout only the number of digests can bring about the first report.
  p4_pd_tarpon_set_learning_timeout(0, 0, INT64_MAX);
  queue_digests(128);
  EXPECT_TRUE(eventually_logs("Reporting 128 digests\nSwapping buffers\n"));
  p4_pd_tarpon_set_learning_timeout(0, 0, 1000);
  queue_digests(1);
  EXPECT_TRUE(eventually_logs("Reporting 1 digests\nSwapping buffers\n"));
}

// Within one buffer a digest counts once however often it comes; after a report it is new again.
TEST_F(LearningFilter, ABufferHoldsEachDigestOnce) {
  p4_pd_tarpon_set_learning_timeout(0, 0, INT64_MAX);
  take_log();
  queue_digests(127);
  queue_digests(127);
  // Digests 0 and 1 once more, so the buffer still holds 127. The next write has the same byte as
  // digest 0 but another field list, so it counts as different and fills the buffer.
  queue_digests(2);
  lf_cb.write(
      make_record<lf_digest_entry_t>(RMT_FIELD_LIST_ipv4_checksum_list, std::vector<uint8_t>{0}));
  p4_pd_tarpon_set_learning_timeout(0, 0, 1000);
  queue_digests(1);
  EXPECT_TRUE(eventually_logs("Reporting 1 digests\nSwapping buffers\n"));
  EXPECT_EQ(take_log(),
            "Reporting 128 digests\nSwapping buffers\nReporting 1 digests\nSwapping buffers\n");
}

}  // namespace
