// Multicast. The service has no methods: every call gets the unknown-method exception.

namespace cpp mc_pd_rpc
namespace py mc_pd_rpc

service mc {}
