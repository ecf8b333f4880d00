/*
 * Maps typed C++ calls onto one generic remote invocation. A method binds its arguments by name
 * and direction, adds the operation's name and passes both to the inherited invoke. Where there is
 * a result, it lands in a local bound with result, which is returned once invoke has come back
 * normally. The name strings are independent of the C++ identifiers, so renaming an argument here
 * leaves its string as it was. This layer adds no checks or state of its own.
 */
#include "soap/DataProviderClient.h"

namespace erp::soap {

// OwnerData goes out with its current value, so set it before the call; the number already in
// ErrorCount is not sent.
AnyValue DataProviderClient::AS_ApplyUpdates(const std::string &ProviderName,
                                             const AnyValue &Delta,
                                             std::int32_t MaxErrors,
                                             AnyValue &OwnerData,
                                             std::int32_t &ErrorCount)
{
    AnyValue value;
    invoke("AS_ApplyUpdates",
           {in("ProviderName", ProviderName),
            in("Delta", Delta),
            in("MaxErrors", MaxErrors),
            inOut("OwnerData", OwnerData),
            out("ErrorCount", ErrorCount)},
           result(value));
    return value;
}

// Count is a plain input and RecsOut a separate output: asking for 50 and getting 12 back sets
// RecsOut to 12. The reply may replace both Params and OwnerData, so copy them first if the old
// values are still needed.
AnyValue DataProviderClient::AS_GetRecords(const std::string &ProviderName,
                                           std::int32_t Count,
                                           std::int32_t Options,
                                           const std::string &CommandText,
                                           AnyValue &Params,
                                           AnyValue &OwnerData,
                                           std::int32_t &RecsOut)
{
    AnyValue value;
    invoke("AS_GetRecords",
           {in("ProviderName", ProviderName),
            in("Count", Count),
            in("Options", Options),
            in("CommandText", CommandText),
            inOut("Params", Params),
            inOut("OwnerData", OwnerData),
            out("RecsOut", RecsOut)},
           result(value));
    return value;
}

// Both arguments are inputs, so the returned value is the sole output.
AnyValue DataProviderClient::AS_DataRequest(const std::string &ProviderName, const AnyValue &Data)
{
    AnyValue value;
    invoke("AS_DataRequest", {in("ProviderName", ProviderName), in("Data", Data)}, result(value));
    return value;
}

AnyValue DataProviderClient::AS_GetProviderNames()
{
    AnyValue value;
    // The empty list keeps the result binding in its third position.
    invoke("AS_GetProviderNames", {}, result(value));
    return value;
}

AnyValue DataProviderClient::AS_GetParams(const std::string &ProviderName, AnyValue &OwnerData)
{
    AnyValue value;
    invoke("AS_GetParams",
           {in("ProviderName", ProviderName), inOut("OwnerData", OwnerData)},
           result(value));
    return value;
}

AnyValue DataProviderClient::AS_RowRequest(const std::string &ProviderName,
                                           const AnyValue &Row,
                                           std::int32_t RequestType,
                                           AnyValue &OwnerData)
{
    AnyValue value;
    invoke("AS_RowRequest",
           {in("ProviderName", ProviderName),
            in("Row", Row),
            in("RequestType", RequestType),
            inOut("OwnerData", OwnerData)},
           result(value));
    return value;
}

// No result is bound here; outputs come back through Params and OwnerData alone.
void DataProviderClient::AS_Execute(const std::string &ProviderName,
                                    const std::string &CommandText,
                                    AnyValue &Params,
                                    AnyValue &OwnerData)
{
    invoke("AS_Execute",
           {in("ProviderName", ProviderName),
            in("CommandText", CommandText),
            inOut("Params", Params),
            inOut("OwnerData", OwnerData)});
}

} // namespace erp::soap
