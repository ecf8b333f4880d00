#pragma once

#include "soap/InvokableRegistry.h"
#include "soap/Remotable.h"
#include "soap/TypeRegistry.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace erp::soap {

/// How one parameter travels.
enum class ParamDirection : std::uint8_t { In, InOut, Out, Result };

/// One parameter of a call, or its result: a name and the caller's storage (not owned).
/// In-out and out values, and the result, are stored back into that storage.
struct Arg
{
    std::string name;
    ParamDirection direction = ParamDirection::In;
    const ValueType *type = nullptr;
    /// Not owned. Null for an input without a value, which is sent as a nil element.
    void *value = nullptr;

    bool isOutput() const { return direction != ParamDirection::In; }
};

/// An input parameter. A record may be passed as `const R *` (borrowed) or `std::unique_ptr<R>`.
template<class T>
Arg in(std::string_view name, const T &value)
{
    return Arg{std::string(name), ParamDirection::In, &valueType<T>(), const_cast<T *>(&value)};
}
/// An input parameter that may hold no value; without one it is sent as a nil element.
template<class T>
Arg in(std::string_view name, const std::optional<T> &value)
{
    if (value)
        return in(name, *value);
    return Arg{std::string(name), ParamDirection::In, &valueType<T>(), nullptr};
}
/// A parameter written in the request and read back from the response (RPC style).
template<class T>
Arg inOut(std::string_view name, T &value)
{
    return Arg{std::string(name), ParamDirection::InOut, &valueType<T>(), &value};
}
/// A parameter only read from the response (RPC style).
template<class T>
Arg out(std::string_view name, T &value)
{
    return Arg{std::string(name), ParamDirection::Out, &valueType<T>(), &value};
}
/// The operation's result.
template<class T>
Arg result(T &value)
{
    return Arg{std::string(), ParamDirection::Result, &valueType<T>(), &value};
}

/// Basic credentials for the endpoint.
struct Credentials
{
    std::string user;
    std::string password;
};

/// The largest SOAP reply read by default.
inline constexpr std::size_t kDefaultMaxReplyBytes = 64 * 1024 * 1024;

/// Where and how a client sends its messages; all from the caller.
struct TransportSettings
{
    /// http or https only; without a scheme, https.
    std::string url;
    long connectTimeoutMs = 15000;
    long totalTimeoutMs = 60000;
    std::optional<Credentials> basic;
    /// Extra CA bundle for the peer's certificate; the peer and host are always verified.
    std::string caFile;
    /// A longer reply is a SoapTransportError (TooLarge), read no further.
    std::size_t maxReplyBytes = kDefaultMaxReplyBytes;
    /// Hosts to which credentials may go over plain http: test peers only.
    std::vector<std::string> plainCredentialHosts;
};

/// A built request: what goes over HTTP.
struct SoapRequest
{
    std::string body;
    std::string soapAction; // quoted
    std::string contentType;
};

/// Calls the operations of one registered interface. Messages are SOAP 1.1 envelopes; the
/// interface's invoke options choose document/literal wrapped or RPC/encoded.
class SoapClient
{
public:
    explicit SoapClient(std::string interfaceName,
                        TransportSettings transport = {},
                        const InvokableRegistry &interfaces = InvokableRegistry::instance(),
                        const RemotableTypeRegistry &types = RemotableTypeRegistry::instance());

    const TransportSettings &transport() const { return m_transport; }
    void setTransport(TransportSettings transport) { m_transport = std::move(transport); }

    /// Sends `operation` with `args` (in declaration order) and reads the result and the in-out
    /// and out parameters back. Throws `SoapFault`, `SoapTransportError` or `SoapMessageError`;
    /// on failure no output storage is left half-filled.
    void invoke(std::string_view operation, const std::vector<Arg> &args, const Arg &result = {});
    /// `invoke` of an operation whose result is an R, handed back by value.
    template<class R>
    R call(std::string_view operation, const std::vector<Arg> &args)
    {
        R value{};
        invoke(operation, args, soap::result(value));
        return value;
    }

    /// The request `invoke` would send (no traffic).
    SoapRequest buildRequest(std::string_view operation, const std::vector<Arg> &args) const;
    /// Reads a response body as `invoke` does after the HTTP exchange. `contentType` is the
    /// reply's header: its charset decodes a body without an XML declaration.
    void readResponse(std::string_view operation,
                      std::string_view body,
                      const std::vector<Arg> &args,
                      const Arg &result,
                      std::string_view contentType = {}) const;

private:
    InterfaceInfo interfaceInfo() const;
    void invokeUnnamed(std::string_view operation, const std::vector<Arg> &args, const Arg &result);

    std::string m_interfaceName;
    TransportSettings m_transport;
    const InvokableRegistry &m_interfaces;
    const RemotableTypeRegistry &m_types;
};

} // namespace erp::soap
