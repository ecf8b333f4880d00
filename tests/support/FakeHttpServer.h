#pragma once

#include <httplib.h>

#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace erp::test {

/// A real HTTP (or HTTPS) server on 127.0.0.1 and a free port, serving the handlers a test gives
/// it on a thread of its own, and keeping every request it received. Stops when destroyed.
class FakeHttpServer
{
public:
    /// What one request carried, as the server saw it.
    struct Received
    {
        std::string method;
        std::string path;   ///< decoded
        std::string target; ///< the request target as sent: path and query, still encoded
        std::multimap<std::string, std::string> query;
        httplib::Headers headers;
        std::string body;

        std::string header(const std::string &name) const;
    };

    /// Plain HTTP.
    FakeHttpServer();
    /// HTTPS with the PEM certificate chain and key given.
    FakeHttpServer(const std::string &certFile, const std::string &keyFile);
    ~FakeHttpServer();
    FakeHttpServer(const FakeHttpServer &) = delete;
    FakeHttpServer &operator=(const FakeHttpServer &) = delete;

    /// The server, to add handlers (Get, Post, ...) before start().
    httplib::Server &server() { return *m_server; }
    /// Binds a free port of 127.0.0.1 and serves until destroyed; returns the port.
    int start();
    int port() const { return m_port; }
    /// "http://127.0.0.1:PORT" (or https).
    std::string baseUrl() const;

    /// Every request received so far, in order.
    std::vector<Received> received() const;
    void clearReceived();

    /// A port of 127.0.0.1 that nothing listens on (bound and released at once).
    static int closedPort();

    /// Answers `head`, then `unit` `repeats` times, then `tail`, made as it is sent, so a huge
    /// reply costs the fake no memory. With `declareLength` the length goes in Content-Length,
    /// else the reply is chunked.
    static void stream(httplib::Response &response,
                       std::string head,
                       std::string unit,
                       std::size_t repeats,
                       std::string tail,
                       const std::string &contentType,
                       bool declareLength);

private:
    std::unique_ptr<httplib::Server> m_server;
    std::thread m_thread;
    int m_port = 0;
    bool m_tls = false;
    mutable std::mutex m_mutex;
    std::vector<Received> m_received;
};

} // namespace erp::test
