#pragma once

#include "core/Error.h"

#include <cstddef>
#include <string>

namespace erp::soap {

/// Any failure of a SOAP call.
class SoapError : public erp::Error
{
public:
    explicit SoapError(const std::string &message);
};

/// The peer answered with a SOAP Fault, whatever the HTTP status. Its texts are kept cut to 1,000
/// characters, marked as cut: a peer decides their length.
class SoapFault : public SoapError
{
public:
    /// `context` (the call, where known) comes before the fault string in the message.
    SoapFault(std::string faultCode,
              std::string faultString,
              std::string faultActor,
              std::string detail,
              const std::string &context = {});

    const std::string &faultCode() const { return m_faultCode; }
    const std::string &faultString() const { return m_faultString; }
    const std::string &faultActor() const { return m_faultActor; }
    /// The detail element's content as XML text, empty when there was none.
    const std::string &detail() const { return m_detail; }

private:
    std::string m_faultCode;
    std::string m_faultString;
    std::string m_faultActor;
    std::string m_detail;
};

/// The message did not get through: no answer, or an answer that is no SOAP envelope.
/// Never carries credentials.
class SoapTransportError : public SoapError
{
public:
    enum class Kind {
        Refused,
        TimedOut,
        Tls,
        /// An HTTP status other than 200 without a SOAP envelope.
        HttpStatus,
        /// The reply passed the transport's size limit.
        TooLarge,
        Other,
    };

    SoapTransportError(Kind kind,
                       const std::string &message,
                       long httpStatus = 0,
                       std::string excerpt = {});

    Kind kind() const { return m_kind; }
    long httpStatus() const { return m_httpStatus; }
    /// The start of the body the peer sent with a failing status, cut and marked.
    const std::string &excerpt() const { return m_excerpt; }

private:
    Kind m_kind;
    long m_httpStatus;
    std::string m_excerpt;
};

/// A message that cannot be written or read. Nothing is sent, and a partly read result is freed.
class SoapMessageError : public SoapError
{
public:
    enum class Reason {
        Malformed,      ///< not well-formed XML (offset set)
        Doctype,        ///< a DOCTYPE, which SOAP forbids
        NoEnvelope,     ///< no SOAP 1.1 envelope and body
        NoResult,       ///< no response wrapper or no result element
        MissingElement, ///< a non-optional element is absent
        BadValue,       ///< text that is not a value of the element's type
        UnknownLiteral, ///< text that is no literal of the enumeration
        TooDeep,        ///< records nested beyond the limit
        NotRegistered,  ///< "Remotable Type %s not registered"
        BadCharacter,   ///< text that XML 1.0 cannot carry, or not valid in its encoding
        TooLarge,       ///< references would make the reply grow past its bound
    };

    SoapMessageError(Reason reason,
                     const std::string &message,
                     std::string path = {},
                     std::string text = {},
                     std::ptrdiff_t offset = -1);

    Reason reason() const { return m_reason; }
    /// The element path, "/"-separated from the result or parameter, where known.
    const std::string &path() const { return m_path; }
    /// The offending text, where there is one.
    const std::string &text() const { return m_text; }
    /// Byte offset in the message of malformed XML, else -1.
    std::ptrdiff_t offset() const { return m_offset; }

private:
    Reason m_reason;
    std::string m_path;
    std::string m_text;
    std::ptrdiff_t m_offset;
};

} // namespace erp::soap
