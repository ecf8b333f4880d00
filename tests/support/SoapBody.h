#pragma once

#include <string>

namespace erp::test {

/// The content of a request's SOAP body, or the whole text when it has none.
inline std::string soapBodyOf(const std::string &request)
{
    const auto begin = request.find("<SOAP-ENV:Body>");
    const auto end = request.find("</SOAP-ENV:Body>");
    if (begin == std::string::npos || end == std::string::npos)
        return request;
    return request.substr(begin + 15, end - begin - 15);
}

} // namespace erp::test
