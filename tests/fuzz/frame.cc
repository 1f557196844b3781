// Any bytes as a frame, through the parser, the tables and the deparser of both directions. The
// first byte of the input is the ingress port. It all runs on the fuzzer's own thread, so that
// coverage belongs to the input.

#include <algorithm>

#include "runtime/codec/checksums.h"
#include "runtime/codec/deparser.h"
#include "runtime/codec/parser.h"
#include "runtime/tables/tables.h"
#include "tsw/rmt.h"
#include "util/check.h"

// Both actions of every table get entries, and every other table a default.
extern "C" int LLVMFuzzerInitialize(int*, char***) {
  rmt_init();
  const table_key_t keys[] = {{0, 0, 0, 1}, {0, 0, 0, 2}, {10, 0, 0, 1}, {10, 128, 0, 2}};
  const action_data_t data{10, 0, 0, 1, 0, 0, 0, 2};
  for (int id = RMT_TABLE_NONE + 1; id < RMT_TABLE_COUNT; ++id) {
    for (int i = 0; i < std::ssize(keys); ++i) {
      table_add_entry(tables_array[id], {keys[i], 32 - 7 * i, i % 2, data});
    }
    if (id % 2 == 0) table_set_default(tables_array[id], id / 2 % 2, data);
  }
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  const bytes_view_t received(data + 1, size - 1);

  phv_data_t ingress = phv_init(0, PIPELINE_TYPE_INGRESS);
  fields_set_ingress_port(ingress, data[0]);
  const ApplyTableFn first_table = parser_parse_pkt(ingress, received, parse_state_start);
  TSW_CHECK(deparser_produce_pkt(ingress) == frame_t(received.begin(), received.end()));
  verify_checksums(ingress);
  first_table(ingress);
  fields_set_egress_port(ingress, fields_get_egress_spec(ingress));
  const frame_t queued = deparser_produce_pkt(ingress);

  phv_data_t egress = phv_init(PIPELINE_COUNT, PIPELINE_TYPE_EGRESS);
  parser_parse_pkt(egress, queued, parse_state_start);
  parser_parse_metadata(egress, deparser_produce_metadata(ingress), std::nullopt);
  tables_apply_send_frame(egress);
  update_checksums(egress);
  const frame_t sent = deparser_produce_pkt(egress);

  phv_data_t receiver = phv_init(0, PIPELINE_TYPE_INGRESS);
  parser_parse_pkt(receiver, sent, parse_state_start);
  TSW_CHECK(sent.size() == received.size());
  TSW_CHECK(std::ranges::equal(receiver.payload, ingress.payload));
  TSW_CHECK(!phv_is_valid_header(receiver, RMT_HEADER_INSTANCE_ipv4) || verify_checksums(receiver));
  return 0;
}
