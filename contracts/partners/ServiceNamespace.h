#pragma once

#include <string_view>

namespace erp::contracts {

/// The default service namespace the NF-e data and route-planning services share with the
/// transport-management services (configuration; it ends with a slash).
inline constexpr std::string_view kDefaultServiceNamespace = "http://tempuri.org/";

} // namespace erp::contracts
