// Verifies and updates the program's calculated fields, whether or not their header is valid.
#pragma once

#include "runtime/phv/phv.h"

// 1 when every checksum is correct.
int verify_checksums(const phv_data_t& phv);

void update_checksums(phv_data_t& phv);
