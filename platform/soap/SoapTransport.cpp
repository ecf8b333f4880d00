/*
 * Carries one SOAP call over HTTP: the request is built, posted and its reply either read into the
 * caller's storage or turned into an exception. The outer method runs the exchange through the
 * inner one and rebuilds what it throws with the call and endpoint in front. HTTP-layer errors are
 * translated on the way, so callers can handle them as SoapError.
 */
#include "soap/Envelope.h"
#include "soap/SoapClient.h"
#include "soap/SoapError.h"

#include "http/HttpClient.h"

#include <stdexcept>

namespace erp::soap {

namespace {

SoapTransportError::Kind kindOf(erp::http::TransportError::Kind kind)
{
    using From = erp::http::TransportError::Kind;
    using To = SoapTransportError::Kind;
    // There is no default label, so a compiler can warn when an enumerator is added; until it is
    // mapped, it falls through to Other.
    switch (kind) {
    case From::Refused:
        return To::Refused;
    case From::TimedOut:
        return To::TimedOut;
    case From::Tls:
    case From::Insecure:
        return To::Tls;
    case From::TooLarge:
        return To::TooLarge;
    case From::Redirect:
    case From::Protocol:
    case From::Other:
        break;
    }
    return To::Other;
}

} // namespace

void SoapClient::invoke(std::string_view operation, const std::vector<Arg> &args, const Arg &result)
{
    // Every failure names the call and the endpoint; none repeats a request body or a parameter.
    const std::string where = m_interfaceName + "." + std::string(operation) + " em "
                              + erp::http::addressForMessages(m_transport.url) + ": ";
    // The derived types must be caught before SoapError, or their status, path and other fields
    // would be lost in a plain SoapError. The fault is rebuilt from its texts rather than from
    // what(), because its constructor composes the message itself.
    try {
        invokeUnnamed(operation, args, result);
    } catch (const SoapFault &e) {
        throw SoapFault(e.faultCode(), e.faultString(), e.faultActor(), e.detail(), where);
    } catch (const SoapTransportError &e) {
        throw SoapTransportError(e.kind(), where + e.what(), e.httpStatus(), e.excerpt());
    } catch (const SoapMessageError &e) {
        throw SoapMessageError(e.reason(), where + e.what(), e.path(), e.text(), e.offset());
    } catch (const SoapError &e) {
        throw SoapError(where + e.what());
    }
}

void SoapClient::invokeUnnamed(std::string_view operation,
                               const std::vector<Arg> &args,
                               const Arg &result)
{
    // Built before any HTTP work, so arguments that cannot be written throw while nothing has been
    // sent.
    const SoapRequest request = buildRequest(operation, args);

    erp::http::Request http;
    http.method = "POST";
    http.url = m_transport.url;
    http.headers = {{"Content-Type", request.contentType}, {"SOAPAction", request.soapAction}};
    http.body = request.body;
    if (m_transport.basic)
        http.basic = erp::http::BasicCredentials{m_transport.basic->user,
                                                 m_transport.basic->password};
    http.connectTimeoutMs = m_transport.connectTimeoutMs;
    http.totalTimeoutMs = m_transport.totalTimeoutMs;
    // The body and the credentials go to the configured URL and are not replayed to an address the
    // peer names.
    http.followRedirects = false;
    http.caFile = m_transport.caFile;
    http.maxResponseBytes = m_transport.maxReplyBytes;
    http.plainCredentialHosts = m_transport.plainCredentialHosts;

    erp::http::Response response;
    try {
        response = erp::http::send(http);
    } catch (const erp::http::TransportError &e) {
        throw SoapTransportError(kindOf(e.kind()), e.what());
    } catch (const std::invalid_argument &e) {
        throw SoapTransportError(SoapTransportError::Kind::Other, e.what());
    }

    // Success is exactly 200; even a 202 goes this way. The SoapFault thrown for a fault is not a
    // SoapMessageError, so it passes the empty catch, which only swallows a body that does not
    // parse as an envelope and lets the HTTP status be reported instead.
    if (response.status != 200) {
        // A Fault is the peer's answer whatever the status it came with (SOAP 1.1 sends 500).
        try {
            const ParsedEnvelope parsed = parseEnvelope(response.body,
                                                        response.header("Content-Type"));
            throwIfFault(parsed.body);
        } catch (const SoapMessageError &) {
        }
        // A UTF-8 character takes at most 4 bytes, so 1024 bytes hold the 256 characters the
        // exception keeps, and a sequence split by this byte cut lies beyond them.
        constexpr std::size_t kExcerpt = 256;
        throw SoapTransportError(SoapTransportError::Kind::HttpStatus,
                                 "O serviço respondeu HTTP " + std::to_string(response.status)
                                     + " sem envelope SOAP",
                                 response.status,
                                 response.body.substr(0, kExcerpt * 4));
    }
    readResponse(operation, response.body, args, result, response.header("Content-Type"));
}

} // namespace erp::soap
