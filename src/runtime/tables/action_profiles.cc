#include "runtime/tables/action_profiles.h"

#include <array>

#include "util/check.h"
#include "util/judy.h"
#include "util/locks.h"
#include "util/owned.h"

namespace {

struct act_prof_grp_t {
  judy_set_t members;
  int count = 0;
};

struct action_profile_t {
  rw_lock_t lock;
  judy_set_t jarray_used;
  judy_map_t<act_prof_grp_t> jlarray_groups;
};

auto& action_profiles_array =
    never_destroyed<std::array<action_profile_t, RMT_ACT_PROF_COUNT + 1>>();

act_prof_grp_t& existing_group(const action_profile_t& profile, int grp_index) {
  act_prof_grp_t* const group = profile.jlarray_groups.find(grp_index);
  TSW_CHECK(group != nullptr);
  return *group;
}

}  // namespace

// The records start out empty.
void action_profiles_init() {}

void action_profiles_clean(rmt_act_prof_t act_prof_e) {
  action_profile_t& profile = action_profiles_array[act_prof_e];
  const std::lock_guard guard(profile.lock);
  profile.jarray_used.clear();
  profile.jlarray_groups.clear();
}

void action_profiles_clean_all() {
  for (int id = RMT_ACT_PROF_NONE + 1; id < RMT_ACT_PROF_COUNT; ++id) {
    action_profiles_clean(static_cast<rmt_act_prof_t>(id));
  }
}

int action_profiles_create_group(rmt_act_prof_t act_prof_e) {
  action_profile_t& profile = action_profiles_array[act_prof_e];
  const std::lock_guard guard(profile.lock);
  return static_cast<int>(profile.jlarray_groups.add(std::make_unique<act_prof_grp_t>()));
}

int action_profiles_delete_group(rmt_act_prof_t act_prof_e, int index) {
  action_profile_t& profile = action_profiles_array[act_prof_e];
  const std::lock_guard guard(profile.lock);
  return profile.jlarray_groups.erase(index) ? 0 : 1;
}

int action_profiles_add_member_to_group(rmt_act_prof_t act_prof_e, int grp_index, int mbr_index) {
  action_profile_t& profile = action_profiles_array[act_prof_e];
  const std::lock_guard guard(profile.lock);
  act_prof_grp_t& group = existing_group(profile, grp_index);
  if (!group.members.insert(mbr_index)) return 1;
  ++group.count;
  return 0;
}

int action_profiles_delete_member_from_group(rmt_act_prof_t act_prof_e, int grp_index,
                                             int mbr_index) {
  action_profile_t& profile = action_profiles_array[act_prof_e];
  const std::lock_guard guard(profile.lock);
  act_prof_grp_t& group = existing_group(profile, grp_index);
  if (!group.members.erase(mbr_index)) return 1;
  --group.count;
  return 0;
}
