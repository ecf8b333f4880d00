/*
 * Runs an httplib server on a loopback port in a background thread and keeps a copy of what the
 * requests carried, for the test's own thread to read. Handlers are added through server() first;
 * start() then installs the recording, binds, launches the accept loop and waits until it runs,
 * and the destructor stops the loop and joins the thread. The list of requests is shared between
 * the serving threads and the test, so it is touched only under m_mutex. Two static helpers need
 * no instance: one finds a port without a listener, the other generates a large reply piece by
 * piece.
 */
#include "support/FakeHttpServer.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <memory>
#include <stdexcept>

namespace erp::test {

std::string FakeHttpServer::Received::header(const std::string &name) const
{
    // httplib::Headers compares names without regard to case. A missing header and one with an
    // empty value both come back as an empty string.
    const auto it = headers.find(name);
    return it == headers.end() ? std::string() : it->second;
}

FakeHttpServer::FakeHttpServer()
    : m_server(std::make_unique<httplib::Server>())
{}

FakeHttpServer::FakeHttpServer(const std::string &certFile, const std::string &keyFile)
    : m_server(std::make_unique<httplib::SSLServer>(certFile.c_str(), keyFile.c_str()))
    , m_tls(true)
{
    // The SSLServer constructor does not throw on an unusable certificate or key, it only leaves
    // the server invalid, so without this check the failure would show up later, far from its
    // cause.
    if (!m_server->is_valid())
        throw std::runtime_error("fake HTTPS server: certificate or key not usable");
}

FakeHttpServer::~FakeHttpServer()
{
    // Not joinable when start() was never called or threw before the thread was made. Otherwise
    // the thread must be joined here: destroying a joinable std::thread ends the process.
    if (m_thread.joinable()) {
        m_server->stop();
        m_thread.join();
    }
}

int FakeHttpServer::start()
{
    // Recorded before the answer is written, so a test reading received() after its call
    // returned always finds the request.
    m_server->set_post_routing_handler([this](const httplib::Request &request, httplib::Response &) {
        Received r{request.method, request.path, request.target, {}, request.headers, request.body};
        for (const auto &[key, value] : request.params)
            r.query.emplace(key, value);
        // The copy is built before the lock is taken, which is held for the push alone. httplib
        // may serve several connections at once.
        std::lock_guard lock(m_mutex);
        m_received.push_back(std::move(r));
    });
    // Binding apart from listening makes the port known, and a failed bind an exception on the
    // caller's thread, before the server thread exists.
    m_port = m_server->bind_to_any_port("127.0.0.1");
    if (m_port <= 0)
        throw std::runtime_error("fake HTTP server: no free port on 127.0.0.1");
    m_thread = std::thread([this] { m_server->listen_after_bind(); });
    // stop() only reaches a server whose accept loop runs, so a quick test must not outrun it.
    while (!m_server->is_running())
        std::this_thread::yield();
    return m_port;
}

std::string FakeHttpServer::baseUrl() const
{
    return (m_tls ? "https://127.0.0.1:" : "http://127.0.0.1:") + std::to_string(m_port);
}

std::vector<FakeHttpServer::Received> FakeHttpServer::received() const
{
    // The caller gets a copy, so it can walk the list while further requests come in.
    std::lock_guard lock(m_mutex);
    return m_received;
}

void FakeHttpServer::clearReceived()
{
    std::lock_guard lock(m_mutex);
    m_received.clear();
}

int FakeHttpServer::closedPort()
{
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // Port 0 lets the kernel pick a free port, which getsockname() then reads back. listen() is
    // never called, so connections to the port are refused for as long as nobody else takes it.
    address.sin_port = 0;
    socklen_t length = sizeof address;
    if (fd < 0 || ::bind(fd, reinterpret_cast<sockaddr *>(&address), sizeof address) != 0
        || ::getsockname(fd, reinterpret_cast<sockaddr *>(&address), &length) != 0) {
        if (fd >= 0)
            ::close(fd);
        throw std::runtime_error("no port of 127.0.0.1 could be bound");
    }
    ::close(fd);
    return ntohs(address.sin_port);
}

void FakeHttpServer::stream(httplib::Response &response,
                            std::string head,
                            std::string unit,
                            std::size_t repeats,
                            std::string tail,
                            const std::string &contentType,
                            bool declareLength)
{
    // The reply as a string that is never built whole: at() maps an offset to the head, one of the
    // repeated units or the tail.
    struct Source
    {
        std::string head, unit, tail;
        std::size_t repeats;
        std::size_t total() const { return head.size() + unit.size() * repeats + tail.size(); }
        // The bytes from `offset`, at most `max` of them.
        std::string at(std::size_t offset, std::size_t max) const
        {
            std::string out;
            const std::size_t end = std::min(total(), offset + max);
            const std::size_t body = head.size() + unit.size() * repeats;
            // Each turn copies from one piece only. With head "ab", unit "xyz" twice and tail "!",
            // offset 6 falls at (6 - 2) % 3 = 1, so "yz" is taken, then offset 8 is the tail. An
            // empty unit makes the body end with the head, so the modulo by zero is never reached.
            while (offset < end) {
                std::size_t taken = 0;
                if (offset < head.size()) {
                    taken = std::min(end, head.size()) - offset;
                    out.append(head, offset, taken);
                } else if (offset < body) {
                    const std::size_t within = (offset - head.size()) % unit.size();
                    taken = std::min(unit.size() - within, std::min(end, body) - offset);
                    out.append(unit, within, taken);
                } else {
                    taken = end - offset;
                    out.append(tail, offset - body, taken);
                }
                offset += taken;
            }
            return out;
        }
    };
    // httplib calls the provider after stream() has returned and may copy it, so the copies share
    // one Source that lives as long as the last of them.
    auto source = std::make_shared<Source>(
        Source{std::move(head), std::move(unit), std::move(tail), repeats});
    constexpr std::size_t kChunk = 64 * 1024;
    const auto send = [source](std::size_t offset, httplib::DataSink &sink) {
        const std::string bytes = source->at(offset, kChunk);
        // An empty piece means the offset has reached the end. A chunked reply has no other end
        // mark, so done() must be called here.
        if (bytes.empty()) {
            sink.done();
            return true;
        }
        return sink.write(bytes.data(), bytes.size());
    };
    if (declareLength)
        response.set_content_provider(source->total(),
                                      contentType,
                                      [send](std::size_t offset,
                                             std::size_t,
                                             httplib::DataSink &sink) {
                                          return send(offset, sink);
                                      });
    else
        response.set_chunked_content_provider(contentType, send);
}

} // namespace erp::test
