/*
 * Calls the proxies of six partner services against a fake HTTP server in the same process, and
 * compares the requests sent, the replies read and the errors raised. The fixture registers the
 * contracts into its own registries before each test and builds proxies on them, so most tests
 * leave the process-wide registries alone. A test that makes a call sets the reply first, then
 * calls the proxy, then looks at its result or at the last request received. The reply is shared
 * with the server's handler, so it is read and written under a mutex.
 */
#include "partners/InvoiceCareServices1.h"
#include "partners/U_AverbacaoSeguroATM.h"
#include "partners/U_RoterizacaoVisilogWS.h"
#include "partners/WSIntegracaoSafeTrace.h"
#include "partners/WS_MDE.h"
#include "partners/WS_PamCard.h"

#include "soap/SoapError.h"
#include "support/FakeHttpServer.h"
#include "support/SoapBody.h"

#include <gtest/gtest.h>

#include <chrono>
#include <mutex>
#include <thread>

namespace erp::contracts {
namespace {

using namespace erp::soap;
using erp::test::FakeHttpServer;

// Replies built on this may use the xsd, xsi and SOAP-ENC prefixes without declaring them. It
// leaves the body open, so kEnvelopeClose has to follow.
constexpr const char *kEnvelopeOpen
    = R"(<SOAP-ENV:Envelope xmlns:SOAP-ENV="http://schemas.xmlsoap.org/soap/envelope/" )"
      R"(xmlns:xsd="http://www.w3.org/2001/XMLSchema" )"
      R"(xmlns:xsi="http://www.w3.org/2001/XMLSchema-instance" )"
      R"(xmlns:SOAP-ENC="http://schemas.xmlsoap.org/soap/encoding/"><SOAP-ENV:Body>)";
constexpr const char *kEnvelopeClose = "</SOAP-ENV:Body></SOAP-ENV:Envelope>";

// The elements of an NFeStruct in their declared order.
constexpr const char *kNFeStructElements[] = {"chave",
                                              "situacao",
                                              "serie",
                                              "dtautorizacao",
                                              "dtemissao",
                                              "dtcancelamento",
                                              "docdestinatario",
                                              "nomedestinatario",
                                              "cnpj",
                                              "nnf",
                                              "codnf",
                                              "xmldestinatario",
                                              "eventos",
                                              "email"};

// Every unit's registration into registries of the fixture's own; a fake endpoint that answers
// what the test sets and keeps what it received.
class Partners : public ::testing::Test
{
public:
    // Runs before each test, so each one starts with newly filled registries, an empty request log
    // and the default reply.
    void SetUp() override
    {
        // Units that define record types also take the type registry; the other three need just
        // the interface registry.
        WSIntegracaoSafeTrace::registerContract(interfaces);
        InvoiceCareServices1::registerContract(interfaces, types);
        WS_MDE::registerContract(interfaces, types);
        U_RoterizacaoVisilogWS::registerContract(interfaces);
        WS_PamCard::registerContract(interfaces, types);
        U_AverbacaoSeguroATM::registerContract(interfaces);

        // The handler reads the reply at the moment a request arrives, so a test can change it
        // between calls while the server runs. It uses the fixture through this, from the server's
        // side, hence the lock.
        fake.server().Post("/svc", [this](const httplib::Request &, httplib::Response &response) {
            std::lock_guard lock(mutex);
            response.status = status;
            response.set_content(answer, contentType);
        });
        // Sleeps for 600 ms, twice the 300 ms limit set in transport, so the client gives up well
        // before the answer comes.
        fake.server().Post("/lento", [](const httplib::Request &, httplib::Response &response) {
            std::this_thread::sleep_for(std::chrono::milliseconds(600));
            response.set_content("", "text/xml");
        });
        // Started last, when both routes are in place.
        fake.start();
    }

    // Takes effect from the next request and stays until replaced. Status and type fall back to
    // 200 and text/xml on each call, so an earlier error status does not linger when only a body
    // is given.
    void answerWith(std::string body, int httpStatus = 200, std::string type = "text/xml")
    {
        std::lock_guard lock(mutex);
        answer = std::move(body);
        status = httpStatus;
        contentType = std::move(type);
    }
    void answerBody(const std::string &content)
    {
        answerWith(std::string(kEnvelopeOpen) + content + kEnvelopeClose);
    }

    // The address comes from the running server, so it has to be started first.
    TransportSettings transport(const std::string &path = "/svc") const
    {
        TransportSettings t;
        t.url = fake.baseUrl() + path;
        // Short enough to keep the time-out case quick. It applies to the normal route as well, so
        // a handler there must answer within it.
        t.totalTimeoutMs = 300;
        return t;
    }
    // Works for any proxy class whose constructor takes the transport, the interfaces and the
    // types in this order. Passing the fixture's registries is what keeps the proxy off the
    // process-wide ones.
    template<class Proxy>
    Proxy proxy(const std::string &path = "/svc") const
    {
        return Proxy(transport(path), interfaces, types);
    }

    // Returns an empty request when nothing arrived, so that comparisons fail with a message
    // instead of taking the last element of an empty list.
    FakeHttpServer::Received lastRequest() const
    {
        const auto all = fake.received();
        return all.empty() ? FakeHttpServer::Received{} : all.back();
    }

    RemotableTypeRegistry types;
    InvokableRegistry interfaces;
    FakeHttpServer fake;
    // Guards answer, status and contentType, which the test writes and the server's handler reads.
    std::mutex mutex;
    std::string answer;
    int status = 200;
    std::string contentType = "text/xml";
};

// Reads the registrations back without any call, so a wrong namespace or action is reported here
// by interface instead of as a difference in a whole request.
TEST_F(Partners, InterfacesAreRegisteredAsTabled)
{
    // One row per interface. The operation is a sample used to expand the action: for IKRX,
    // XmlArmazenado gives "urn:U_KRX-IKRX#XmlArmazenado". Two interfaces have an empty action for
    // their operation.
    const struct
    {
        const char *interfaceName;
        std::string ns;
        const char *encoding;
        const char *operation;
        std::string action;
        bool document;
    } cases[] = {
        {"LeitorCarnesWS",
         std::string(WSIntegracaoSafeTrace::kTargetNamespace),
         "UTF-8",
         "xml",
         "",
         true},
        {"InvoiceCareServicesSoap",
         "http://tempuri.org/",
         "utf-8",
         "ObterDadosNFe",
         "http://tempuri.org/ObterDadosNFe",
         true},
        {"IKRX", "urn:U_KRX-IKRX", "utf-8", "XmlArmazenado", "urn:U_KRX-IKRX#XmlArmazenado", false},
        {"VisiLog_Rotas_PRO_WSSoap",
         "http://tempuri.org/",
         "utf-8",
         "getRotas",
         "http://tempuri.org/getRotas",
         true},
        {"WSTransacional", std::string(WS_PamCard::kTargetNamespace), "", "execute", "", true},
        {"ATMWebSvrPortType",
         "urn:ATMWebSvr",
         "ISO-8859-1",
         "averbaATM",
         "urn:ATMWebSvr#averbaATM",
         false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.interfaceName);
        const auto info = interfaces.find(c.interfaceName);
        // Fatal, since the lines below dereference the result. It ends the test, so later rows are
        // not checked.
        ASSERT_TRUE(info);
        EXPECT_EQ(info->targetNamespace, c.ns);
        EXPECT_EQ(info->encoding, c.encoding);
        EXPECT_EQ(info->soapAction(c.operation), c.action);
        EXPECT_EQ(info->documentStyle(), c.document);
        // Only the freight-payment service registers method information.
        EXPECT_EQ(info->methods.empty(), std::string(c.interfaceName) != "WSTransacional");
    }

    const auto pamCard = interfaces.find("WSTransacional");
    const MethodInfo *execute = pamCard->method("execute");
    ASSERT_TRUE(execute);
    EXPECT_EQ(execute->returnName, "return");
    EXPECT_EQ(execute->flags, IS_OPTN | IS_UNQL);
    // The return value has an entry of its own beside the single argument, which is why one
    // parameter in the call gives two here.
    ASSERT_EQ(execute->params.size(), 2u);
    EXPECT_EQ(execute->params[0].name, "arg0");
    EXPECT_EQ(execute->params[0].flags, unsigned(IS_UNQL));
    EXPECT_EQ(execute->params[1].name, "return");
    // The repeated elements of the reply are called "fields", unlike the parameter itself. Reading
    // the list back in ResponsesReadBack depends on this name.
    EXPECT_EQ(execute->params[1].itemName, "fields");
    EXPECT_EQ(execute->params[1].flags, unsigned(IS_UNQL));
}

// Covers the types defined by the three units that have some. Each must be found under the
// namespace of its own service.
TEST_F(Partners, OwnTypesAreRegisteredInTheirNamespaces)
{
    const std::string pamCard(WS_PamCard::kTargetNamespace);
    const struct
    {
        std::type_index type;
        std::string ns;
        const char *xmlName;
    } cases[] = {
        {typeid(InvoiceCareServices1::ObterDadosNFeResult),
         "http://tempuri.org/",
         "ObterDadosNFeResult"},
        {typeid(InvoiceCareServices1::ObterListagemNFeResult),
         "http://tempuri.org/",
         "ObterListagemNFeResult"},
        {typeid(WS_MDE::NFeStruct), "urn:U_KRX", "NFeStruct"},
        {typeid(WS_MDE::NFeStructArray), "urn:U_KRX", "NFeStructArray"},
        {typeid(WS_PamCard::responseTO), pamCard, "responseTO"},
        {typeid(WS_PamCard::requestTO), pamCard, "requestTO"},
        {typeid(WS_PamCard::fieldTO), pamCard, "fieldTO"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.xmlName);
        const TypeEntry *entry = types.find(c.type);
        ASSERT_TRUE(entry);
        EXPECT_EQ(entry->ns, c.ns);
        EXPECT_EQ(entry->xmlName, c.xmlName);
        // The lookup by namespace and name must lead to the same entry object as the lookup by C++
        // type, so that reading and writing agree.
        EXPECT_EQ(types.find(c.ns, c.xmlName), entry);
    }
    EXPECT_EQ(types.itemName(typeid(WS_PamCard::requestTO), "fields"), "fields");
    // Matches the length of kNFeStructElements, from which other tests build their expected XML.
    EXPECT_EQ(WS_MDE::NFeStruct::staticRecordInfo().fields.size(), 14u);
}

// Uses the process-wide registries and not the fixture's, because initialization takes no
// registry. Whatever it registers stays for the rest of the process.
TEST_F(Partners, SecondInitializationChangesNothing)
{
    // The process's registries, as the module fills them.
    const auto snapshot = [] {
        // Each interface becomes one line of text, so two states can be compared as a whole. An
        // interface that is not registered gives "-".
        std::vector<std::string> lines;
        for (const char *name : {"LeitorCarnesWS",
                                 "InvoiceCareServicesSoap",
                                 "IKRX",
                                 "VisiLog_Rotas_PRO_WSSoap",
                                 "WSTransacional",
                                 "ATMWebSvrPortType"}) {
            const auto info = InvokableRegistry::instance().find(name);
            lines.push_back(info ? info->targetNamespace + "|" + info->encoding + "|"
                                       + info->soapActionTemplate + "|"
                                       + std::to_string(info->options) + "|"
                                       + std::to_string(info->methods.size())
                                 : std::string("-"));
        }
        return lines;
    };
    const auto initializeAll = [] {
        WSIntegracaoSafeTrace::initialization();
        InvoiceCareServices1::initialization();
        WS_MDE::initialization();
        U_RoterizacaoVisilogWS::initialization();
        WS_PamCard::initialization();
        U_AverbacaoSeguroATM::initialization();
    };
    initializeAll();
    const auto first = snapshot();
    // Without this check, two snapshots in which interfaces are missing would also compare equal.
    EXPECT_EQ(std::count(first.begin(), first.end(), "-"), 0);
    // A second pass must not append anything: a method registered twice, for instance, would raise
    // the count at the end of its line.
    initializeAll();
    EXPECT_EQ(snapshot(), first);
    EXPECT_EQ(RemotableTypeRegistry::instance().find(typeid(WS_MDE::NFeStruct))->ns, "urn:U_KRX");
}

// Each row holds a call and the exact body and action it must put on the wire. The calls go
// through real HTTP, so headers are checked together with the text.
TEST_F(Partners, GoldenRequests)
{
    const std::string pamCard(WS_PamCard::kTargetNamespace);
    // Calls receive the fixture as an argument, which lets the table build its proxies from the
    // registries of the running test.
    const struct
    {
        const char *name;
        std::function<void(Partners &)> call;
        std::string body;
        std::string action;
    } cases[] = {
        {"execute with three fields",
         [](Partners &t) {
             // The three fields separate an unset value from an empty one: the second has no value
             // element because none was set, while the third sends an empty one because the empty
             // string was set.
             WS_PamCard::requestTO request;
             WS_PamCard::responseTO fields;
             fields.push_back(std::make_unique<WS_PamCard::fieldTO>());
             fields.back()->setkey("viagem.id");
             fields.back()->setvalue("1");
             fields.push_back(std::make_unique<WS_PamCard::fieldTO>());
             fields.back()->setkey("viagem.cartao");
             fields.push_back(std::make_unique<WS_PamCard::fieldTO>());
             fields.back()->setvalue("");
             // The list is moved into the request, which then owns the three fields. It has to be
             // complete before this line.
             request.setfields(std::move(fields));
             t.proxy<WS_PamCard::WSTransacional>().execute(&request);
         },
         R"(<ns1:execute><arg0><fields><key>viagem.id</key><value>1</value></fields>)"
         R"(<fields><key>viagem.cartao</key></fields><fields><value/></fields>)"
         R"(</arg0></ns1:execute>)",
         ""},
        {"a new requestTO",
         [](Partners &t) {
             // A request without any field set still sends its argument, as an empty element.
             WS_PamCard::requestTO request;
             t.proxy<WS_PamCard::WSTransacional>().execute(&request);
         },
         "<ns1:execute><arg0/></ns1:execute>",
         ""},
        {"AS_GetRecords: the out parameter is not sent",
         [](Partners &t) {
             // The owner value is left empty and goes out as nil. recsOut has no element in the
             // expected body because it is an out parameter.
             AnyValue params("p"), owner;
             std::int32_t recsOut = 0;
             t.proxy<WS_MDE::IKRX>().AS_GetRecords("Prov", -1, 0, "select", params, owner, recsOut);
         },
         R"(<ns1:AS_GetRecords SOAP-ENV:encodingStyle="http://schemas.xmlsoap.org/soap/encoding/">)"
         R"(<ProviderName xsi:type="xsd:string">Prov</ProviderName>)"
         R"(<Count xsi:type="xsd:int">-1</Count><Options xsi:type="xsd:int">0</Options>)"
         R"(<CommandText xsi:type="xsd:string">select</CommandText>)"
         R"(<Params xsi:type="xsd:string">p</Params><OwnerData xsi:nil="true"/>)"
         R"(</ns1:AS_GetRecords>)",
         "urn:U_KRX-IKRX#AS_GetRecords"},
        {"AS_GetProviderNames: no accessor",
         [](Partners &t) { t.proxy<WS_MDE::IKRX>().AS_GetProviderNames(); },
         R"(<ns1:AS_GetProviderNames )"
         R"(SOAP-ENV:encodingStyle="http://schemas.xmlsoap.org/soap/encoding/"/>)",
         "urn:U_KRX-IKRX#AS_GetProviderNames"},
        {"xml travels as text",
         [](Partners &t) {
             // The operation and its first parameter have the same name, so two nested ns1:xml
             // elements are correct. The document is escaped as text; its quotes need no escaping
             // there.
             t.proxy<WSIntegracaoSafeTrace::LeitorCarnesWS>().xml(R"(<carne lote="1&2"/>)",
                                                                  "77",
                                                                  "senha");
         },
         R"(<ns1:xml><ns1:xml>&lt;carne lote="1&amp;2"/&gt;</ns1:xml>)"
         R"(<ns1:codigoEmpresa>77</ns1:codigoEmpresa><ns1:senha>senha</ns1:senha></ns1:xml>)",
         ""},
        {"averbaNFe: the document travels as text",
         [](Partners &t) {
             // In this encoded style the parameters have no prefix and carry their type, unlike
             // the document-style services in this table.
             t.proxy<U_AverbacaoSeguroATM::ATMWebSvrPortType>().averbaNFe("u",
                                                                          "p",
                                                                          "c",
                                                                          "<NFe>&</NFe>");
         },
         R"(<ns1:averbaNFe SOAP-ENV:encodingStyle="http://schemas.xmlsoap.org/soap/encoding/">)"
         R"(<usuario xsi:type="xsd:string">u</usuario><senha xsi:type="xsd:string">p</senha>)"
         R"(<codatm xsi:type="xsd:string">c</codatm>)"
         R"(<xmlNFe xsi:type="xsd:string">&lt;NFe&gt;&amp;&lt;/NFe&gt;</xmlNFe></ns1:averbaNFe>)",
         "urn:ATMWebSvr#averbaNFe"},
        {"ObterListagemNFe",
         [](Partners &t) {
             // The number is sent without a type attribute because this service uses document
             // style.
             t.proxy<InvoiceCareServices1::InvoiceCareServicesSoap>().ObterListagemNFe("u",
                                                                                       "p",
                                                                                       2,
                                                                                       "05/2024");
         },
         R"(<ns1:ObterListagemNFe><ns1:userName>u</ns1:userName><ns1:Password>p</ns1:Password>)"
         R"(<ns1:tipoNfe>2</ns1:tipoNfe><ns1:PeriodoMesAno>05/2024</ns1:PeriodoMesAno>)"
         R"(</ns1:ObterListagemNFe>)",
         "http://tempuri.org/ObterListagemNFe"},
        {"getRotasPer",
         [](Partners &t) {
             // All six arguments are distinct strings, so two that were swapped would show in the
             // body.
             t.proxy<U_RoterizacaoVisilogWS::VisiLog_Rotas_PRO_WSSoap>()
                 .getRotasPer("k", "L1", "A", "R9", "2024-05-01", "2024-05-31");
         },
         R"(<ns1:getRotasPer><ns1:SeacAut>k</ns1:SeacAut><ns1:Lote>L1</ns1:Lote>)"
         R"(<ns1:status>A</ns1:status><ns1:codRota>R9</ns1:codRota>)"
         R"(<ns1:dateI>2024-05-01</ns1:dateI><ns1:dateF>2024-05-31</ns1:dateF></ns1:getRotasPer>)",
         "http://tempuri.org/getRotasPer"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // Whatever comes back, the request is what is compared.
        answerBody(R"(<r xmlns="urn:x"><return>0</return></r>)");
        // Drops the request of the previous row. If a call sent nothing, the comparison then sees
        // an empty request and not the old one.
        fake.clearReceived();
        // The same reply does not suit every operation, so a SOAP error is accepted: by then the
        // request has been recorded. An exception of another type still fails the test.
        try {
            c.call(*this);
        } catch (const SoapError &) {
        }
        const auto request = lastRequest();
        EXPECT_EQ(erp::test::soapBodyOf(request.body), c.body);
        // The header value is quoted, so an empty action is sent as a pair of quotes.
        EXPECT_EQ(request.header("SOAPAction"), "\"" + c.action + "\"");
    }
}

// This record has no optional fields: those never assigned are written too, numbers as 0 and
// strings as typed empty elements.
TEST_F(Partners, NFeStructNeverFilledWritesAllFourteenElements)
{
    WS_MDE::NFeStruct nota;
    // Default transport settings are enough, because the body is built here and never sent.
    SoapClient ikrx("IKRX", {}, interfaces, types);
    const std::string body = erp::test::soapBodyOf(
        ikrx.buildRequest("Enviar", {in("nota", &nota)}).body);
    std::string expected = R"(<ns1:Enviar SOAP-ENV:encodingStyle="http://schemas.xmlsoap.org/)"
                           R"(soap/encoding/"><nota xsi:type="ns2:NFeStruct">)";
    // Follows the declared order, so the test checks the sequence of elements as well as their
    // presence.
    for (const char *name : kNFeStructElements) {
        const std::string n(name);
        // The three integer fields; the other eleven are strings.
        const bool number = n == "nnf" || n == "codnf" || n == "eventos";
        expected += number ? "<" + n + R"( xsi:type="xsd:int">0</)" + n + ">"
                           : "<" + n + R"( xsi:type="xsd:string"/>)";
    }
    expected += "</nota></ns1:Enviar>";
    EXPECT_EQ(body, expected);
}

TEST_F(Partners, AverbaATMSendsAllFortyNineInLatin1)
{
    U_AverbacaoSeguroATM::AverbacaoATM averbacao;
    // The text has letters that exist in ISO-8859-1 and a euro sign that does not, so both ways of
    // encoding a character appear in one field.
    averbacao.Observacoes = "Carga de açúcar, 10 €";
    averbacao.ValorContainner = "0,00";
    answerWith("<x/>"); // not an envelope: the request is what matters here
    // The reply has no envelope, so the call must end in an error. The request has already been
    // recorded when that happens.
    EXPECT_THROW(proxy<U_AverbacaoSeguroATM::ATMWebSvrPortType>().averbaATM("usr",
                                                                            "pw",
                                                                            "cod",
                                                                            averbacao),
                 SoapMessageError);
    const auto request = lastRequest();
    EXPECT_EQ(request.header("Content-Type"), "text/xml; charset=ISO-8859-1");
    EXPECT_EQ(request.header("SOAPAction"), "\"urn:ATMWebSvr#averbaATM\"");

    std::string expected = R"(<ns1:averbaATM SOAP-ENV:encodingStyle="http://schemas.xmlsoap.org/)"
                           R"(soap/encoding/"><usuario xsi:type="xsd:string">usr</usuario>)"
                           R"(<senha xsi:type="xsd:string">pw</senha>)"
                           R"(<codatm xsi:type="xsd:string">cod</codatm>)";
    // Starts at 3 for usuario, senha and codatm, which are arguments of the call and not members
    // of the record. The table adds the remaining 46.
    std::size_t count = 3;
    // Uses the contract's own table of names and member pointers, so the expected text follows the
    // same order. The total at the end keeps a lost entry from passing unnoticed.
    for (const auto &[name, member] : U_AverbacaoSeguroATM::AverbacaoATM::parameters()) {
        const std::string n(name);
        std::string value = averbacao.*member;
        // The accented letters become single bytes and the euro sign a character reference. The
        // literal is split after the last escape because "ca" are hexadecimal digits and would be
        // taken as part of it.
        if (n == "Observacoes")
            value = "Carga de a\xE7\xFA"
                    "car, 10 &#8364;";
        expected += value.empty() ? "<" + n + R"( xsi:type="xsd:string"/>)"
                                  : "<" + n + R"( xsi:type="xsd:string">)" + value + "</" + n + ">";
        ++count;
    }
    expected += "</ns1:averbaATM>";
    EXPECT_EQ(count, 49u);
    EXPECT_EQ(erp::test::soapBodyOf(request.body), expected);
}

// Builds one NFeStruct as a separate element with an id, which an array item can point to with
// href. Chave and nnf tell the notes apart, eventos is always 2, and the other fields are 0 or
// empty.
std::string nfeStruct(const std::string &id, const std::string &chave, int nnf)
{
    std::string s = "<k:NFeStruct id=\"" + id + R"(" xsi:type="k:NFeStruct">)";
    // Each name is turned into a string, so the comparisons below compare text and not pointers.
    for (const std::string name : kNFeStructElements) {
        if (name == "nnf" || name == "codnf" || name == "eventos")
            s += "<" + name + R"( xsi:type="xsd:int">)"
                 + (name == "nnf"       ? std::to_string(nnf)
                    : name == "eventos" ? "2"
                                        : "0")
                 + "</" + name + ">";
        else
            s += "<" + name + R"( xsi:type="xsd:string">)" + (name == "chave" ? chave : "") + "</"
                 + name + ">";
    }
    return s + "</k:NFeStruct>";
}

TEST_F(Partners, ResponsesReadBack)
{
    // ConsultaNotasDestinadas: an encoded array whose items are references.
    answerBody(R"(<r:ConsultaNotasDestinadasResponse xmlns:r="urn:U_KRX-IKRX" )"
               R"(xmlns:k="urn:U_KRX"><return xsi:type="SOAP-ENC:Array" )"
               R"(SOAP-ENC:arrayType="k:NFeStruct[2]"><item href="#2"/><item href="#1"/>)"
               R"(</return></r:ConsultaNotasDestinadasResponse>)"
               + nfeStruct("1", "K1", 11) + nfeStruct("2", "K2", 22));
    WS_MDE::IKRX ikrx = proxy<WS_MDE::IKRX>();
    // The items point to "#2" and then "#1", while the notes are defined in the order 1, 2. The
    // result must follow the array, so K2 comes first.
    const WS_MDE::NFeStructArray notas = ikrx.ConsultaNotasDestinadas("g", "1", "a", "b", 10, "");
    ASSERT_EQ(notas.size(), 2u);
    EXPECT_EQ(notas[0]->Fchave, "K2");
    EXPECT_EQ(notas[0]->Fnnf, 22);
    EXPECT_EQ(notas[1]->Fchave, "K1");
    EXPECT_EQ(notas[1]->Feventos, 2);

    // AS_ApplyUpdates: the result among an in-out and an out parameter, found by its name.
    answerBody(R"(<r:AS_ApplyUpdatesResponse xmlns:r="urn:U_KRX-IKRX">)"
               R"(<OwnerData xsi:type="xsd:string">depois</OwnerData>)"
               R"(<ErrorCount xsi:type="xsd:int">2</ErrorCount>)"
               R"(<Return xsi:type="xsd:base64Binary">AAE=</Return></r:AS_ApplyUpdatesResponse>)");
    // Both variables start with values that differ from the reply, so the checks below show that
    // they were overwritten.
    AnyValue owner("antes");
    std::int32_t errors = -1;
    const AnyValue applied = ikrx.AS_ApplyUpdates("P",
                                                  AnyValue(AnyValue::Bytes{9}),
                                                  0,
                                                  owner,
                                                  errors);
    EXPECT_EQ(applied, AnyValue(AnyValue::Bytes{0, 1}));
    // The in-out value is replaced even though it precedes the result in the reply: each element
    // is assigned by name and not by position.
    EXPECT_EQ(owner, AnyValue("depois"));
    EXPECT_EQ(errors, 2);

    // XmlArmazenado: a byte; 256 is an error, never a truncated value.
    answerBody(R"(<r:XmlArmazenadoResponse xmlns:r="urn:U_KRX-IKRX">)"
               R"(<return xsi:type="xsd:unsignedByte">255</return></r:XmlArmazenadoResponse>)");
    // 255 is the largest value an unsigned byte holds and must still be accepted.
    EXPECT_EQ(ikrx.XmlArmazenado("g", "c"), 255);
    answerBody(R"(<r:XmlArmazenadoResponse xmlns:r="urn:U_KRX-IKRX">)"
               R"(<return xsi:type="xsd:unsignedByte">256</return></r:XmlArmazenadoResponse>)");
    try {
        ikrx.XmlArmazenado("g", "c");
        ADD_FAILURE() << "no error";
    } catch (const SoapMessageError &e) {
        EXPECT_EQ(e.reason(), SoapMessageError::Reason::BadValue);
        EXPECT_EQ(e.text(), "256");
    }

    // execute: four "fields" in document order; an empty return is an empty list.
    const std::string pamCard(WS_PamCard::kTargetNamespace);
    answerBody("<p:executeResponse xmlns:p=\"" + pamCard
               + R"("><return><fields><key>a</key><value>1</value></fields>)"
                 R"(<fields><key>b</key></fields><fields><value>3</value></fields>)"
                 R"(<fields/></return></p:executeResponse>)");
    WS_PamCard::WSTransacional pam = proxy<WS_PamCard::WSTransacional>();
    WS_PamCard::requestTO request;
    // The repeated elements become the items of the list directly; there is no separate wrapper
    // type around them.
    WS_PamCard::responseTO fields = pam.execute(&request);
    ASSERT_EQ(fields.size(), 4u);
    EXPECT_EQ(fields[0]->key(), "a");
    EXPECT_EQ(fields[0]->value(), "1");
    // A missing child leaves its flag unset, so the caller can tell a field without a value from
    // one whose value is empty.
    EXPECT_TRUE(fields[1]->key_Specified());
    EXPECT_FALSE(fields[1]->value_Specified());
    EXPECT_EQ(fields[2]->value(), "3");
    // An empty element is still an item: it counts towards the four and has neither key nor value.
    EXPECT_FALSE(fields[3]->key_Specified());
    answerBody("<p:executeResponse xmlns:p=\"" + pamCard + R"("><return/></p:executeResponse>)");
    EXPECT_TRUE(pam.execute(&request).empty());

    // A text type result of the NF-e data service.
    answerBody(R"(<ObterDadosNFeResponse xmlns="http://tempuri.org/"><ObterDadosNFeResult>)"
               R"(&lt;nfeProc/&gt;</ObterDadosNFeResult></ObterDadosNFeResponse>)");
    // The escaped markup comes back as plain text, the reverse of what the requests do with
    // documents.
    EXPECT_EQ(proxy<InvoiceCareServices1::InvoiceCareServicesSoap>().ObterDadosNFe("u", "p", "k"),
              "<nfeProc/>");
}

TEST_F(Partners, AReplyWithoutDeclarationIsDecodedByItsContentTypeCharset)
{
    // The insurance service answers ISO-8859-1 and says so only in its HTTP header.
    const std::string reply = std::string(kEnvelopeOpen)
                              + R"(<r:averbaCTeResponse xmlns:r="urn:ATMWebSvr">)"
                                "<return xsi:type=\"xsd:string\">Pre\xE7o</return>"
                                "</r:averbaCTeResponse>"
                              + kEnvelopeClose;
    // One proxy serves both calls, so the charset has to be taken from each reply and not
    // remembered.
    auto atm = proxy<U_AverbacaoSeguroATM::ATMWebSvrPortType>();
    answerWith(reply, 200, "text/xml; charset=ISO-8859-1");
    // The single byte E7 is the c with cedilla in ISO-8859-1; the result is the same word in the
    // encoding used for text in the program.
    EXPECT_EQ(atm.averbaCTe("u", "s", "c", "<CTe/>"), "Preço");

    // The same bytes said to be UTF-8 are refused, never passed on as they came.
    answerWith(reply, 200, "text/xml; charset=utf-8");
    // In UTF-8 the byte E7 opens a three-byte sequence, and the letter "o" after it cannot
    // continue one, so the text is invalid under this charset.
    try {
        atm.averbaCTe("u", "s", "c", "<CTe/>");
        ADD_FAILURE() << "no error";
    } catch (const SoapMessageError &e) {
        EXPECT_EQ(e.reason(), SoapMessageError::Reason::BadCharacter) << e.what();
        EXPECT_EQ(e.path(), "return");
    }
}

TEST_F(Partners, BadInputIsATypedErrorNamingTheCallAndNeverItsValues)
{
    using Reason = SoapMessageError::Reason;
    const std::string fault = std::string(kEnvelopeOpen)
                              + R"(<SOAP-ENV:Fault><faultcode>SOAP-ENV:Server</faultcode>)"
                                R"(<faultstring>Empresa bloqueada</faultstring></SOAP-ENV:Fault>)"
                              + kEnvelopeClose;
    // Tells which of the three exception types a case must raise; each handler below checks it
    // first.
    enum class Expect { Fault, Transport, Message };
    // The detail is a plain int because it holds a value from one of two enumerations, depending
    // on the expected type. Faults have no detail, and their 0 is not compared.
    const struct
    {
        const char *name;
        std::string path;
        int status;
        std::string body;
        Expect expect;
        int detail; // transport kind or message reason
    } cases[] = {
        {"HTTP error",
         "/svc",
         503,
         "<html>fora do ar</html>",
         Expect::Transport,
         int(SoapTransportError::Kind::HttpStatus)},
        {"fault", "/svc", 500, fault, Expect::Fault, 0},
        {"malformed",
         "/svc",
         200,
         std::string(kEnvelopeOpen) + "<r>",
         Expect::Message,
         int(Reason::Malformed)},
        {"not SOAP", "/svc", 200, "<html/>", Expect::Message, int(Reason::NoEnvelope)},
        {"DTD",
         "/svc",
         200,
         R"(<!DOCTYPE x [<!ENTITY e "senhaSecreta">]>)" + std::string(kEnvelopeOpen)
             + kEnvelopeClose,
         Expect::Message,
         int(Reason::Doctype)},
        {"no wrapper",
         "/svc",
         200,
         std::string(kEnvelopeOpen) + kEnvelopeClose,
         Expect::Message,
         int(Reason::NoResult)},
        {"wrapper with two unnamed children",
         "/svc",
         200,
         std::string(kEnvelopeOpen) + "<r><a>1</a><b>2</b></r>" + kEnvelopeClose,
         Expect::Message,
         int(Reason::NoResult)},
        {"time-out", "/lento", 200, "", Expect::Transport, int(SoapTransportError::Kind::TimedOut)},
        {"refused", "closed", 200, "", Expect::Transport, int(SoapTransportError::Kind::Refused)},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // Set for each case, though the slow route and the closed port never use it.
        answerWith(c.body, c.status);
        TransportSettings t = transport(c.path);
        // "closed" is a marker and not a path: the address is replaced by a local port where
        // nothing listens, so the connection is refused.
        if (c.path == "closed")
            t.url = "http://127.0.0.1:" + std::to_string(FakeHttpServer::closedPort()) + "/svc";
        WSIntegracaoSafeTrace::LeitorCarnesWS leitor(t, interfaces, types);
        // The document and the password are distinctive texts, so a search of the message shows
        // whether either one leaked into it.
        const std::string documento = "<carne>segredo-do-documento</carne>";
        std::string what;
        try {
            leitor.xml(documento, "77", "senhaSecreta");
            ADD_FAILURE() << "no error";
        } catch (const SoapFault &e) {
            // A 500 reply that carries a fault is reported as the fault, with the service's own
            // text, while the 503 with an HTML page is a transport error.
            EXPECT_EQ(c.expect, Expect::Fault);
            EXPECT_EQ(e.faultString(), "Empresa bloqueada");
            what = e.what();
            EXPECT_NE(what.find("Empresa bloqueada"), std::string::npos);
        } catch (const SoapTransportError &e) {
            EXPECT_EQ(c.expect, Expect::Transport);
            EXPECT_EQ(int(e.kind()), c.detail) << e.what();
            what = e.what();
        } catch (const SoapMessageError &e) {
            EXPECT_EQ(c.expect, Expect::Message);
            EXPECT_EQ(int(e.reason()), c.detail) << e.what();
            what = e.what();
        }
        // A search limited to position 0 checks the beginning of the message: interface, operation
        // and address must come first for every kind of error. The port is left out because it
        // varies.
        EXPECT_EQ(what.rfind("LeitorCarnesWS.xml em http://127.0.0.1:", 0), 0u) << what;
        // In the DTD case the same text also stands in the reply, so what the server sent is
        // covered as well as what was sent to it.
        EXPECT_EQ(what.find("senhaSecreta"), std::string::npos) << what;
        EXPECT_EQ(what.find("segredo-do-documento"), std::string::npos) << what;
    }
}

// Results are handed over all at once or not at all, so a caller can retry with the same variables
// after a failed call.
TEST_F(Partners, FailedCallLeavesTheCallersValuesAsTheyWere)
{
    // The in-out value comes back, the out one does not: nothing is stored.
    answerBody(R"(<r:AS_ApplyUpdatesResponse xmlns:r="urn:U_KRX-IKRX">)"
               R"(<OwnerData xsi:type="xsd:string">depois</OwnerData>)"
               R"(<return xsi:type="xsd:int">1</return></r:AS_ApplyUpdatesResponse>)");
    // The start value differs from the "depois" in the reply, so an early store would show.
    // ErrorCount is missing from the reply, and that makes the call fail.
    AnyValue owner("antes");
    std::int32_t errors = 7;
    EXPECT_THROW(proxy<WS_MDE::IKRX>().AS_ApplyUpdates("P", AnyValue(), 0, owner, errors),
                 SoapMessageError);
    EXPECT_EQ(owner, AnyValue("antes"));
    // The out variable is not reset at the start of the call either: it still has the 7 it was
    // given.
    EXPECT_EQ(errors, 7);

    // The request record is neither freed nor changed by a failed call.
    WS_PamCard::requestTO request;
    request.setcontext("ctx");
    // From here on the failure is an HTTP status and not an incomplete reply.
    answerWith("<html/>", 502);
    // The proxy gets a plain pointer to a local record and must not take ownership of it.
    EXPECT_THROW(proxy<WS_PamCard::WSTransacional>().execute(&request), SoapTransportError);
    EXPECT_EQ(request.context(), "ctx");
    // Sending must not mark a field that the caller left unset.
    EXPECT_FALSE(request.fields_Specified());
}

} // namespace
} // namespace erp::contracts
