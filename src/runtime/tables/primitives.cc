#include "runtime/tables/primitives.h"

#include <algorithm>

#include "runtime/packet.h"
#include "util/check.h"

namespace {

uint32_t last_word(bytes_view_t bytes) { return load_word(bytes.last(PHV_WORD_SIZE).data()); }

uint8_t* field_ptr(phv_data_t& phv, rmt_field_instance_t field) {
  return get_phv_ptr(phv, rmt_field_byte_offset_phv(field));
}

void cut_to_width(phv_data_t& phv, rmt_field_instance_t field) {
  uint8_t* const word = field_ptr(phv, field);
  store_word(word, load_word(word) & rmt_field_mask(field));
}

uint32_t merge(uint32_t dst, uint32_t src, uint32_t mask) { return (dst & ~mask) | (src & mask); }

}  // namespace

void MODIFY_FIELD_GENERIC(phv_data_t& phv, rmt_field_instance_t dst, int dst_len, bytes_view_t src,
                          bytes_view_t mask) {
  if (dst_len == PHV_WORD_SIZE) {
    MODIFY_FIELD_UINT32(phv, dst, src, mask);
  } else {
    MODIFY_FIELD_BYTE_BUF(phv, dst, dst_len, src, mask);
  }
}

void MODIFY_FIELD_UINT32(phv_data_t& phv, rmt_field_instance_t dst, bytes_view_t src,
                         bytes_view_t mask) {
  _MODIFY_FIELD_UINT32(field_ptr(phv, dst), src, mask);
  cut_to_width(phv, dst);
}

void MODIFY_FIELD_BYTE_BUF(phv_data_t& phv, rmt_field_instance_t dst, int dst_len, bytes_view_t src,
                           bytes_view_t mask) {
  const byte_buf_t bytes = phv_buf_field_byte_buf_get(phv, rmt_field_byte_offset_phv(dst));
  _MODIFY_FIELD_BYTE_BUF({bytes, static_cast<size_t>(dst_len)}, src, mask);
}

void _MODIFY_FIELD_UINT32(uint8_t* dst_ptr, bytes_view_t src, bytes_view_t mask) {
  store_word(dst_ptr, merge(load_word(dst_ptr), last_word(src), last_word(mask)));
}

void _MODIFY_FIELD_BYTE_BUF(std::span<uint8_t> dst, bytes_view_t src, bytes_view_t mask) {
  const size_t size = std::min(dst.size(), src.size());
  dst = dst.last(size);
  src = src.last(size);
  mask = mask.last(size);
  for (size_t i = 0; i < size; ++i) dst[i] = merge(dst[i], src[i], mask[i]);
}

void ADD_TO_FIELD_GENERIC(phv_data_t& phv, rmt_field_instance_t dst, int dst_len,
                          bytes_view_t src) {
  ADD_GENERIC(phv, dst, dst_len, src, {fields_get(phv, dst), static_cast<size_t>(dst_len)});
}

void ADD_GENERIC(phv_data_t& phv, rmt_field_instance_t dst, int dst_len, bytes_view_t src1,
                 bytes_view_t src2) {
  TSW_CHECK(dst_len == PHV_WORD_SIZE && "Cannot add to non-uint32 field");
  ADD_UINT32(phv, dst, src1, src2);
}

void ADD_UINT32(phv_data_t& phv, rmt_field_instance_t dst, bytes_view_t src1, bytes_view_t src2) {
  _ADD_UINT32(field_ptr(phv, dst), src1, src2);
  cut_to_width(phv, dst);
}

void _ADD_UINT32(uint8_t* dst_ptr, bytes_view_t src1, bytes_view_t src2) {
  store_word(dst_ptr, htonl(bytes_to_uint32(src1) + bytes_to_uint32(src2)));
}

void DROP(phv_data_t& phv) {
  if (phv.pipeline_type == PIPELINE_TYPE_INGRESS) {
    fields_set_egress_spec(phv, EGRESS_SPEC_DROP);
  } else {
    TSW_CHECK(phv.pipeline_type == PIPELINE_TYPE_EGRESS);
    phv.deparser_drop_signal = true;
  }
}

uint32_t bytes_to_uint32(bytes_view_t bytes) { return ntohl(last_word(bytes)); }
