#pragma once

#include "core/Error.h"

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace erp::http {

using Headers = std::vector<std::pair<std::string, std::string>>;

/// User and password sent as HTTP Basic authentication.
struct BasicCredentials
{
    std::string user;
    std::string password;
};

/// The largest REST reply read by default.
inline constexpr std::size_t kDefaultMaxResponseBytes = 16 * 1024 * 1024;

/// One HTTP request. Only http and https URLs are accepted (an address without a scheme is
/// https); TLS peer and host name are always verified against the system's CAs plus `caFile`
/// when given.
struct Request
{
    std::string method{"GET"};
    std::string url;
    Headers headers;
    std::string body;
    std::optional<BasicCredentials> basic;
    /// Sent as "Authorization: Bearer <token>" when not empty.
    std::string bearer;
    long connectTimeoutMs{30000};
    /// The longest the whole exchange may take; 0: no limit.
    long totalTimeoutMs{30000};
    /// The longest the exchange may go without a byte sent or received (a reply that keeps coming
    /// is never cut by it); 0: no limit.
    long readTimeoutMs{0};
    /// Follows redirects over http and https only. A request with a body or credentials follows
    /// them only within its origin (scheme, host and port); another origin is a TransportError.
    bool followRedirects{false};
    /// An extra PEM file of trusted CAs, added to the system's.
    std::string caFile;
    /// A longer reply is a TransportError (TooLarge), read no further.
    std::size_t maxResponseBytes{kDefaultMaxResponseBytes};
    /// Hosts to which credentials may go over plain http: test peers only. Elsewhere a request
    /// with credentials needs https.
    std::vector<std::string> plainCredentialHosts;
};

/// The status and body the server answered, whatever the status.
struct Response
{
    long status{0};
    std::string body;
    Headers headers;

    /// The first header of that name (case-insensitive), or an empty text.
    std::string header(std::string_view name) const;
};

/// The request did not get an HTTP answer. The message names the host and what failed, never a
/// credential, header value or body.
class TransportError : public Error
{
public:
    enum class Kind {
        Refused,
        TimedOut,
        Tls,
        Protocol,
        /// The reply passed the request's size limit.
        TooLarge,
        /// A request with a body or credentials was sent to another origin.
        Redirect,
        /// Credentials would have gone over plain http.
        Insecure,
        Other,
    };

    TransportError(Kind kind, const QString &message)
        : Error(message)
        , m_kind(kind)
    {}
    Kind kind() const { return m_kind; }

private:
    Kind m_kind;
};

/// Sends one request and waits for its answer. Throws TransportError when no HTTP answer came, and
/// std::invalid_argument for a URL that is not http or https or a header holding CR or LF.
Response send(const Request &request);

/// The address as an error or a log may show it: scheme, host, port and path, never the user
/// information, the query or the fragment. Safe on text that is no valid URL.
std::string addressForMessages(std::string_view url);

/// Percent-encodes every byte but the unreserved characters (letters, digits, "-._~"), so the text
/// stays one path segment or one query value.
std::string percentEncode(std::string_view text);

} // namespace erp::http
