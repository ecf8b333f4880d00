/*
 * Sends real requests through erp::http::send to a small loopback server and checks both ends:
 * what the caller gets back and what the server recorded as received. The fixture registers its
 * routes and starts the server before each test; some tests add routes to the running server or
 * start a second one to act as another origin. An HTTP error status counts as an answer, transport
 * trouble, a refused redirect or an oversized reply surfaces as a TransportError with a kind, and
 * malformed input as std::invalid_argument. Error texts are searched as well, since they must name
 * the peer without repeating a credential.
 */
#include "http/HttpClient.h"
#include "support/FakeHttpServer.h"
#include "support/MemoryPeak.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

using erp::http::Request;
using erp::http::TransportError;
using erp::test::FakeHttpServer;

namespace {

// GoogleTest builds a new fixture object for each test, so the list of received requests starts
// empty and can be checked by count or position.
class HttpClientTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The reply repeats the request body behind a prefix, so the answer alone proves that the
        // body arrived. The status is 201 rather than 200 to show that it is passed on and not
        // assumed.
        m_fake.server().Post("/echo",
                             [](const httplib::Request &request, httplib::Response &response) {
                                 response.status = 201;
                                 response.set_header("X-Reply", "sim");
                                 response.set_content("recebido: " + request.body,
                                                      "application/json");
                             });
        m_fake.server().Get("/recusa", [](const httplib::Request &, httplib::Response &response) {
            response.status = 422;
            response.set_content(R"({"erro":"campo"})", "application/json");
        });
        // The 1500 ms wait is tied to the tests that use this route: it must stay well above their
        // 200 ms time-out and above the 1400 ms bound on the elapsed time.
        m_fake.server().Get("/lento", [](const httplib::Request &, httplib::Response &response) {
            std::this_thread::sleep_for(std::chrono::milliseconds(1500));
            response.set_content("tarde", "text/plain");
        });
        // The address is asked for when a request comes in, by which time the server is running.
        // The redirect is absolute but stays within the origin, and set_redirect without a status
        // answers 302.
        m_fake.server().Get("/mesmo", [this](const httplib::Request &, httplib::Response &response) {
            response.set_redirect(m_fake.baseUrl() + "/destino");
        });
        m_fake.server().Get("/destino", [](const httplib::Request &, httplib::Response &response) {
            response.set_content("chegou", "text/plain");
        });
        // A redirect out of HTTP altogether, used to check that following redirects does not
        // extend to other schemes.
        m_fake.server().Get("/ftp", [](const httplib::Request &, httplib::Response &response) {
            response.set_redirect("ftp://127.0.0.1/arquivo");
        });
        m_fake.start();
    }

    std::string url(const std::string &path) const { return m_fake.baseUrl() + path; }

    FakeHttpServer m_fake;
};

TEST_F(HttpClientTest, SendsMethodBodyHeadersAndBasicAndReadsTheAnswer)
{
    Request request;
    request.method = "POST";
    request.url = url("/echo");
    request.body = R"({"a":1})";
    request.headers = {{"Content-Type", "application/json"}};
    request.basic = erp::http::BasicCredentials{"loja", "s3nh@"};
    // The server speaks plain HTTP, so its host is listed here as one that may receive credentials
    // without TLS.
    request.plainCredentialHosts = {"127.0.0.1"};

    const auto response = erp::http::send(request);

    EXPECT_EQ(response.status, 201);
    EXPECT_EQ(response.body, R"(recebido: {"a":1})");
    // The server set "X-Reply"; asking in lower case checks that header names are matched without
    // regard to case.
    EXPECT_EQ(response.header("x-reply"), "sim");
    const auto seen = m_fake.received();
    // Stops the test here if the count is wrong, because the lines below index seen[0].
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].method, "POST");
    EXPECT_EQ(seen[0].path, "/echo");
    EXPECT_EQ(seen[0].body, R"({"a":1})");
    EXPECT_EQ(seen[0].header("Content-Type"), "application/json");
    // Basic credentials travel as the Base64 of user, colon and password. Here that is ten bytes,
    // three groups of three and one left over, hence the two "=" at the end.
    EXPECT_EQ(seen[0].header("Authorization"), "Basic bG9qYTpzM25oQA==");
}

TEST_F(HttpClientTest, BearerTokenAndAnErrorStatusComeBackAsAnswers)
{
    Request request;
    // The method is left at its default. The route is registered for GET alone, so the 422 also
    // shows that the default is GET.
    request.url = url("/recusa");
    request.bearer = "abc.def";
    request.plainCredentialHosts = {"127.0.0.1"};

    const auto response = erp::http::send(request);

    EXPECT_EQ(response.status, 422);
    EXPECT_EQ(response.body, R"({"erro":"campo"})");
    EXPECT_EQ(m_fake.received().at(0).header("Authorization"), "Bearer abc.def");
}

// Each case must fail with its own kind, within the time bound, and with a message that names the
// host but neither the password nor the token.
TEST_F(HttpClientTest, TransportFailuresAreTypedAndCarryNoCredential)
{
    struct Case
    {
        const char *name;
        std::string url;
        long totalTimeoutMs;
        TransportError::Kind kind;
    };
    // The closed port gets a generous 5000 ms so that the refusal itself is what ends the call.
    // The slow route gets 200 ms against a handler that needs 1500 ms, so only the time-out can
    // end it.
    const Case cases[] = {
        {"closed port",
         "http://127.0.0.1:" + std::to_string(FakeHttpServer::closedPort()) + "/x",
         5000,
         TransportError::Kind::Refused},
        {"slower than the time-out", url("/lento"), 200, TransportError::Kind::TimedOut},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        Request request;
        request.url = c.url;
        request.totalTimeoutMs = c.totalTimeoutMs;
        // Both kinds of credential are set at once, so one failing send checks the message for
        // both.
        request.basic = erp::http::BasicCredentials{"usuario", "segredo-123"};
        request.bearer = "token-456";
        request.plainCredentialHosts = {"127.0.0.1"};
        const auto started = std::chrono::steady_clock::now();
        try {
            erp::http::send(request);
            // Without this line a send that returned normally would skip the checks in the handler
            // and let the case pass.
            ADD_FAILURE() << "no error";
        } catch (const TransportError &error) {
            EXPECT_EQ(error.kind(), c.kind);
            const std::string text = error.what();
            EXPECT_EQ(text.find("segredo-123"), std::string::npos);
            EXPECT_EQ(text.find("token-456"), std::string::npos);
            EXPECT_NE(text.find("127.0.0.1"), std::string::npos) << text;
        }
        // The bound lies under the slow handler's 1500 ms, so a client that waited for the reply
        // and only then reported a time-out would fail here.
        EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::milliseconds(1400));
    }
}

TEST_F(HttpClientTest, RedirectsAreFollowedOnlyWhenAskedAndOnlyOverHttp)
{
    Request request;
    request.url = url("/mesmo");
    // By default a redirect is handed back as the answer, with its own status, and the target is
    // not requested.
    EXPECT_EQ(erp::http::send(request).status, 302);

    // The same request is sent again with only this flag changed, so the different outcome can
    // come from nothing else.
    request.followRedirects = true;
    const auto followed = erp::http::send(request);
    EXPECT_EQ(followed.status, 200);
    EXPECT_EQ(followed.body, "chegou");

    request.url = url("/ftp");
    EXPECT_THROW(erp::http::send(request), TransportError);
}

// Another host is another origin even on the same port: 127.0.0.1 and localhost are two.
TEST_F(HttpClientTest, CredentialsNeverFollowARedirectToAnotherHost)
{
    FakeHttpServer other;
    other.server().Get("/outro", [](const httplib::Request &, httplib::Response &response) {
        response.set_content("outro", "text/plain");
    });
    other.start();
    struct Case
    {
        const char *name;
        std::string path, target;
    };
    // The first target changes host name and port, the second the host name alone. The second
    // would land back on m_fake, where the second server could not see it, which is why the end of
    // the test also looks for "/destino" among m_fake's requests.
    const Case cases[] = {
        {"another port",
         "/fora/porta",
         "http://localhost:" + std::to_string(other.port()) + "/outro"},
        {"the same port",
         "/fora/nome",
         "http://localhost:" + std::to_string(m_fake.port()) + "/destino"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // The route is added per case while the server runs. The handler keeps its own copy of the
        // target, as it is called later from the server's side.
        m_fake.server().Get(c.path,
                            [target = c.target](const httplib::Request &, httplib::Response &r) {
                                r.set_redirect(target);
                            });
        Request request;
        request.url = url(c.path);
        request.followRedirects = true;
        request.basic = erp::http::BasicCredentials{"usuario", "segredo"};
        request.bearer = "token";
        // Both names are allowed to receive plain credentials, so the refusal must come from the
        // change of origin and not from this list.
        request.plainCredentialHosts = {"127.0.0.1", "localhost"};
        try {
            erp::http::send(request);
            ADD_FAILURE() << "no error";
        } catch (const TransportError &error) {
            EXPECT_EQ(error.kind(), TransportError::Kind::Redirect);
            const std::string text = error.what();
            // The message has to name both ends of the redirect, where it came from and where it
            // pointed.
            EXPECT_NE(text.find("127.0.0.1"), std::string::npos) << text;
            EXPECT_NE(text.find("localhost"), std::string::npos) << text;
            EXPECT_EQ(text.find("segredo"), std::string::npos) << text;
        }
    }
    EXPECT_TRUE(other.received().empty());
    for (const auto &r : m_fake.received())
        EXPECT_NE(r.path, "/destino");
}

// Checks that a POST is not repeated to another origin under any of the five redirect statuses,
// and that a 200 MB reply is cut off without being held in memory. A last request shows that a
// redirect inside the origin still works.
TEST_F(HttpClientTest, HostilePeersAreRefusedWithinBounds)
{
    constexpr std::size_t MB = 1024 * 1024;
    FakeHttpServer other;
    other.server().Post("/outro", [](const httplib::Request &, httplib::Response &response) {
        response.set_content("outro", "text/plain");
    });
    other.start();
    const std::string elsewhere = "http://127.0.0.1:" + std::to_string(other.port()) + "/outro";
    // Clients commonly turn a POST into a GET on some of these statuses, while 307 and 308 keep
    // method and body. All five are covered because the refusal must not depend on that
    // difference.
    for (const int status : {301, 302, 303, 307, 308}) {
        m_fake.server().Post("/fora" + std::to_string(status),
                             [elsewhere, status](const httplib::Request &, httplib::Response &r) {
                                 r.set_redirect(elsewhere, status);
                             });
    }
    // A relative target, which stays in the same origin. 307 obliges the client to repeat the POST
    // with its body.
    m_fake.server().Post("/dentro", [](const httplib::Request &, httplib::Response &r) {
        r.set_redirect("/echo", 307);
    });
    m_fake.server().Get("/grande", [](const httplib::Request &, httplib::Response &r) {
        FakeHttpServer::stream(r, "", "x", 200 * MB, "", "application/json", true);
    });
    m_fake.server().Get("/grande-sem-tamanho", [](const httplib::Request &, httplib::Response &r) {
        FakeHttpServer::stream(r, "", "x", 200 * MB, "", "application/json", false);
    });

    struct Case
    {
        std::string name;
        std::string method;
        std::string path;
        TransportError::Kind kind;
        // Upper limit for the growth in memory during the send; zero means that the case does not
        // check it.
        std::size_t memoryBound;
    };
    std::vector<Case> cases;
    for (const int status : {301, 302, 303, 307, 308})
        cases.push_back({"POST redirected with " + std::to_string(status) + " to another port",
                         "POST",
                         "/fora" + std::to_string(status),
                         TransportError::Kind::Redirect,
                         0});
    // A declared length can be judged from the headers, before the body is read, so this case is
    // held to 8 MB. Without one the excess shows only while reading, so the next case is allowed
    // 48 MB, still far below the 200 MB on offer.
    cases.push_back({"200 MB with its length declared",
                     "GET",
                     "/grande",
                     TransportError::Kind::TooLarge,
                     8 * MB});
    cases.push_back({"200 MB without a declared length",
                     "GET",
                     "/grande-sem-tamanho",
                     TransportError::Kind::TooLarge,
                     48 * MB});
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        Request request;
        request.method = c.method;
        request.url = url(c.path);
        request.body = c.method == "POST" ? R"({"pedido":7})" : "";
        request.followRedirects = true;
        request.bearer = "token-456";
        request.plainCredentialHosts = {"127.0.0.1"};
        // Created just before the send and read after it, so that the growth checked below belongs
        // to this request.
        const erp::test::MemoryPeak peak;
        try {
            erp::http::send(request);
            ADD_FAILURE() << "no error";
        } catch (const TransportError &error) {
            EXPECT_EQ(error.kind(), c.kind) << error.what();
            const std::string text = error.what();
            EXPECT_EQ(text.find("token-456"), std::string::npos) << text;
            EXPECT_NE(text.find("127.0.0.1"), std::string::npos) << text;
            if (c.kind == TransportError::Kind::Redirect) {
                // Both servers share the same host, so only the port in the message tells the
                // refused target from the origin.
                EXPECT_NE(text.find(std::to_string(other.port())), std::string::npos) << text;
            }
        }
        if (c.memoryBound) {
            EXPECT_LT(peak.growth(), c.memoryBound) << peak.growth() / MB << " MB";
        }
    }
    // The order never reached the other origin.
    EXPECT_TRUE(other.received().empty());

    // Within the origin the body follows.
    Request request;
    request.method = "POST";
    request.url = url("/dentro");
    request.body = R"({"pedido":7})";
    request.followRedirects = true;
    const auto response = erp::http::send(request);
    // "/echo" is registered for POST alone and repeats the body, so this status and the text below
    // prove that method and body both survived the redirect.
    EXPECT_EQ(response.status, 201);
    EXPECT_EQ(response.body, R"(recebido: {"pedido":7})");
}

// The limit is the largest reply read: a reply of exactly that many bytes comes whole, one byte
// more is refused, whether the peer declares the length or not (the body crosses several reads).
TEST_F(HttpClientTest, AReplyOfExactlyTheLimitIsReadAndOneByteMoreRefused)
{
    constexpr std::size_t limite = 200 * 1000;
    // The path carries the parameters: the first group is the size, the second says whether the
    // length is declared. "/bytes/200001/nao" streams 200001 bytes with no declared length.
    m_fake.server().Get(R"(/bytes/(\d+)/(sim|nao))",
                        [](const httplib::Request &request, httplib::Response &r) {
                            FakeHttpServer::stream(r,
                                                   "",
                                                   "x",
                                                   std::stoul(request.matches[1].str()),
                                                   "",
                                                   "text/plain",
                                                   request.matches[2].str() == "sim");
                        });
    struct Case
    {
        const char *name;
        std::size_t bytes;
        bool declared;
        // Whether the send must return. Both the normal path and the handler compare it, so a case
        // fails whichever way it goes wrong.
        bool read;
    };
    const Case cases[] = {
        {"exactly the limit, length declared", limite, true, true},
        {"exactly the limit, chunked", limite, false, true},
        {"one byte more, length declared", limite + 1, true, false},
        {"one byte more, chunked", limite + 1, false, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        Request request;
        request.url = url("/bytes/" + std::to_string(c.bytes) + (c.declared ? "/sim" : "/nao"));
        request.maxResponseBytes = limite;
        try {
            const auto response = erp::http::send(request);
            EXPECT_TRUE(c.read);
            EXPECT_EQ(response.status, 200);
            EXPECT_EQ(response.body.size(), c.bytes);
        } catch (const TransportError &error) {
            EXPECT_FALSE(c.read) << error.what();
            EXPECT_EQ(error.kind(), TransportError::Kind::TooLarge) << error.what();
        }
    }
}

// A password holding "@", typed as it is or encoded, reaches no error either, not even in part.
TEST_F(HttpClientTest, APasswordInTheAddressReachesNoErrorOnAnyRoad)
{
    const std::string here = "127.0.0.1:" + std::to_string(m_fake.port());
    // Fragments rather than whole passwords: splitting an address at the first "@" would take
    // "cofre" for the end of the password and let "forte" pass as part of the host. Each piece
    // must therefore be absent by itself.
    const char *const parts[] = {"usuario", "segredo", "cofre", "forte"};
    for (const std::string password : {"segredo-789", "cofre@forte-789", "cofre%40forte-789"}) {
        SCOPED_TRACE(password);
        const std::string secret = "usuario:" + password + "@";
        struct Case
        {
            const char *name;
            std::string url;
            long totalTimeoutMs;
        };
        // Each case fails at a different stage. The first has a port above 65535 and repeats the
        // password in the query; the TLS cases meet a server that speaks plain HTTP; "localhost"
        // is missing from the allowed hosts set below; the last reaches the slow route and runs
        // out of time.
        const Case cases[] = {
            {"parse", "http://" + secret + "127.0.0.1:99999999/x?senha=segredo-789", 5000},
            {"not http", "ftp://" + secret + here + "/x", 5000},
            {"refused",
             "http://" + secret + "127.0.0.1:" + std::to_string(FakeHttpServer::closedPort()) + "/x",
             5000},
            {"TLS", "https://" + secret + here + "/recusa", 5000},
            {"no scheme, so TLS", secret + here + "/recusa", 5000},
            {"plain http to a host not allowed", "http://" + secret + "localhost:1/x", 5000},
            {"time-out", "http://" + secret + here + "/lento", 200},
        };
        for (const Case &c : cases) {
            SCOPED_TRACE(c.name);
            Request request;
            request.url = c.url;
            request.totalTimeoutMs = c.totalTimeoutMs;
            request.plainCredentialHosts = {"127.0.0.1"};
            try {
                erp::http::send(request);
                ADD_FAILURE() << "no error";
            } catch (const std::exception &error) {
                // The handler takes std::exception because rejected input and failed transport
                // throw different types, and neither text may hold a fragment.
                const std::string text = error.what();
                for (const char *part : parts)
                    EXPECT_EQ(text.find(part), std::string::npos) << text;
            }
        }
        // An HTTP error status is an answer; the address that got it carries no secret either.
        EXPECT_EQ(erp::http::addressForMessages("http://" + secret + here + "/recusa?x=segredo"),
                  "http://" + here + "/recusa");
    }
    // Nothing reached the plain peer with the password.
    for (const auto &r : m_fake.received())
        EXPECT_EQ(r.headers.count("Authorization"), 0u);
}

// These checks need no server: the input has to be rejected before anything is sent.
TEST(HttpClientInput, RefusesOtherSchemesAndLineBreaksInHeaders)
{
    Request request;
    request.url = "file:///etc/passwd";
    EXPECT_THROW(erp::http::send(request), std::invalid_argument);

    // Nothing listens on this port, so a send that got past the header check would end in a
    // TransportError. Expecting std::invalid_argument proves that the check comes before the
    // connection.
    request.url = "http://127.0.0.1:" + std::to_string(FakeHttpServer::closedPort()) + "/";
    request.headers = {{"X-Campo", "valor\r\nX-Injetado: 1"}};
    EXPECT_THROW(erp::http::send(request), std::invalid_argument);

    // The bad header is removed first, so that the next exception can only come from the line
    // break in the token.
    request.headers.clear();
    request.bearer = "abc\ndef";
    EXPECT_THROW(erp::http::send(request), std::invalid_argument);
}

TEST(HttpClientInput, PercentEncodingKeepsOnlyUnreservedCharacters)
{
    // Encoding works on UTF-8 bytes, so "ã" becomes %C3%A3, and a space becomes %20, not "+". "/"
    // and "?" are encoded too, so the function suits single components, not whole addresses. "%"
    // is encoded like the rest, so a second pass would change the text again: "100%25" would
    // become "100%2525".
    const std::pair<std::string, std::string> cases[] = {
        {"abc-XYZ_09.~", "abc-XYZ_09.~"},
        {"a/b?c=d&e", "a%2Fb%3Fc%3Dd%26e"},
        {"São Paulo", "S%C3%A3o%20Paulo"},
        {"", ""},
        {"100%", "100%25"},
    };
    for (const auto &[text, encoded] : cases)
        EXPECT_EQ(erp::http::percentEncode(text), encoded) << text;
}

} // namespace
