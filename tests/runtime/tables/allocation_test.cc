// Applying the tables allocates nothing. The global allocation functions are replaced here to count
// the calls of the test's own thread, so this runs as a program of its own.

#include <algorithm>
#include <cstdlib>
#include <new>

#include "runtime/tables/tables.h"
#include "support/runtime_fixture.h"

namespace {

thread_local bool counting = false;
thread_local int allocations = 0;

void* allocate(std::size_t size) noexcept {
  if (counting) ++allocations;
  return std::malloc(size == 0 ? 1 : size);
}

void* allocate_or_throw(std::size_t size) {
  if (void* const memory = allocate(size)) return memory;
  throw std::bad_alloc();
}

}  // namespace

// Every form that a sanitizer would otherwise pair with its own, so that none mixes them up. Not
// inlined, so that the compiler does not see malloc paired with delete.
[[gnu::noinline]] void* operator new(std::size_t size) { return allocate_or_throw(size); }
[[gnu::noinline]] void* operator new[](std::size_t size) { return allocate_or_throw(size); }
[[gnu::noinline]] void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
  return allocate(size);
}
[[gnu::noinline]] void* operator new[](std::size_t size, const std::nothrow_t&) noexcept {
  return allocate(size);
}
[[gnu::noinline]] void operator delete(void* memory) noexcept { std::free(memory); }
[[gnu::noinline]] void operator delete[](void* memory) noexcept { std::free(memory); }
[[gnu::noinline]] void operator delete(void* memory, std::size_t) noexcept { std::free(memory); }
[[gnu::noinline]] void operator delete[](void* memory, std::size_t) noexcept { std::free(memory); }
[[gnu::noinline]] void operator delete(void* memory, const std::nothrow_t&) noexcept {
  std::free(memory);
}
[[gnu::noinline]] void operator delete[](void* memory, const std::nothrow_t&) noexcept {
  std::free(memory);
}

namespace {

constexpr uint32_t INSIDE = ip(10, 0, 0, 1);
constexpr uint32_t PUBLIC = ip(198, 51, 100, 1);
constexpr uint32_t OUTSIDE = ip(203, 0, 113, 9);

// What a data area holds: words, or a MAC address.
action_data_t data(const bytes_t& bytes) {
  action_data_t data{};
  std::copy(bytes.begin(), bytes.end(), data.begin());
  return data;
}

class Lookups : public RuntimeFixture {
 protected:
  // Both translating paths, with a hit or a default in every table. Port 1 is the intranet.
  void SetUp() override {
    RuntimeFixture::SetUp();
    const struct {
      rmt_table_t table;
      uint32_t key;
      int prefix_width;
      action_data_t action_data;
    } entries[] = {
        {RMT_TABLE_check_packet_from_intranet, 1, 0, {}},
        {RMT_TABLE_check_packet_to_internet, PUBLIC, 32, {}},
        {RMT_TABLE_outgoing_src_replacement, INSIDE, 0, data(big_endian(PUBLIC, 4))},
        {RMT_TABLE_incoming_dst_replacement, PUBLIC, 0, data(big_endian(INSIDE, 4))},
        {RMT_TABLE_ipv4_lpm, INSIDE, 24, data(big_endian(uint64_t{INSIDE} << 32 | 1, 8))},
        {RMT_TABLE_ipv4_lpm, OUTSIDE, 24, data(big_endian(uint64_t{OUTSIDE} << 32 | 2, 8))},
        {RMT_TABLE_forward, INSIDE, 0, data(big_endian(1, 6))},
        {RMT_TABLE_forward, OUTSIDE, 0, data(big_endian(2, 6))},
        {RMT_TABLE_send_frame, 2, 0, data(big_endian(2, 6))},
    };
    for (const auto& entry : entries) {
      table_entry_t record{
          .prefix_width = entry.prefix_width, .action_id = 0, .action_data = entry.action_data};
      store_big_endian(record.key, entry.key);
      ASSERT_NE(table_add_entry(tables_array[entry.table], record), NO_ENTRY);
    }
    // The other action of each: not from the intranet, to the internet, and _drop.
    for (const rmt_table_t table : {RMT_TABLE_check_packet_from_intranet,
                                    RMT_TABLE_check_packet_to_internet, RMT_TABLE_send_frame}) {
      table_set_default(tables_array[table], 1, {});
    }
    take_log();
  }

  static phv_data_t ingress(uint32_t port, uint32_t src, uint32_t dst) {
    phv_data_t phv = phv_init(0, PIPELINE_TYPE_INGRESS);
    fields_set_ingress_port(phv, port);
    fields_set_value(phv, RMT_FIELD_INSTANCE_ipv4_srcAddr, src);
    fields_set_value(phv, RMT_FIELD_INSTANCE_ipv4_dstAddr, dst);
    return phv;
  }

  // The allocations of one application, at the fixture's level (below TRACE).
  static int allocations_of(ApplyTableFn apply, phv_data_t& phv) {
    allocations = 0;
    counting = true;
    apply(phv);
    counting = false;
    return allocations;
  }
};

TEST_F(Lookups, AllocateNothingOnAnyPath) {
  phv_data_t out = ingress(1, INSIDE, OUTSIDE);
  EXPECT_EQ(allocations_of(tables_apply_check_packet_from_intranet, out), 0);
  EXPECT_EQ(fields_get_value(out, RMT_FIELD_INSTANCE_ipv4_srcAddr), PUBLIC);
  EXPECT_EQ(fields_get_egress_spec(out), 2u);
  EXPECT_EQ(out.last_entry_hit, 1);  // In forward.

  phv_data_t in = ingress(2, OUTSIDE, PUBLIC);
  EXPECT_EQ(allocations_of(tables_apply_check_packet_from_intranet, in), 0);
  EXPECT_EQ(fields_get_value(in, RMT_FIELD_INSTANCE_ipv4_dstAddr), INSIDE);
  EXPECT_EQ(fields_get_egress_spec(in), 1u);

  for (const uint32_t port : {2u, 3u}) {
    phv_data_t egress = phv_init(8, PIPELINE_TYPE_EGRESS);
    fields_set_egress_port(egress, port);
    EXPECT_EQ(allocations_of(tables_apply_send_frame, egress), 0);
    EXPECT_EQ(egress.deparser_drop_signal, port == 3);
  }

  EXPECT_EQ(take_log(), "");
  // The count itself works.
  EXPECT_EQ(allocations_of(
                [](phv_data_t&) {
                  static int* volatile kept;
                  kept = new int(0);
                  delete kept;
                },
                in),
            1);
}

}  // namespace
