// What actions are made of. Operands are in network byte order and aligned to the right: a word
// operation takes the last four bytes of each.
#pragma once

#include <span>

#include "runtime/phv/phv.h"
#include "util/bytes.h"

// Writes the bits of `src` that `mask` selects. A word is then cut to its field's width.
void MODIFY_FIELD_GENERIC(phv_data_t& phv, rmt_field_instance_t dst, int dst_len, bytes_view_t src,
                          bytes_view_t mask);
void MODIFY_FIELD_UINT32(phv_data_t& phv, rmt_field_instance_t dst, bytes_view_t src,
                         bytes_view_t mask);
void MODIFY_FIELD_BYTE_BUF(phv_data_t& phv, rmt_field_instance_t dst, int dst_len, bytes_view_t src,
                           bytes_view_t mask);
void _MODIFY_FIELD_UINT32(uint8_t* dst_ptr, bytes_view_t src, bytes_view_t mask);
void _MODIFY_FIELD_BYTE_BUF(std::span<uint8_t> dst, bytes_view_t src, bytes_view_t mask);

// Sums wrap at the field's width. Only words can be added.
void ADD_TO_FIELD_GENERIC(phv_data_t& phv, rmt_field_instance_t dst, int dst_len, bytes_view_t src);
void ADD_GENERIC(phv_data_t& phv, rmt_field_instance_t dst, int dst_len, bytes_view_t src1,
                 bytes_view_t src2);
void ADD_UINT32(phv_data_t& phv, rmt_field_instance_t dst, bytes_view_t src1, bytes_view_t src2);
void _ADD_UINT32(uint8_t* dst_ptr, bytes_view_t src1, bytes_view_t src2);

// In ingress this only sets the egress specification, which a later action can set again.
void DROP(phv_data_t& phv);

// The value of the last four bytes, in host byte order.
uint32_t bytes_to_uint32(bytes_view_t bytes);
