// The groups of members from which indirect tables select, for programs that declare action
// profiles; `tarpon` declares none. Each operation holds its profile's lock.
#pragma once

enum rmt_act_prof_t { RMT_ACT_PROF_NONE, RMT_ACT_PROF_COUNT };

void action_profiles_init();

// Empties one profile, or every declared one.
void action_profiles_clean(rmt_act_prof_t act_prof_e);
void action_profiles_clean_all();

// Returns the new group's index, which is the lowest free one.
int action_profiles_create_group(rmt_act_prof_t act_prof_e);

// These return 1 when there was nothing to change. A group must exist for its members to change.
int action_profiles_delete_group(rmt_act_prof_t act_prof_e, int index);
int action_profiles_add_member_to_group(rmt_act_prof_t act_prof_e, int grp_index, int mbr_index);
int action_profiles_delete_member_from_group(rmt_act_prof_t act_prof_e, int grp_index,
                                             int mbr_index);
