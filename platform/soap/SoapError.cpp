#include "soap/SoapError.h"

namespace erp::soap {

SoapError::SoapError(const std::string &message)
    : erp::Error(QString::fromStdString(message))
{}

SoapFault::SoapFault(std::string faultCode,
                     std::string faultString,
                     std::string faultActor,
                     std::string detail,
                     const std::string &context)
    : SoapError(context + (faultString.empty() ? faultCode : faultString))
    , m_faultCode(std::move(faultCode))
    , m_faultString(std::move(faultString))
    , m_faultActor(std::move(faultActor))
    , m_detail(std::move(detail))
{}

SoapTransportError::SoapTransportError(Kind kind,
                                       const std::string &message,
                                       long httpStatus,
                                       std::string excerpt)
    : SoapError(message)
    , m_kind(kind)
    , m_httpStatus(httpStatus)
    , m_excerpt(std::move(excerpt))
{}

SoapMessageError::SoapMessageError(Reason reason,
                                   const std::string &message,
                                   std::string path,
                                   std::string text,
                                   std::ptrdiff_t offset)
    : SoapError(message)
    , m_reason(reason)
    , m_path(std::move(path))
    , m_text(std::move(text))
    , m_offset(offset)
{}

} // namespace erp::soap
