/*
 * Runs a SoapClient over real HTTP against a local server that answers badly, and checks that each
 * call ends in a typed error. A test sets the fixture's handler or picks one of its fixed routes,
 * builds settings for that address, creates a client and invokes it. It then looks at what was
 * left behind: the caller's result, the growth of the process, the error texts and, in the last
 * test, whether any request arrived. The handler is shared with the server, so it has to be set
 * before the call.
 */
#include "TestRecords.h"

#include "soap/SoapClient.h"
#include "soap/SoapError.h"
#include "support/FakeHttpServer.h"
#include "support/MemoryPeak.h"

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <thread>

namespace erp::soap::test {
namespace {

using erp::test::FakeHttpServer;
using erp::test::MemoryPeak;

constexpr std::size_t MB = 1024 * 1024;

// The prefix s is bound here, so text placed between head and tail may use s:Fault but must
// declare its other prefixes itself.
const std::string kEnvelopeHead
    = R"(<s:Envelope xmlns:s="http://schemas.xmlsoap.org/soap/envelope/"><s:Body>)";
const std::string kEnvelopeTail = "</s:Body></s:Envelope>";

/// One hostile reply: how the fake answers, and what the client must make of it.
struct Case
{
    // Shown through SCOPED_TRACE, since the rows share one loop and a failure would not otherwise
    // tell which reply caused it.
    const char *name;
    std::function<void(httplib::Response &)> answer;
    /// Checks the error; fails when it is not the one expected.
    std::function<void(const SoapError &)> expect;
    /// The most the process may grow while the call runs; 0 where the row is not about size.
    std::size_t memoryBound = 0;
    /// The reply limit the installation sets, when not the default.
    std::size_t maxReplyBytes = kDefaultMaxReplyBytes;
    /// RPC/encoded instead of document/literal.
    bool encoded = false;
};

// Builds a checker that passes when the error is an E or derives from it, then hands it to `more`
// for closer checks. An empty `more` checks the type alone.
template<class E>
std::function<void(const SoapError &)> expectError(std::function<void(const E &)> more = {})
{
    // `more` is captured by copy because the checker runs long after this function has returned. A
    // failed ASSERT leaves only this lambda, which is enough to keep the null pointer from being
    // dereferenced.
    return [more](const SoapError &e) {
        const auto *typed = dynamic_cast<const E *>(&e);
        ASSERT_NE(typed, nullptr) << "another error: " << e.what();
        if (more)
            more(*typed);
    };
}

std::function<void(const SoapError &)> transport(SoapTransportError::Kind kind)
{
    return expectError<SoapTransportError>(
        [kind](const SoapTransportError &e) { EXPECT_EQ(e.kind(), kind) << e.what(); });
}

// Expects a refusal of the reply's content at exactly this element path. The path must also appear
// in the text of the error, so that a log line alone is enough to find the element.
std::function<void(const SoapError &)> message(SoapMessageError::Reason reason,
                                               const std::string &path)
{
    return expectError<SoapMessageError>([reason, path](const SoapMessageError &e) {
        EXPECT_EQ(e.reason(), reason) << e.what();
        EXPECT_EQ(e.path(), path) << e.what();
        EXPECT_NE(std::string(e.what()).find(path), std::string::npos) << e.what();
    });
}

// Gives each test its own registries and its own server. The /soap route calls whatever `answer`
// holds at that moment, which lets one server serve a whole table of replies.
class Hostile : public ::testing::Test
{
protected:
    void SetUp() override
    {
        registerTestTypes(types);
        registerCargas(interfaces);
        // The table's encoded rows call this interface; the other rows use ICargas.
        interfaces.registerInterface("IRpc", "urn:T_KRX-IRpc", "utf-8");
        interfaces.registerDefaultSoapAction("IRpc", "urn:T_KRX-IRpc#%operationName%");
        fake.server().Post("/soap",
                           [this](const httplib::Request &, httplib::Response &r) { answer(r); });
        // 600 ms lies between the 200 ms limit of the time-out row and the 5000 ms that settings()
        // gives, so the route is slow only for a caller that shortens its limit.
        fake.server().Post("/lento", [](const httplib::Request &, httplib::Response &r) {
            std::this_thread::sleep_for(std::chrono::milliseconds(600));
            r.set_content(notaLiteral("tarde"), "text/xml");
        });
        // The page is 5013 bytes long, far more than an error's excerpt may hold, so the excerpt
        // has to be cut.
        fake.server().Post("/html", [](const httplib::Request &, httplib::Response &r) {
            r.status = 503;
            r.set_content("<html>" + std::string(5000, 'x') + "</html>", "text/html");
        });
        fake.start();
    }

    // The fake speaks plain HTTP and the settings carry credentials, so its host must be listed in
    // plainCredentialHosts; with an empty list the call is refused, as the last test shows.
    TransportSettings settings(const std::string &url) const
    {
        TransportSettings t;
        t.url = url;
        t.totalTimeoutMs = 5000;
        t.basic = Credentials{"integrador", "s3nh4-secreta"};
        t.plainCredentialHosts = {"127.0.0.1"};
        return t;
    }

    RemotableTypeRegistry types;
    InvokableRegistry interfaces;
    FakeHttpServer fake;
    std::function<void(httplib::Response &)> answer;
};

// Each row prepares a holder for both kinds of result, calls one operation and afterwards checks
// both holders, the error and, where a bound is given, the memory.
TEST_F(Hostile, RepliesOfAHostilePeerAreRefusedWithinBoundsAndLeaveTheResultAlone)
{
    // An RPC reply whose 20,000 references all point at one record of 100 kB: 0.5 MB on the
    // wire, 2 GB once every reference is copied.
    std::string references;
    for (int i = 0; i < 20000; ++i)
        references += R"(<item href="#1"/>)";
    const std::string bomba
        = R"(<s:Envelope xmlns:s="http://schemas.xmlsoap.org/soap/envelope/" )"
          R"(xmlns:xsi="http://www.w3.org/2001/XMLSchema-instance"><s:Body>)"
          R"(<r:ConsultarResponse xmlns:r="urn:T_KRX-IRpc"><return>)"
          + references + R"(</return></r:ConsultarResponse><n:NotaRpc xmlns:n="urn:T_KRX" id="1">)"
          + "<chave>" + std::string(100 * 1024, 'k') + "</chave><numero>1</numero></n:NotaRpc>"
          + kEnvelopeTail;

    std::string itens;
    const Case cases[] = {
        {"200 MB with its length declared",
         [](httplib::Response &r) {
             // The body is no XML at all, so the expected TooLarge has to come from the size and
             // not from the parser. Growth below 16 MB for a 200 MB reply rules out collecting it
             // first.
             FakeHttpServer::stream(r, "", "x", 200 * MB, "", "text/xml", true);
         },
         transport(SoapTransportError::Kind::TooLarge),
         16 * MB},
        {"150 MB text element without a declared length",
         [](httplib::Response &r) {
             // The head is a valid reply cut just before the closing tag of Nome, and the tail
             // closes what is open. The document would be well formed, which leaves its size as
             // the only ground for refusal.
             FakeHttpServer::stream(r,
                                    notaLiteral("").substr(0, notaLiteral("").find("</a:Nome>")),
                                    "x",
                                    150 * MB,
                                    "</a:Nome></BuscarNotaResult></BuscarNotaResponse>"
                                        + kEnvelopeTail,
                                    "text/xml",
                                    false);
         },
         transport(SoapTransportError::Kind::TooLarge),
         40 * MB,
         8 * MB},
        {"300,000 array items past the installation's limit",
         [](httplib::Response &r) {
             // One item takes 47 bytes, so the whole is about 14 MB against a limit of 2 MB, which
             // is reached after some 44,600 items.
             FakeHttpServer::stream(r,
                                    kEnvelopeHead
                                        + R"(<r:ConsultarResponse xmlns:r="urn:T_KRX-IRpc"><return>)",
                                    "<item><chave>c</chave><numero>1</numero></item>",
                                    300000,
                                    "</return></r:ConsultarResponse>" + kEnvelopeTail,
                                    "text/xml",
                                    false);
         },
         transport(SoapTransportError::Kind::TooLarge),
         16 * MB,
         2 * MB,
         true},
        {"20,000 references to one 100 kB record",
         [&bomba](httplib::Response &r) { r.set_content(bomba, "text/xml; charset=utf-8"); },
         message(SoapMessageError::Reason::TooLarge, "return[17]/chave"),
         64 * MB,
         kDefaultMaxReplyBytes,
         true},
        {"fault whose faultstring is 50 MB",
         [](httplib::Response &r) {
             // The status is 500, yet the row expects a SoapFault and not an HttpStatus error, so
             // the body must still be read. The repeated piece has 6 bytes, hence the division by
             // 6 to reach 50 MB.
             r.status = 500;
             FakeHttpServer::stream(r,
                                    kEnvelopeHead
                                        + "<s:Fault><faultcode>s:Server</faultcode><faultstring>",
                                    "falha ",
                                    50 * MB / 6,
                                    "</faultstring></s:Fault>" + kEnvelopeTail,
                                    "text/xml",
                                    true);
         },
         expectError<SoapFault>([](const SoapFault &f) {
             // The text is shortened and ends in a marker, so a reader of the error can tell that
             // something was cut. The message gets a slightly larger bound than the fault string.
             EXPECT_LT(std::string(f.what()).size(), 1200u);
             EXPECT_LT(f.faultString().size(), 1100u);
             EXPECT_TRUE(f.faultString().ends_with("[...cortado]"));
         }),
         200 * MB},
        {"invalid UTF-8 under a UTF-8 declaration",
         [](httplib::Response &r) {
             // In UTF-8 the byte E7 opens a three-byte sequence, and the letter o cannot continue
             // it.
             r.set_content(R"(<?xml version="1.0" encoding="UTF-8"?>)" + notaLiteral("Pre\xE7o"),
                           "text/xml");
         },
         message(SoapMessageError::Reason::BadCharacter, "BuscarNotaResult/Nome")},
        {"Latin-1 bytes under a UTF-8 Content-Type",
         [](httplib::Response &r) {
             // C7 opens a two-byte sequence, but C3 is itself a lead byte. Here the header
             // declares the charset, where the row before declared it in the document.
             r.set_content(notaLiteral("A\xC7\xC3O"), "text/xml; charset=utf-8");
         },
         message(SoapMessageError::Reason::BadCharacter, "BuscarNotaResult/Nome")},
        {"a reference to NUL inside a value",
         [](httplib::Response &r) { r.set_content(notaLiteral("01&#0;001"), "text/xml"); },
         message(SoapMessageError::Reason::BadCharacter, "BuscarNotaResult/Nome")},
        {"a reference to another control character",
         [](httplib::Response &r) { r.set_content(notaLiteral("a&#x1B;b"), "text/xml"); },
         message(SoapMessageError::Reason::BadCharacter, "BuscarNotaResult/Nome")},
        {"a raw control character",
         [](httplib::Response &r) { r.set_content(notaLiteral("a\x01z"), "text/xml"); },
         message(SoapMessageError::Reason::BadCharacter, "BuscarNotaResult/Nome")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        answer = c.answer;
        TransportSettings transport = settings(fake.baseUrl() + "/soap");
        transport.maxReplyBytes = c.maxReplyBytes;
        SoapClient client(c.encoded ? "IRpc" : "ICargas", transport, interfaces, types);
        std::unique_ptr<Observado> nota;
        // The list starts with one known record, so a reply that was read in part would show up as
        // a changed size or a changed key.
        std::vector<std::unique_ptr<NotaRpc>> notas;
        notas.push_back(std::make_unique<NotaRpc>());
        notas[0]->Fchave = "antes";
        // Measuring starts after the large reply text has been built, so that text is not counted.
        // The fake shares this process, so what it allocates while answering does count.
        const MemoryPeak peak;
        try {
            if (c.encoded)
                client.invoke("Consultar", {}, result(notas));
            else
                client.invoke("BuscarNota", {}, result(nota));
            ADD_FAILURE() << "no error";
        } catch (const SoapError &e) {
            c.expect(e);
            EXPECT_EQ(std::string(e.what()).find("s3nh4"), std::string::npos) << e.what();
        }
        if (c.memoryBound) {
            EXPECT_LT(peak.growth(), c.memoryBound) << "grew " << peak.growth() / MB << " MB";
        }
        EXPECT_EQ(nota, nullptr);
        ASSERT_EQ(notas.size(), 1u);
        EXPECT_EQ(notas[0]->Fchave, "antes");
    }
}

// Puts user and password into the URL itself and makes the call fail at different stages, from
// parsing the address to the HTTP status. Neither name nor password may appear in the message.
TEST_F(Hostile, APasswordInTheAddressReachesNoErrorOnAnyRoad)
{
    answer = [](httplib::Response &r) { r.set_content(notaLiteral("ok"), "text/xml"); };
    const std::string secret = "integrador:s3nh4-secreta@";
    const std::string closed = "127.0.0.1:" + std::to_string(FakeHttpServer::closedPort());
    const std::string host = "127.0.0.1:" + std::to_string(fake.port());
    // Port 99999999 is above 65535, so that address cannot be parsed. The https row meets a server
    // that speaks plain HTTP, so the handshake fails, and an address without a scheme must end the
    // same way.
    const struct
    {
        const char *name;
        std::string url;
        long timeoutMs;
        SoapTransportError::Kind kind;
    } cases[] = {
        {"parse", "http://" + secret + "127.0.0.1:99999999/x", 5000, SoapTransportError::Kind::Other},
        {"refused", "http://" + secret + closed + "/soap", 5000, SoapTransportError::Kind::Refused},
        {"TLS", "https://" + secret + host + "/soap", 5000, SoapTransportError::Kind::Tls},
        {"no scheme, so TLS", secret + host + "/soap", 5000, SoapTransportError::Kind::Tls},
        {"time-out", "http://" + secret + host + "/lento", 200, SoapTransportError::Kind::TimedOut},
        {"HTTP status",
         "http://" + secret + host + "/html",
         5000,
         SoapTransportError::Kind::HttpStatus},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        TransportSettings transport = settings(c.url);
        transport.totalTimeoutMs = c.timeoutMs;
        SoapClient client("ICargas", transport, interfaces, types);
        std::unique_ptr<Observado> nota;
        try {
            client.invoke("BuscarNota", {}, result(nota));
            ADD_FAILURE() << "no error";
        } catch (const SoapTransportError &e) {
            EXPECT_EQ(e.kind(), c.kind) << e.what();
            EXPECT_EQ(std::string(e.what()).find("s3nh4"), std::string::npos) << e.what();
            EXPECT_EQ(std::string(e.what()).find("integrador"), std::string::npos) << e.what();
            EXPECT_EQ(e.excerpt().find("s3nh4"), std::string::npos);
            // The excerpt is limited for each row; the 5013-byte page of the HTTP status row is
            // what puts the limit to the test.
            EXPECT_LE(e.excerpt().size(), 256u + 20u);
        }
        EXPECT_EQ(nota, nullptr);
    }
}

TEST_F(Hostile, CredentialsGoOverPlainHttpOnlyToTheHostsTheInstallationNames)
{
    answer = [](httplib::Response &r) { r.set_content(notaLiteral("ok"), "text/xml"); };
    TransportSettings transport = settings(fake.baseUrl() + "/soap");
    // With no host named, even the loopback address counts as one that must not get credentials in
    // clear text.
    transport.plainCredentialHosts.clear();
    SoapClient client("ICargas", transport, interfaces, types);
    std::unique_ptr<Observado> nota;
    try {
        client.invoke("BuscarNota", {}, result(nota));
        ADD_FAILURE() << "no error";
    } catch (const SoapTransportError &e) {
        EXPECT_EQ(e.kind(), SoapTransportError::Kind::Tls) << e.what();
        EXPECT_NE(std::string(e.what()).find("https"), std::string::npos) << e.what();
    }
    // The error alone could also be raised after sending. An empty list of received requests shows
    // that the refusal came first.
    EXPECT_TRUE(fake.received().empty());
}

} // namespace
} // namespace erp::soap::test
