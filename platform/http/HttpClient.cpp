#include "http/HttpClient.h"

#include <curl/curl.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <memory>
#include <mutex>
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

void initialiseOnce()
{
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

bool equalsIgnoringCase(std::string_view a, std::string_view b)
{
    return a.size() == b.size()
           && std::equal(a.begin(), a.end(), b.begin(), [](unsigned char x, unsigned char y) {
                  return std::tolower(x) == std::tolower(y);
              });
}

bool holdsLineBreak(std::string_view text)
{
    return text.find_first_of("\r\n") != std::string_view::npos;
}

/// Scheme and host of a URL, parsed by libcurl itself so that our view and its view agree.
struct Origin
{
    std::string scheme;
    std::string host;
};

Origin originOf(const std::string &url)
{
    std::unique_ptr<CURLU, UrlDeleter> handle(curl_url());
    if (curl_url_set(handle.get(), CURLUPART_URL, url.c_str(), 0) != CURLUE_OK)
        throw std::invalid_argument("Endereço inválido: " + url);
    Origin origin;
    char *part = nullptr;
    if (curl_url_get(handle.get(), CURLUPART_SCHEME, &part, 0) == CURLUE_OK) {
        origin.scheme = part;
        curl_free(part);
    }
    if (curl_url_get(handle.get(), CURLUPART_HOST, &part, 0) == CURLUE_OK) {
        origin.host = part;
        curl_free(part);
    }
    std::transform(origin.scheme.begin(), origin.scheme.end(), origin.scheme.begin(), ::tolower);
    std::transform(origin.host.begin(), origin.host.end(), origin.host.begin(), ::tolower);
    return origin;
}

size_t appendBody(char *data, size_t size, size_t count, void *target)
{
    static_cast<std::string *>(target)->append(data, size * count);
    return size * count;
}

/// Keeps the headers of the last response only: a redirect's headers are dropped when the next
/// status line arrives.
size_t appendHeader(char *data, size_t size, size_t count, void *target)
{
    auto *headers = static_cast<Headers *>(target);
    std::string_view line(data, size * count);
    if (line.starts_with("HTTP/")) {
        headers->clear();
        return size * count;
    }
    const auto colon = line.find(':');
    if (colon != std::string_view::npos) {
        auto value = line.substr(colon + 1);
        while (!value.empty() && (value.front() == ' ' || value.front() == '\t'))
            value.remove_prefix(1);
        while (!value.empty()
               && (value.back() == '\r' || value.back() == '\n' || value.back() == ' '))
            value.remove_suffix(1);
        headers->emplace_back(std::string(line.substr(0, colon)), std::string(value));
    }
    return size * count;
}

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
    curl_off_t recebidos = -1;
    curl_off_t enviados = -1;
    Relogio::time_point desde = Relogio::now();
    bool esgotado = false;
};

int vigiaSilencio(void *dados, curl_off_t, curl_off_t recebidos, curl_off_t, curl_off_t enviados)
{
    auto &s = *static_cast<Silencio *>(dados);
    const auto agora = Silencio::Relogio::now();
    if (recebidos != s.recebidos || enviados != s.enviados) {
        s.recebidos = recebidos;
        s.enviados = enviados;
        s.desde = agora;
        return 0;
    }
    if (std::chrono::duration_cast<std::chrono::milliseconds>(agora - s.desde).count() < s.limiteMs)
        return 0;
    s.esgotado = true;
    return 1; // aborts the transfer
}

} // namespace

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

Response send(const Request &request)
{
    initialiseOnce();
    const Origin origin = originOf(request.url);
    if (origin.scheme != "http" && origin.scheme != "https")
        throw std::invalid_argument("Somente endereços http e https são aceitos: " + request.url);
    if (holdsLineBreak(request.method) || holdsLineBreak(request.bearer))
        throw std::invalid_argument("Cabeçalho HTTP com quebra de linha recusado.");

    std::unique_ptr<CURL, CurlDeleter> curl(curl_easy_init());
    if (!curl)
        throw TransportError(TransportError::Kind::Other,
                             QStringLiteral("Falha ao iniciar o cliente HTTP."));
    CURL *h = curl.get();

    std::unique_ptr<curl_slist, SlistDeleter> headerList;
    const auto addHeader = [&headerList](const std::string &line) {
        curl_slist *grown = curl_slist_append(headerList.get(), line.c_str());
        if (!grown)
            throw std::bad_alloc();
        headerList.release();
        headerList.reset(grown);
    };
    for (const auto &[name, value] : request.headers) {
        if (holdsLineBreak(name) || holdsLineBreak(value) || name.empty()
            || name.find(':') != std::string::npos)
            throw std::invalid_argument("Cabeçalho HTTP inválido recusado: " + name);
        // An empty value needs curl's "name;" form, or the header would be dropped.
        addHeader(value.empty() ? name + ";" : name + ": " + value);
    }
    if (!request.bearer.empty())
        addHeader("Authorization: Bearer " + request.bearer);

    Response response;
    curl_easy_setopt(h, CURLOPT_URL, request.url.c_str());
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
    curl_easy_setopt(h, CURLOPT_CONNECTTIMEOUT_MS, request.connectTimeoutMs);
    curl_easy_setopt(h, CURLOPT_TIMEOUT_MS, request.totalTimeoutMs);
    Silencio silencio;
    silencio.limiteMs = request.readTimeoutMs;
    if (request.readTimeoutMs > 0) {
        curl_easy_setopt(h, CURLOPT_XFERINFOFUNCTION, vigiaSilencio);
        curl_easy_setopt(h, CURLOPT_XFERINFODATA, &silencio);
        curl_easy_setopt(h, CURLOPT_NOPROGRESS, 0L);
    }
    curl_easy_setopt(h, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(h, CURLOPT_VERBOSE, 0L);
    curl_easy_setopt(h, CURLOPT_NOPROXY, "127.0.0.1,localhost,::1");
    curl_easy_setopt(h, CURLOPT_WRITEFUNCTION, appendBody);
    curl_easy_setopt(h, CURLOPT_WRITEDATA, &response.body);
    curl_easy_setopt(h, CURLOPT_HEADERFUNCTION, appendHeader);
    curl_easy_setopt(h, CURLOPT_HEADERDATA, &response.headers);

    if (request.method == "GET") {
        curl_easy_setopt(h, CURLOPT_HTTPGET, 1L);
        if (!request.body.empty())
            curl_easy_setopt(h, CURLOPT_CUSTOMREQUEST, "GET");
    } else if (request.method == "HEAD") {
        curl_easy_setopt(h, CURLOPT_NOBODY, 1L);
    } else {
        curl_easy_setopt(h, CURLOPT_CUSTOMREQUEST, request.method.c_str());
    }
    if (!request.body.empty() || request.method == "POST" || request.method == "PUT"
        || request.method == "PATCH") {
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
    if (code == CURLE_ABORTED_BY_CALLBACK && silencio.esgotado)
        code = CURLE_OPERATION_TIMEDOUT;
    if (code != CURLE_OK) {
        // curl_easy_strerror names the failure without echoing the URL's user part or any header.
        throw TransportError(kindOf(code),
                             QStringLiteral("Falha na comunicação com %1: %2")
                                 .arg(QString::fromStdString(origin.host),
                                      QString::fromUtf8(curl_easy_strerror(code))));
    }
    curl_easy_getinfo(h, CURLINFO_RESPONSE_CODE, &response.status);
    return response;
}

} // namespace erp::http
