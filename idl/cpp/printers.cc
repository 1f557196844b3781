// The one printer that is not generated: Thrift's would give the trigger type by name.

#include <thrift/TToString.h>

#include <ostream>
#include <utility>

#include "res_types.h"

namespace res_pd_rpc {

std::ostream& operator<<(std::ostream& out, const PktGenAppCfg_t& cfg) {
  const std::pair<const char*, int32_t> fields[] = {
      {"trigger_type", cfg.trigger_type},
      {"batch_count", cfg.batch_count},
      {"pkt_count", cfg.pkt_count},
      {"pattern_key", cfg.pattern_key},
      {"pattern_msk", cfg.pattern_msk},
      {"timer", cfg.timer},
      {"ibg", cfg.ibg},
      {"ibg_jitter", cfg.ibg_jitter},
      {"ipg", cfg.ipg},
      {"ipg_jitter", cfg.ipg_jitter},
      {"src_port", cfg.src_port},
      {"src_port_inc", cfg.src_port_inc},
      {"buffer_offset", cfg.buffer_offset},
      {"length", cfg.length},
  };
  const char* separator = "PktGenAppCfg_t(";
  for (const auto& [name, value] : fields) {
    out << std::exchange(separator, ", ") << name << "=" << apache::thrift::to_string(value);
  }
  return out << ")";
}

}  // namespace res_pd_rpc
