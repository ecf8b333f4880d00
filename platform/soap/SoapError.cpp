/*
 * Builds the SOAP exceptions, cutting peer-supplied fault texts and body excerpts with wire::clip
 * as they are stored. The message goes to the base class first, so what() and the getters are
 * fixed from construction on.
 */
#include "soap/SoapError.h"

#include "soap/WireFormat.h"

namespace erp::soap {

SoapError::SoapError(const std::string &message)
    : erp::Error(QString::fromStdString(message))
{}

// The fault code stands in for an empty fault string, so the message still says something.
// Rebuilding a fault from its own getters is harmless: clipping a clipped text cuts at the same
// character and adds the same mark.
SoapFault::SoapFault(std::string faultCode,
                     std::string faultString,
                     std::string faultActor,
                     std::string detail,
                     const std::string &context)
    : SoapError(context + wire::clip(faultString.empty() ? faultCode : faultString))
    , m_faultCode(wire::clip(faultCode))
    , m_faultString(wire::clip(faultString))
    , m_faultActor(wire::clip(faultActor))
    , m_detail(wire::clip(detail))
{}

SoapTransportError::SoapTransportError(Kind kind,
                                       const std::string &message,
                                       long httpStatus,
                                       std::string excerpt)
    : SoapError(message)
    , m_kind(kind)
    , m_httpStatus(httpStatus)
    , m_excerpt(wire::clip(excerpt, 256))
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
