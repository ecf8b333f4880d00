/*
 * Sends one HTTP request with libcurl and returns the answer or throws. send parses the address,
 * refuses bad input before any connection is made, then sets up a curl handle and runs it. During
 * the transfer libcurl calls back into appendBody, appendHeader and vigiaSilencio, which collect
 * the reply or watch the clock and can stop the exchange. Each callback works on a small struct on
 * send's stack and notes there why it stopped, because libcurl's result code alone does not tell.
 * send turns those notes, or failing them the curl code, into the kind of TransportError.
 */
#include "http/HttpClient.h"

#include <curl/curl.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <optional>
#include <stdexcept>

namespace erp::http {

namespace {

struct CurlDeleter
{
    void operator()(CURL *curl) const { curl_easy_cleanup(curl); }
};
struct SlistDeleter
{
    void operator()(curl_slist *list) const { curl_slist_free_all(list); }
};
struct UrlDeleter
{
    void operator()(CURLU *url) const { curl_url_cleanup(url); }
};

// Concurrent first calls of send wait here until one of them has run the global set-up, which
// curl_easy_init would otherwise do by itself without this guard.
void initialiseOnce()
{
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

// The sizes are compared first because std::equal takes no end for b and would read past a shorter
// one.
bool equalsIgnoringCase(std::string_view a, std::string_view b)
{
    return a.size() == b.size()
           && std::equal(a.begin(), a.end(), b.begin(), [](unsigned char x, unsigned char y) {
                  return std::tolower(x) == std::tolower(y);
              });
}

// A CR or LF inside a method or header would end its line early, and the rest would go out as
// further header lines.
bool holdsLineBreak(std::string_view text)
{
    return text.find_first_of("\r\n") != std::string_view::npos;
}

std::string lowered(std::string text)
{
    std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) {
        return char(std::tolower(c));
    });
    return text;
}

// Copies one part out of the handle and frees libcurl's own string. A part that is missing gives
// an empty text, so callers cannot tell absent from empty.
std::string partOf(CURLU *url, CURLUPart which, unsigned flags = 0)
{
    char *part = nullptr;
    if (curl_url_get(url, which, &part, flags) != CURLUE_OK)
        return {};
    std::string text(part);
    curl_free(part);
    return text;
}

/// A URL as libcurl parses it, so that our view and its view agree. An address without a scheme
/// is taken as https: credentials must not go out in clear because a scheme was left off.
struct ParsedUrl
{
    std::string url; ///< the whole address, scheme included
    std::string scheme;
    std::string host;
    std::string port;
    bool userInfo = false;

    // Plain comparison is enough because parse has lowered scheme and host and filled in the
    // default port: an https address without a port equals one that spells out 443.
    bool sameOrigin(const ParsedUrl &other) const
    {
        return scheme == other.scheme && host == other.host && port == other.port;
    }
};

// With a base, a relative text is resolved against it, as a browser does with a link; a null base
// means the text must stand alone. Returns nullopt when libcurl rejects either address.
std::optional<ParsedUrl> parse(const std::string &text, const char *base = nullptr)
{
    std::unique_ptr<CURLU, UrlDeleter> handle(curl_url());
    if (!handle)
        throw std::bad_alloc();
    if (base && curl_url_set(handle.get(), CURLUPART_URL, base, 0) != CURLUE_OK)
        return std::nullopt;
    if (curl_url_set(handle.get(), CURLUPART_URL, text.c_str(), CURLU_DEFAULT_SCHEME) != CURLUE_OK)
        return std::nullopt;
    ParsedUrl parsed;
    parsed.url = partOf(handle.get(), CURLUPART_URL);
    parsed.scheme = lowered(partOf(handle.get(), CURLUPART_SCHEME));
    parsed.host = lowered(partOf(handle.get(), CURLUPART_HOST));
    // CURLU_DEFAULT_PORT yields the scheme's port when the address names none; without it
    // sameOrigin would see a difference between an implied and a written port.
    parsed.port = partOf(handle.get(), CURLUPART_PORT, CURLU_DEFAULT_PORT);
    parsed.userInfo = !partOf(handle.get(), CURLUPART_USER).empty()
                      || !partOf(handle.get(), CURLUPART_PASSWORD).empty();
    return parsed;
}

QString hostText(const ParsedUrl &url)
{
    return QString::fromStdString(url.host);
}

// exceeded is needed because libcurl reports a short write only as a general write error, whatever
// the reason.
struct BodyTarget
{
    std::string *body;
    std::size_t limit;
    bool exceeded = false;
};

size_t appendBody(char *data, size_t size, size_t count, void *target)
{
    auto *body = static_cast<BodyTarget *>(target);
    const std::size_t bytes = size * count;
    // Compares with the room left, where min keeps the unsigned subtraction from wrapping. With a
    // limit of 10 and 8 bytes held, 2 are left: a chunk of 3 is refused whole, a chunk of 2 is
    // taken.
    if (bytes > body->limit - std::min(body->limit, body->body->size())) {
        // Returning short makes libcurl stop reading: nothing past the limit is taken.
        body->exceeded = true;
        return 0;
    }
    body->body->append(data, bytes);
    return bytes;
}

// What appendHeader needs between calls. The pointers must outlive the transfer; origin stays that
// of the first request through every redirect, while status and location belong to the response
// now being read.
struct HeaderTarget
{
    Headers *headers;
    CURL *curl;
    const ParsedUrl *origin;
    /// Redirects leave the origin only for requests that carry nothing to protect.
    bool keepOrigin;
    long status = 0;
    std::string location;
    /// Where a refused redirect pointed.
    std::optional<std::string> refusedHost;
};

/// Whether the response whose headers just ended sends the request to another origin.
bool leavesOrigin(HeaderTarget &target)
{
    // 304 answers a conditional request and is no redirect, and without a Location there is
    // nowhere to follow to.
    if (target.status < 300 || target.status > 399 || target.status == 304
        || target.location.empty())
        return false;
    // This string belongs to the curl handle and must not be freed. It is the address of the
    // current hop, so a relative Location resolves against the page that sent it.
    char *current = nullptr;
    curl_easy_getinfo(target.curl, CURLINFO_EFFECTIVE_URL, &current);
    const auto next = parse(target.location, current);
    // An address that does not parse counts as leaving the origin, so doubt ends in refusal.
    if (next && next->sameOrigin(*target.origin))
        return false;
    // The peer chose the address: an unreadable one is named only by its start.
    target.refusedHost = next ? next->host + ":" + next->port
                              : addressForMessages(target.location).substr(0, 200);
    return true;
}

/// Keeps the headers of the last response only: a redirect's headers are dropped when the next
/// status line arrives.
size_t appendHeader(char *data, size_t size, size_t count, void *context)
{
    // libcurl calls this once for each header line, status and blank lines included. Returning
    // size * count means the line was taken; any other number aborts the transfer.
    auto *target = static_cast<HeaderTarget *>(context);
    std::string_view line(data, size * count);
    if (line.starts_with("HTTP/")) {
        target->headers->clear();
        target->location.clear();
        const auto blank = line.find(' ');
        // For "HTTP/1.1 302 Found" the blank is at 8, so the three characters from 9 give 302. A
        // line without a blank gives 0, which leavesOrigin does not treat as a redirect.
        target->status = blank == std::string_view::npos
                             ? 0
                             : std::strtol(std::string(line.substr(blank + 1, 3)).c_str(),
                                           nullptr,
                                           10);
        return size * count;
    }
    if (line == "\r\n" || line == "\n") {
        // The end of one response's headers: a redirect is refused before libcurl follows it,
        // so the body never reaches the other origin.
        if (target->keepOrigin && leavesOrigin(*target))
            return 0;
        return size * count;
    }
    // A line without a colon is skipped but still reported as taken, so it does not end the
    // transfer.
    const auto colon = line.find(':');
    if (colon != std::string_view::npos) {
        auto value = line.substr(colon + 1);
        while (!value.empty() && (value.front() == ' ' || value.front() == '\t'))
            value.remove_prefix(1);
        while (!value.empty()
               && (value.back() == '\r' || value.back() == '\n' || value.back() == ' '))
            value.remove_suffix(1);
        const std::string_view name = line.substr(0, colon);
        if (equalsIgnoringCase(name, "Location"))
            target->location = std::string(value);
        // Repeated headers are all kept, in the order received.
        target->headers->emplace_back(std::string(name), std::string(value));
    }
    return size * count;
}

// Sees only the codes left once send has dealt with refused redirects, oversized replies and
// silence.
TransportError::Kind kindOf(CURLcode code)
{
    switch (code) {
    case CURLE_COULDNT_CONNECT:
    case CURLE_COULDNT_RESOLVE_HOST:
    case CURLE_COULDNT_RESOLVE_PROXY:
        return TransportError::Kind::Refused;
    case CURLE_OPERATION_TIMEDOUT:
        return TransportError::Kind::TimedOut;
    case CURLE_SSL_CONNECT_ERROR:
    case CURLE_PEER_FAILED_VERIFICATION:
    case CURLE_SSL_CERTPROBLEM:
    case CURLE_SSL_CIPHER:
    case CURLE_SSL_CACERT_BADFILE:
    case CURLE_SSL_ISSUER_ERROR:
    case CURLE_USE_SSL_FAILED:
        return TransportError::Kind::Tls;
    // A redirect to a scheme outside http and https ends up here, as does a chain longer than
    // CURLOPT_MAXREDIRS allows.
    case CURLE_UNSUPPORTED_PROTOCOL:
    case CURLE_TOO_MANY_REDIRECTS:
    case CURLE_WEIRD_SERVER_REPLY:
    case CURLE_GOT_NOTHING:
    case CURLE_RECV_ERROR:
    case CURLE_SEND_ERROR:
    case CURLE_PARTIAL_FILE:
    case CURLE_HTTP2:
        return TransportError::Kind::Protocol;
    default:
        return TransportError::Kind::Other;
    }
}

/// Watches an exchange for silence: any byte sent or received starts the wait again.
struct Silencio
{
    using Relogio = std::chrono::steady_clock;
    long limiteMs = 0;
    // -1 matches no real byte count, so the first callback registers a change and restarts the
    // clock.
    curl_off_t recebidos = -1;
    curl_off_t enviados = -1;
    Relogio::time_point desde = Relogio::now();
    bool esgotado = false;
};

// Progress callback of libcurl. The two unnamed parameters are the expected totals, which say
// nothing about activity. libcurl may call it only about once a second while nothing moves, so the
// limit can be overrun by about that much.
int vigiaSilencio(void *dados, curl_off_t, curl_off_t recebidos, curl_off_t, curl_off_t enviados)
{
    auto &s = *static_cast<Silencio *>(dados);
    const auto agora = Silencio::Relogio::now();
    // Tests for any difference, not just growth, so counters that start over also count as
    // activity.
    if (recebidos != s.recebidos || enviados != s.enviados) {
        s.recebidos = recebidos;
        s.enviados = enviados;
        s.desde = agora;
        return 0;
    }
    if (std::chrono::duration_cast<std::chrono::milliseconds>(agora - s.desde).count() < s.limiteMs)
        return 0;
    // Set before aborting so that send can report a time-out instead of an abort by callback.
    s.esgotado = true;
    return 1; // aborts the transfer
}

} // namespace

// An absent header and one with an empty value both give an empty text; search headers directly
// where the difference matters.
std::string Response::header(std::string_view name) const
{
    for (const auto &[key, value] : headers)
        if (equalsIgnoringCase(key, name))
            return value;
    return {};
}

std::string percentEncode(std::string_view text)
{
    static const char digits[] = "0123456789ABCDEF";
    std::string encoded;
    encoded.reserve(text.size() * 3);
    // The bytes must be unsigned: a negative char would make c >> 4 an index outside digits. A
    // space, 0x20, becomes "%20", and "é" in UTF-8 becomes "%C3%A9".
    for (const unsigned char c : text) {
        if (std::isalnum(c) || c == '-' || c == '.' || c == '_' || c == '~') {
            encoded += static_cast<char>(c);
        } else {
            encoded += '%';
            encoded += digits[c >> 4];
            encoded += digits[c & 0x0F];
        }
    }
    return encoded;
}

std::string addressForMessages(std::string_view url)
{
    // Without "://" the whole text is treated as authority and path, and no scheme is put back.
    const auto scheme = url.find("://");
    const std::size_t authority = scheme == std::string_view::npos ? 0 : scheme + 3;
    std::string_view rest = url.substr(authority);
    // The last "@" anywhere ends any user information, even in text no parser accepts; cutting
    // a path that holds one costs only some of the address.
    const auto at = rest.rfind('@');
    if (at != std::string_view::npos)
        rest = rest.substr(at + 1);
    // Cut only after the user information is gone. For "u:p#q@h/x" the result is "h/x"; cutting at
    // "#" first would leave "u:p" in the message.
    rest = rest.substr(0, rest.find_first_of("?#"));
    return std::string(url.substr(0, authority)) + std::string(rest);
}

// The address, scheme, method, bearer and plain-http checks come before the curl handle exists,
// and each header is checked as it is added, so a refused request has sent nothing.
Response send(const Request &request)
{
    initialiseOnce();
    const auto parsed = parse(request.url);
    if (!parsed)
        throw std::invalid_argument("Endereço inválido: " + addressForMessages(request.url));
    const ParsedUrl &origin = *parsed;
    if (origin.scheme != "http" && origin.scheme != "https")
        throw std::invalid_argument("Somente endereços http e https são aceitos: "
                                    + addressForMessages(request.url));
    // These go into the request as they stand. The Basic user and password need no such check
    // because libcurl encodes them in base64.
    if (holdsLineBreak(request.method) || holdsLineBreak(request.bearer))
        throw std::invalid_argument("Cabeçalho HTTP com quebra de linha recusado.");
    // Also decides below whether redirects must stay within the origin.
    const bool credentials = request.basic || !request.bearer.empty() || origin.userInfo;
    // Host names in plainCredentialHosts are lowered here because origin.host already is; ports
    // play no part in the match.
    if (credentials && origin.scheme == "http"
        && std::none_of(request.plainCredentialHosts.begin(),
                        request.plainCredentialHosts.end(),
                        [&origin](const std::string &host) { return lowered(host) == origin.host; }))
        throw TransportError(TransportError::Kind::Insecure,
                             QStringLiteral("Credenciais recusadas para %1: só são enviadas por "
                                            "https.")
                                 .arg(hostText(origin)));

    std::unique_ptr<CURL, CurlDeleter> curl(curl_easy_init());
    if (!curl)
        throw TransportError(TransportError::Kind::Other,
                             QStringLiteral("Falha ao iniciar o cliente HTTP."));
    CURL *h = curl.get();

    std::unique_ptr<curl_slist, SlistDeleter> headerList;
    const auto addHeader = [&headerList](const std::string &line) {
        // On failure the old list is untouched and headerList still frees it. On success
        // curl_slist_append returns the head, usually the same pointer, so it is released first:
        // reset alone would free the list just extended.
        curl_slist *grown = curl_slist_append(headerList.get(), line.c_str());
        if (!grown)
            throw std::bad_alloc();
        headerList.release();
        headerList.reset(grown);
    };
    for (const auto &[name, value] : request.headers) {
        // A colon in the name would move the point where name and value are split.
        if (holdsLineBreak(name) || holdsLineBreak(value) || name.empty()
            || name.find(':') != std::string::npos)
            throw std::invalid_argument("Cabeçalho HTTP inválido recusado: " + name);
        // An empty value needs curl's "name;" form, or the header would be dropped.
        addHeader(value.empty() ? name + ";" : name + ": " + value);
    }
    if (!request.bearer.empty())
        addHeader("Authorization: Bearer " + request.bearer);

    Response response;
    // body and headers point at response and at each other's neighbours on this stack, so they
    // must stay in place until curl_easy_perform returns.
    BodyTarget body{&response.body, request.maxResponseBytes, false};
    // keepOrigin is off when redirects are not followed, since a 3xx is then simply the answer to
    // return.
    HeaderTarget headers{&response.headers,
                         h,
                         &origin,
                         request.followRedirects && (credentials || !request.body.empty()),
                         0,
                         {},
                         std::nullopt};
    // Uses the address rebuilt by parse, with its scheme filled in, so what is requested is what
    // was checked above.
    curl_easy_setopt(h, CURLOPT_URL, origin.url.c_str());
    curl_easy_setopt(h, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(h, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(h, CURLOPT_FOLLOWLOCATION, request.followRedirects ? 1L : 0L);
    curl_easy_setopt(h, CURLOPT_MAXREDIRS, 10L);
    // Credentials stay with the host they were meant for; libcurl drops them on a host change
    // unless told otherwise, and we never tell it otherwise.
    curl_easy_setopt(h, CURLOPT_UNRESTRICTED_AUTH, 0L);
    curl_easy_setopt(h, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(h, CURLOPT_SSL_VERIFYHOST, 2L);
    if (!request.caFile.empty()) {
        // Added to the system's store rather than replacing it: OpenSSL looks in the file and
        // in the system's hashed CA folder alike.
        curl_easy_setopt(h, CURLOPT_CAINFO, request.caFile.c_str());
        curl_easy_setopt(h, CURLOPT_CAPATH, "/etc/ssl/certs");
    }
    // A zero here does not mean unlimited: libcurl then applies its own default of 300 seconds.
    // For the total time-out below zero does mean no limit.
    curl_easy_setopt(h, CURLOPT_CONNECTTIMEOUT_MS, request.connectTimeoutMs);
    curl_easy_setopt(h, CURLOPT_TIMEOUT_MS, request.totalTimeoutMs);
    Silencio silencio;
    silencio.limiteMs = request.readTimeoutMs;
    if (request.readTimeoutMs > 0) {
        curl_easy_setopt(h, CURLOPT_XFERINFOFUNCTION, vigiaSilencio);
        curl_easy_setopt(h, CURLOPT_XFERINFODATA, &silencio);
        // libcurl does not call the progress callback while NOPROGRESS keeps its default of 1.
        curl_easy_setopt(h, CURLOPT_NOPROGRESS, 0L);
    }
    // Keeps libcurl from using signals for time-outs, which would affect the whole process when
    // several threads send.
    curl_easy_setopt(h, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(h, CURLOPT_VERBOSE, 0L);
    // A proxy set in the environment is bypassed for the local machine.
    curl_easy_setopt(h, CURLOPT_NOPROXY, "127.0.0.1,localhost,::1");
    // A declared length past the limit is refused before the body comes; the write callback
    // holds the limit for a body of no declared length.
    curl_easy_setopt(h,
                     CURLOPT_MAXFILESIZE_LARGE,
                     static_cast<curl_off_t>(
                         std::min<std::size_t>(request.maxResponseBytes, INT64_MAX)));
    // With maxResponseBytes at 0 the option above sets no limit in libcurl, but appendBody still
    // refuses the first byte.
    curl_easy_setopt(h, CURLOPT_WRITEFUNCTION, appendBody);
    curl_easy_setopt(h, CURLOPT_WRITEDATA, &body);
    curl_easy_setopt(h, CURLOPT_HEADERFUNCTION, appendHeader);
    curl_easy_setopt(h, CURLOPT_HEADERDATA, &headers);

    // CURLOPT_POSTFIELDS below switches the handle to POST, so a GET with a body names its verb
    // through CURLOPT_CUSTOMREQUEST to keep it.
    if (request.method == "GET") {
        curl_easy_setopt(h, CURLOPT_HTTPGET, 1L);
        if (!request.body.empty())
            curl_easy_setopt(h, CURLOPT_CUSTOMREQUEST, "GET");
    } else if (request.method == "HEAD") {
        curl_easy_setopt(h, CURLOPT_NOBODY, 1L);
    } else {
        curl_easy_setopt(h, CURLOPT_CUSTOMREQUEST, request.method.c_str());
    }
    // POST, PUT and PATCH take this path even with an empty body, so that a length of 0 is
    // declared.
    if (!request.body.empty() || request.method == "POST" || request.method == "PUT"
        || request.method == "PATCH") {
        // libcurl keeps the pointer and does not copy the body; request outlives the transfer
        // because send blocks. The explicit size lets the body hold zero bytes.
        curl_easy_setopt(h, CURLOPT_POSTFIELDS, request.body.data());
        curl_easy_setopt(h,
                         CURLOPT_POSTFIELDSIZE_LARGE,
                         static_cast<curl_off_t>(request.body.size()));
    }
    if (request.basic) {
        curl_easy_setopt(h, CURLOPT_HTTPAUTH, CURLAUTH_BASIC);
        curl_easy_setopt(h, CURLOPT_USERNAME, request.basic->user.c_str());
        curl_easy_setopt(h, CURLOPT_PASSWORD, request.basic->password.c_str());
    }
    if (headerList)
        curl_easy_setopt(h, CURLOPT_HTTPHEADER, headerList.get());

    CURLcode code = curl_easy_perform(h);
    // The flag is checked as well, so that only an abort caused by silence becomes a time-out.
    if (code == CURLE_ABORTED_BY_CALLBACK && silencio.esgotado)
        code = CURLE_OPERATION_TIMEDOUT;
    // Must come before the test of code: appendHeader's refusal also makes the transfer fail, and
    // would be reported as a general error.
    if (headers.refusedHost) {
        response.body.clear();
        throw TransportError(TransportError::Kind::Redirect,
                             QStringLiteral("Redirecionamento de %1 para %2 recusado: a "
                                            "requisição não sai do endereço de origem.")
                                 .arg(hostText(origin),
                                      QString::fromStdString(*headers.refusedHost)));
    }
    // The limit shows in two ways: FILESIZE_EXCEEDED for a length declared too large, exceeded for
    // a body that grew past it.
    if (body.exceeded || code == CURLE_FILESIZE_EXCEEDED) {
        response.body.clear();
        response.body.shrink_to_fit();
        throw TransportError(TransportError::Kind::TooLarge,
                             QStringLiteral("A resposta de %1 passa do limite de %2 bytes.")
                                 .arg(hostText(origin))
                                 .arg(qulonglong(request.maxResponseBytes)));
    }
    if (code != CURLE_OK) {
        // curl_easy_strerror names the failure without echoing the URL's user part or any header.
        throw TransportError(kindOf(code),
                             QStringLiteral("Falha na comunicação com %1: %2")
                                 .arg(hostText(origin),
                                      QString::fromUtf8(curl_easy_strerror(code))));
    }
    // A 404 or 500 also arrives here, since libcurl is not told to fail on HTTP errors; callers
    // must look at status.
    curl_easy_getinfo(h, CURLINFO_RESPONSE_CODE, &response.status);
    return response;
}

} // namespace erp::http
