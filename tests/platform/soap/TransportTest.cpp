#include "TestRecords.h"

#include "soap/SoapClient.h"
#include "soap/SoapError.h"
#include "support/FakeHttpServer.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

namespace erp::soap::test {
namespace {

using erp::test::FakeHttpServer;

constexpr const char *kFault
    = R"(<s:Envelope xmlns:s="http://schemas.xmlsoap.org/soap/envelope/"><s:Body><s:Fault>)"
      R"(<faultcode>s:Server</faultcode><faultstring>Carga inexistente</faultstring>)"
      R"(</s:Fault></s:Body></s:Envelope>)";

class Transport : public ::testing::Test
{
protected:
    void SetUp() override
    {
        registerTestTypes(types);
        registerCargas(interfaces);

        fake.server().Post("/ok", [](const httplib::Request &, httplib::Response &response) {
            response.set_content(notaLiteral("nota 7"), "text/xml; charset=utf-8");
        });
        fake.server().Post("/fault", [](const httplib::Request &, httplib::Response &response) {
            response.status = 500;
            response.set_content(kFault, "text/xml; charset=utf-8");
        });
        fake.server().Post("/fault200", [](const httplib::Request &, httplib::Response &response) {
            response.set_content(kFault, "text/xml; charset=utf-8");
        });
        fake.server().Post("/html", [](const httplib::Request &, httplib::Response &response) {
            response.status = 503;
            response.set_content("<html><body>Servi&ccedil;o indispon&iacute;vel</body></html>",
                                 "text/html");
        });
        fake.server().Post("/lento", [](const httplib::Request &, httplib::Response &response) {
            std::this_thread::sleep_for(std::chrono::milliseconds(600));
            response.set_content(kFault, "text/xml");
        });
        fake.start();
    }

    SoapClient client(const std::string &path)
    {
        TransportSettings transport;
        transport.url = fake.baseUrl() + path;
        transport.basic = Credentials{"integrador", "s3gr3do"};
        transport.plainCredentialHosts = {"127.0.0.1"};
        transport.totalTimeoutMs = 200;
        return SoapClient("ICargas", transport, interfaces, types);
    }

    RemotableTypeRegistry types;
    InvokableRegistry interfaces;
    FakeHttpServer fake;
};

TEST_F(Transport, CallSendsTheRequestAndReadsTheResult)
{
    SoapClient c = client("/ok");
    std::unique_ptr<Observado> nota;
    c.invoke("BuscarNota", {in("numero", std::int32_t(7))}, result(nota));
    ASSERT_TRUE(nota);
    EXPECT_EQ(nota->FNome, "nota 7");
    EXPECT_TRUE(nota->FNome_Specified);

    const auto received = fake.received();
    ASSERT_EQ(received.size(), 1u);
    EXPECT_EQ(received[0].method, "POST");
    EXPECT_EQ(received[0].header("SOAPAction"), "\"http://tempuri.test/ICargas/BuscarNota\"");
    EXPECT_EQ(received[0].header("Content-Type"), "text/xml; charset=utf-8");
    EXPECT_EQ(received[0].header("Authorization"), "Basic aW50ZWdyYWRvcjpzM2dyM2Rv");
    EXPECT_EQ(received[0].body,
              R"(<?xml version="1.0" encoding="utf-8"?>)"
              R"(<SOAP-ENV:Envelope xmlns:SOAP-ENV="http://schemas.xmlsoap.org/soap/envelope/" )"
              R"(xmlns:xsd="http://www.w3.org/2001/XMLSchema" )"
              R"(xmlns:xsi="http://www.w3.org/2001/XMLSchema-instance" )"
              R"(xmlns:ns1="http://tempuri.test/"><SOAP-ENV:Body><ns1:BuscarNota>)"
              R"(<ns1:numero>7</ns1:numero></ns1:BuscarNota></SOAP-ENV:Body></SOAP-ENV:Envelope>)");
}

TEST_F(Transport, FaultWhateverTheStatus)
{
    for (const char *path : {"/fault", "/fault200"}) {
        SCOPED_TRACE(path);
        SoapClient c = client(path);
        std::unique_ptr<Observado> nota;
        try {
            c.invoke("BuscarNota", {}, result(nota));
            ADD_FAILURE() << "no fault";
        } catch (const SoapFault &f) {
            EXPECT_EQ(f.faultCode(), "s:Server");
            EXPECT_EQ(f.faultString(), "Carga inexistente");
            EXPECT_EQ(std::string(f.what()),
                      "ICargas.BuscarNota em " + fake.baseUrl() + path + ": Carga inexistente");
        }
        EXPECT_FALSE(nota);
    }
}

TEST_F(Transport, FailuresAreTypedAndCarryNoCredentials)
{
    const struct
    {
        const char *name;
        std::string url;
        SoapTransportError::Kind kind;
    } cases[] = {
        {"status without envelope", fake.baseUrl() + "/html", SoapTransportError::Kind::HttpStatus},
        {"slower than the time-out", fake.baseUrl() + "/lento", SoapTransportError::Kind::TimedOut},
        {"closed port",
         "http://127.0.0.1:" + std::to_string(FakeHttpServer::closedPort()) + "/x",
         SoapTransportError::Kind::Refused},
        {"not http", "ftp://127.0.0.1/x", SoapTransportError::Kind::Other},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        SoapClient soap = client("/");
        TransportSettings transport = soap.transport();
        transport.url = c.url;
        soap.setTransport(transport);
        std::unique_ptr<Observado> nota;
        try {
            soap.invoke("BuscarNota", {}, result(nota));
            ADD_FAILURE() << "no error";
        } catch (const SoapTransportError &e) {
            EXPECT_EQ(e.kind(), c.kind) << e.what();
            EXPECT_EQ(std::string(e.what()).find("s3gr3do"), std::string::npos);
            EXPECT_EQ(std::string(e.what()).rfind("ICargas.BuscarNota em ", 0), 0u) << e.what();
            if (c.kind == SoapTransportError::Kind::HttpStatus) {
                EXPECT_EQ(e.httpStatus(), 503);
                EXPECT_NE(e.excerpt().find("indispon"), std::string::npos);
            }
        }
    }
}

} // namespace
} // namespace erp::soap::test
