#include "tsw/pd.h"

int p4_pd_tarpon_mirror_session_create(p4_pd_sess_hdl_t, p4_pd_dev_target_t, p4_pd_mirror_type_e,
                                       p4_pd_direction_t, p4_pd_mirror_id_t mirror_id,
                                       uint16_t egress_port, uint16_t, uint8_t, bool, uint16_t,
                                       uint32_t, const uint32_t*, uint8_t) {
  return p4_pd_tarpon_mirroring_mapping_add(mirror_id, egress_port);
}

int p4_pd_tarpon_mirror_session_update(p4_pd_sess_hdl_t, p4_pd_dev_target_t, p4_pd_mirror_type_e,
                                       p4_pd_direction_t, p4_pd_mirror_id_t mirror_id,
                                       uint16_t egress_port, uint16_t, uint8_t, bool, uint16_t,
                                       uint32_t, const uint32_t*, uint8_t, bool) {
  return p4_pd_tarpon_mirroring_mapping_add(mirror_id, egress_port);
}

int p4_pd_tarpon_mirror_session_delete(p4_pd_sess_hdl_t, p4_pd_dev_target_t,
                                       p4_pd_mirror_id_t mirror_id) {
  return p4_pd_tarpon_mirroring_mapping_delete(mirror_id);
}
