#pragma once

#include "soap/SoapClient.h"
#include "soap/XSTypes.h"

#include <cstdint>
#include <string>

namespace erp::soap {

/// A client of an RPC interface that also declares an application server's remote data-provider
/// calls (apply a change packet, fetch records, a free data request, the provider names, the
/// parameters, a row request, execute a command).
class DataProviderClient : public SoapClient
{
public:
    using SoapClient::SoapClient;

    // In-out parameters are sent and read back; out parameters are only read back. Either is
    // changed only when the whole response was read.
    AnyValue AS_ApplyUpdates(const std::string &ProviderName,
                             const AnyValue &Delta,
                             std::int32_t MaxErrors,
                             AnyValue &OwnerData,
                             std::int32_t &ErrorCount);
    AnyValue AS_GetRecords(const std::string &ProviderName,
                           std::int32_t Count,
                           std::int32_t Options,
                           const std::string &CommandText,
                           AnyValue &Params,
                           AnyValue &OwnerData,
                           std::int32_t &RecsOut);
    AnyValue AS_DataRequest(const std::string &ProviderName, const AnyValue &Data);
    AnyValue AS_GetProviderNames();
    AnyValue AS_GetParams(const std::string &ProviderName, AnyValue &OwnerData);
    AnyValue AS_RowRequest(const std::string &ProviderName,
                           const AnyValue &Row,
                           std::int32_t RequestType,
                           AnyValue &OwnerData);
    void AS_Execute(const std::string &ProviderName,
                    const std::string &CommandText,
                    AnyValue &Params,
                    AnyValue &OwnerData);
};

} // namespace erp::soap
