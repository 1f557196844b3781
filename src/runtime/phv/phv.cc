#include "runtime/phv/phv.h"

#include <cstdio>

phv_data_t phv_init(int phv_id, pipeline_type_t pipeline_type) {
  phv_data_t phv;
  phv.id = phv_id;
  phv.pipeline_type = pipeline_type;
  return phv;
}

void phv_clean(phv_data_t& phv) {
  phv.headers = {};  // Every metadata field of the program starts at 0 too.
  phv.headers_valid = {};
  phv.deparser_drop_signal = false;
  phv.resubmit_signal = false;
  phv.truncated_length = 0;
  metadata_recirc_empty(phv.metadata_resubmit);
  metadata_recirc_empty(phv.metadata_recirc);
  reset_virtual_instances(phv);
  metadata_recirc_add_header(phv.metadata_recirc, RMT_HEADER_INSTANCE_standard_metadata);
}

void fields_print(const phv_data_t& phv, rmt_field_instance_t field) {
  // A word is in network byte order, so its bytes in turn spell its value.
  const int size = rmt_field_byte_width_phv(field);
  const unsigned long long value =
      load_big_endian({fields_get(phv, field), static_cast<size_t>(size)});
  std::printf("%s: 0x%0*llx, ", rmt_fields[field].name, 2 * size, value);
}
