#pragma once

#include <string_view>

namespace erp::contracts {

/// The default service namespace (WCF's) the load, NF-e, CT-e, MDF-e, NF-e data and
/// route-planning services share (configuration; it ends with a slash).
inline constexpr std::string_view kDefaultServiceNamespace = "http://tempuri.org/";

} // namespace erp::contracts
