// Calls of the NF-e, CT-e and MDF-e interfaces against a fake endpoint on 127.0.0.1: the SOAP action
// each sends, the results read back, values that are no values of their type, the failures of the
// exchange, and what a record frees.

#include "Registries.h"

#include "soap/SoapClient.h"
#include "soap/SoapError.h"
#include "support/FakeHttpServer.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

namespace {

using namespace erp::soap;
using erp::test::FakeHttpServer;
namespace D = Dominio::ObjetosDeValor;
namespace Enum = D::Embarcador::Enumeradores;

// Shared front part of the data contract namespaces; the tests append the rest, such as
// DIZ.WebService for the result wrapper.
const std::string kDc = "http://schemas.datacontract.org/2004/07/";

/// A response envelope whose body holds `<operation>Response><operation>Result …>inner</…>`.
std::string response(const std::string &operation, const std::string &inner)
{
    // The Result element binds the prefixes a and i, so inner can use a:Status or i:nil straight
    // away. Any further prefix, such as b or c in the tests below, has to be declared inside
    // inner. An empty inner gives a Result element with no children.
    return R"(<s:Envelope xmlns:s="http://schemas.xmlsoap.org/soap/envelope/"><s:Body><)"
           + operation + R"(Response xmlns="http://tempuri.org/"><)" + operation
           + R"(Result xmlns:a=")" + kDc
           + R"(DIZ.WebService" xmlns:i="http://www.w3.org/2001/XMLSchema-instance">)" + inner
           + "</" + operation + "Result></" + operation + "Response></s:Body></s:Envelope>";
}

// Runs the client over real HTTP against a local server. A test sets answer, and where needed
// status and delayMs, before it makes the call; the server's record of requests then shows what
// was sent.
class DocumentCalls : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The pattern takes a POST to any path. The handler captures this and reads the fields
        // when a request arrives, so a test can change the answer between two calls without a new
        // route. It sleeps before it reads status and answer.
        fake.server().Post("/(.*)", [this](const httplib::Request &, httplib::Response &out) {
            std::this_thread::sleep_for(std::chrono::milliseconds(delayMs));
            out.status = status;
            out.set_content(answer, "text/xml; charset=utf-8");
        });
        // The route is registered before the server starts, so the first request already finds it.
        fake.start();
    }

    // Builds a new client for one interface on the fixture's registries. Because the temporary
    // client ends with its statement, what a test checks afterwards has to be in the result
    // variable or in the server's record.
    SoapClient client(const std::string &interface, const std::string &path = "/Servico.svc")
    {
        TransportSettings transport;
        transport.url = fake.baseUrl() + path;
        // Must stay below the 800 ms delay of the slow case further down, so that the client gives
        // up while the handler still sleeps.
        transport.totalTimeoutMs = 300;
        return SoapClient(interface, transport, interfaces, types);
    }

    // Declared ahead of the two references, which bind to its members.
    erp::contracts::test::DocumentRegistries registries;
    InvokableRegistry &interfaces = registries.interfaces;
    RemotableTypeRegistry &types = registries.types;
    std::string answer;
    int status = 200;
    int delayMs = 0;
    // Last, so it stops first: a slow handler may still wake and read the answer after the client
    // gave up.
    FakeHttpServer fake;
};

// Makes one call per interface and checks the action header, which is built from the interface and
// operation names.
TEST_F(DocumentCalls, EachInterfaceSendsItsOwnSoapAction)
{
    struct Case
    {
        std::string interface, operation;
    };
    for (const Case &c : {Case{"INFe", "BuscarCanhotoPorChaveNFe"},
                          Case{"ICTe", "BuscarNotaFiscal"},
                          Case{"IMDFe", "SolicitarEncerramentoMDFePorChaveCTe"}}) {
        // Drops the requests of earlier cases, so the size check below counts this call alone.
        fake.clearReceived();
        answer = response(c.operation, "<a:Status>true</a:Status>");
        const std::string key = "3524";
        // The result type differs per operation and is fixed at compile time, so the calls cannot
        // share one statement driven by the table.
        if (c.interface == "INFe") {
            std::unique_ptr<DIZ::WebService::RetornoOfCanhotoNotaFiscal6G1AQy_Sx> back;
            client(c.interface).invoke(c.operation, {in("chaveNFe", key)}, result(back));
            ASSERT_TRUE(back);
            EXPECT_TRUE(back->Status());
        } else if (c.interface == "ICTe") {
            std::unique_ptr<DIZ::WebService::RetornoOfDocumentosCTepIzbOyUQ> back;
            client(c.interface).invoke(c.operation, {in("chaveNFe", key)}, result(back));
            ASSERT_TRUE(back);
        } else {
            std::unique_ptr<DIZ::WebService::RetornoOfboolean> back;
            client(c.interface).invoke(c.operation, {in("chaveCTe", key)}, result(back));
            ASSERT_TRUE(back);
        }
        const auto received = fake.received();
        ASSERT_EQ(received.size(), 1u);
        // The double quotes are part of the header value. For the first case the text between them
        // ends in INFe/BuscarCanhotoPorChaveNFe.
        EXPECT_EQ(received[0].header("SOAPAction"),
                  "\"http://tempuri.org/" + c.interface + "/" + c.operation + "\"");
    }
}

// Reads a nested result: a page holding two invoices, the first of which holds a record from
// another namespace. The first invoice carries a nil enumeration, the second carries nothing but a
// named literal.
TEST_F(DocumentCalls, APageOfCTeInvoicesReadsBack)
{
    // Prefix b is declared on Itens and c on Viagem, each for the namespace of the elements inside
    // it. Codigo therefore belongs to the Carga namespace although its parent Viagem belongs to
    // the CTe one.
    answer = response(
        "BuscarFaturaCTes",
        R"(<a:CodigoMensagem>0</a:CodigoMensagem><a:Objeto><a:Itens xmlns:b=")" + kDc
            + R"(Dominio.ObjetosDeValor.WebService.CTe"><b:CTeFatura><b:Chave>K1</b:Chave>)"
              R"(<b:Desconto>2.50</b:Desconto><b:SituacaoFatura i:nil="true"/>)"
              R"(<b:Viagem xmlns:c=")"
            + kDc
            + R"(Dominio.ObjetosDeValor.Embarcador.Carga"><c:Codigo>4</c:Codigo></b:Viagem>)"
              R"(</b:CTeFatura><b:CTeFatura><b:SituacaoFatura>EmAntamento</b:SituacaoFatura>)"
              R"(</b:CTeFatura></a:Itens><a:NumeroTotalDeRegistro>2</a:NumeroTotalDeRegistro>)"
              R"(</a:Objeto><a:Status>true</a:Status>)");
    std::unique_ptr<DIZ::WebService::RetornoOfPaginacaoOfCTeFaturapIzbOyUQ51p1vPsU> back;
    // Passed by address below, so it has to outlive the call; it is sent with no field set.
    D::WebService::Carga::Protocolos protocolo;
    client("ICTe").invoke("BuscarFaturaCTes",
                          {in("protocolo", &protocolo),
                           in("tipoDocumentoRetorno", Enum::TipoDocumentoRetorno::Nenhum),
                           in("inicio", std::int32_t(0)),
                           in("limite", std::int32_t(10))},
                          result(back));
    ASSERT_TRUE(back && back->Objeto());
    // The Specified flags record presence, not value: CodigoMensagem arrived as 0 and counts as
    // present, while Mensagem was not in the answer.
    EXPECT_TRUE(back->CodigoMensagem_Specified());
    EXPECT_FALSE(back->Mensagem_Specified());
    const auto &itens = back->Objeto()->Itens();
    ASSERT_EQ(itens.size(), 2u);
    EXPECT_EQ(itens[0]->Chave(), "K1");
    ASSERT_TRUE(itens[0]->Desconto());
    // The decimal comes back without its trailing zero: 2.50 in the answer reads as 2.5.
    EXPECT_EQ(itens[0]->Desconto()->text(), "2.5");
    // A nil enumeration is present: stored, at its first literal; a nil record is not stored.
    EXPECT_TRUE(itens[0]->SituacaoFatura_Specified());
    EXPECT_EQ(int(itens[0]->SituacaoFatura()), 0);
    ASSERT_TRUE(itens[0]->Viagem());
    EXPECT_EQ(itens[0]->Viagem()->Codigo(), 4);
    EXPECT_TRUE(itens[1]->SituacaoFatura_Specified());
    EXPECT_EQ(itens[1]->SituacaoFatura(), Enum::SituacaoFatura::EmAntamento);
    // This total is read from its own element in the answer, not counted from the items.
    EXPECT_EQ(back->Objeto()->NumeroTotalDeRegistro(), 2);
}

// Here Objeto is itself the array, so its children are the items, with no page record between.
TEST_F(DocumentCalls, AnArrayOfEndorsementDataReadsBack)
{
    answer = response(
        "BuscarDadosAverbacao",
        R"(<a:Objeto xmlns:b=")" + kDc
            + R"(Dominio.ObjetosDeValor.Embarcador.CTe"><b:DadosAverbacao><b:NummeroBooking>B7)"
              R"(</b:NummeroBooking><b:SeguradoraAverbacao>Quorum</b:SeguradoraAverbacao>)"
              R"(<b:tentativasIntegracao>3</b:tentativasIntegracao></b:DadosAverbacao>)"
              R"(<b:DadosAverbacao><b:ApoliceSeguroAverbacao><b:SeguradoraAverbacao>Bradesco)"
              R"(</b:SeguradoraAverbacao></b:ApoliceSeguroAverbacao></b:DadosAverbacao>)"
              R"(</a:Objeto>)");
    std::unique_ptr<DIZ::WebService::RetornoOfArrayOfDadosAverbacao_S2VakUsz> back;
    client("ICTe").invoke("BuscarDadosAverbacao", {in("chaveCTe", std::string("K"))}, result(back));
    ASSERT_TRUE(back);
    const auto &dados = back->Objeto();
    ASSERT_EQ(dados.size(), 2u);
    EXPECT_EQ(dados[0]->NummeroBooking(), "B7");
    // The element name SeguradoraAverbacao occurs at two levels with two enumerations: on the
    // endorsement it is an IntegradoraAverbacao, inside the policy a SeguradoraAverbacao. The
    // record being read decides which literals apply, so Quorum and Bradesco are each looked up in
    // a different type.
    EXPECT_EQ(dados[0]->SeguradoraAverbacao(), Dominio::Enumeradores::IntegradoraAverbacao::Quorum);
    EXPECT_EQ(dados[0]->tentativasIntegracao(), 3);
    ASSERT_TRUE(dados[1]->ApoliceSeguroAverbacao());
    EXPECT_EQ(dados[1]->ApoliceSeguroAverbacao()->SeguradoraAverbacao(),
              Enum::SeguradoraAverbacao::Bradesco);
}

// A missing enumeration and an empty one both read as ordinal 0, so the value alone cannot tell
// them apart; the Specified flag does, false for the first answer and true for the second.
TEST_F(DocumentCalls, AStatusWithoutObjetoIsOrdinalZeroAndUnset)
{
    answer = response("ConsultaStatusMDFePorChaveCTe", "<a:Status>true</a:Status>");
    std::unique_ptr<DIZ::WebService::RetornoOfStatusMDFeCgwIm_SdB> back;
    client("IMDFe").invoke("ConsultaStatusMDFePorChaveCTe",
                           {in("chaveCTe", std::string("K"))},
                           result(back));
    ASSERT_TRUE(back);
    EXPECT_EQ(int(back->Objeto()), 0);
    EXPECT_FALSE(back->Objeto_Specified());

    // The second call reads into the same variable, which still holds the first result. The flag
    // has to turn true here, so a result left over from the first call would fail the check.
    answer = response("ConsultaStatusMDFePorChaveCTe", "<a:Objeto></a:Objeto>");
    client("IMDFe").invoke("ConsultaStatusMDFePorChaveCTe",
                           {in("chaveCTe", std::string("K"))},
                           result(back));
    ASSERT_TRUE(back);
    EXPECT_EQ(int(back->Objeto()), 0);
    EXPECT_TRUE(back->Objeto_Specified());
}

// Feeds texts that do not fit the type of their element and expects a SoapMessageError with the
// right reason. An enumeration text outside the known literals is UnknownLiteral; a bad boolean,
// integer, decimal or date is BadValue.
TEST_F(DocumentCalls, ATextThatIsNoValueOfItsTypeFailsTheReadNamingTheElement)
{
    struct Case
    {
        const char *objeto;
        const char *element;
        SoapMessageError::Reason reason;
    };
    // The upload answers a string; the others are read as the status result of an MDF-e.
    const Case cases[] = {
        {"<a:Objeto>Inexistente</a:Objeto>", "Objeto", SoapMessageError::Reason::UnknownLiteral},
        {"<a:Status>talvez</a:Status>", "Status", SoapMessageError::Reason::BadValue},
        {"<a:CodigoMensagem>1x</a:CodigoMensagem>",
         "CodigoMensagem",
         SoapMessageError::Reason::BadValue},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.objeto);
        answer = response("ConsultaStatusMDFePorChaveCTe", c.objeto);
        // Starts with a filled result, so that a failed read which cleared or replaced it would
        // show in the pointer comparison after the catch.
        auto back = std::make_unique<DIZ::WebService::RetornoOfStatusMDFeCgwIm_SdB>();
        auto *before = back.get();
        try {
            client("IMDFe").invoke("ConsultaStatusMDFePorChaveCTe",
                                   {in("chaveCTe", std::string("K"))},
                                   result(back));
            // Reached only when the call returns normally. It records the failure without leaving
            // the test, so the remaining cases still run.
            ADD_FAILURE() << "no error";
        } catch (const SoapMessageError &e) {
            EXPECT_EQ(e.reason(), c.reason);
            const std::string what = e.what();
            EXPECT_NE(what.find(c.element), std::string::npos) << what;
            EXPECT_NE(what.find("IMDFe.ConsultaStatusMDFePorChaveCTe"), std::string::npos) << what;
            // For an unknown literal the message also has to give the enumeration's name and the
            // text received, since the element name does not say which set of literals was
            // searched.
            if (c.reason == SoapMessageError::Reason::UnknownLiteral) {
                EXPECT_NE(what.find("StatusMDFe"), std::string::npos) << what;
                EXPECT_NE(what.find("Inexistente"), std::string::npos) << what;
            }
        }
        EXPECT_EQ(back.get(), before); // the caller's result is left as it was
    }
    // Decimal, dateTime and Base64 texts.
    const std::pair<std::string, std::string> values[] = {
        {"BuscarFaturasCTePorProtocolo",
         "<a:Objeto xmlns:b=\"" + kDc
             + "Dominio.ObjetosDeValor.WebService.CTe\"><b:Desconto>1,5</b:Desconto></a:Objeto>"},
        {"BuscarFaturasCTePorProtocolo",
         "<a:Objeto xmlns:b=\"" + kDc
             + "Dominio.ObjetosDeValor.WebService.CTe\"><b:Faturas><b:Faturas><b:DataEmissaoFatura>"
               "31/12/2026</b:DataEmissaoFatura></b:Faturas></b:Faturas></a:Objeto>"},
    };
    // A comma is no decimal separator in an XML decimal, and a dateTime starts with the year, so
    // 1,5 and 31/12/2026 are both rejected. The calls pass an empty parameter list, as only the
    // reading matters here.
    for (const auto &[operation, inner] : values) {
        answer = response(operation, inner);
        std::unique_ptr<DIZ::WebService::RetornoOfFaturasCTepIzbOyUQ> back;
        try {
            client("ICTe").invoke(operation, {}, result(back));
            ADD_FAILURE() << "no error for " << inner;
        } catch (const SoapMessageError &e) {
            EXPECT_EQ(e.reason(), SoapMessageError::Reason::BadValue) << e.what();
        }
        // Here the result starts out null and has to stay null, so no half-read record reaches the
        // caller.
        EXPECT_FALSE(back);
    }
    // Registers one more method whose ReturnName makes arquivo the result element. The envelope
    // goes directly to readResponse, with no HTTP exchange; @ is outside the Base64 alphabet.
    interfaces.registerMethodInfo("IMDFe", "BaixarArquivo", "", R"([ReturnName="arquivo"])");
    StreamBody bytes;
    EXPECT_THROW(
        client("IMDFe").readResponse(
            "BaixarArquivo",
            R"(<s:Envelope xmlns:s="http://schemas.xmlsoap.org/soap/envelope/"><s:Body><r><arquivo>@@@</arquivo></r></s:Body></s:Envelope>)",
            {},
            result(bytes)),
        SoapMessageError);
}

// Goes through the ways an exchange can fail and checks the message: it starts with interface,
// operation and address, and holds neither the argument sent nor the HTML of an error page. The
// text of a SOAP fault is the exception and does have to appear.
TEST_F(DocumentCalls, FailedExchangesNameTheCallNeverTheBody)
{
    struct Case
    {
        const char *label;
        int status;
        std::string body;
        int delayMs;
    };
    // Opens the envelope and its Body without closing them. The cases add the closing tags
    // themselves, except the malformed one, which stays open on purpose.
    const std::string envelope
        = R"(<s:Envelope xmlns:s="http://schemas.xmlsoap.org/soap/envelope/"><s:Body>)";
    // The fault comes with status 500 and still has to be read as a fault, unlike the 503 whose
    // body is plain HTML. The slow case stands last because its handler reads status and answer
    // after waking, and a later case would be changing them by then.
    const Case cases[] = {
        {"HTTP error", 503, "<html>fora do ar</html>", 0},
        {"fault",
         500,
         envelope
             + "<s:Fault><faultcode>s:Client</faultcode><faultstring>Chave invalida"
               "</faultstring></s:Fault></s:Body></s:Envelope>",
         0},
        {"malformed", 200, envelope + "<BuscarMDFesResponse>", 0},
        {"not SOAP", 200, "<resposta>ok</resposta>", 0},
        {"DTD",
         200,
         "<!DOCTYPE s:Envelope [<!ENTITY x \"y\">]>" + envelope + "</s:Body></s:Envelope>",
         0},
        {"wrong wrapper",
         200,
         envelope + "<OutraResponse xmlns=\"http://tempuri.org/\"/></s:Body></s:Envelope>",
         0},
        {"slow", 200, response("BuscarMDFes", ""), 800},
    };
    // Not used in the loop; it is the request of the refused call at the end, filled so that a
    // change to it can be noticed.
    D::WebService::MDFe::MDFeManual untouched;
    untouched.setProtocolosDasCargas({5});
    for (const Case &c : cases) {
        SCOPED_TRACE(c.label);
        status = c.status;
        answer = c.body;
        delayMs = c.delayMs;
        std::unique_ptr<DIZ::WebService::RetornoOfPaginacaoOfMDFeUBGeyIFJ51p1vPsU> back;
        try {
            // 77123 is a number found nowhere else in the exchange, so finding it in the message
            // would mean that an argument got in.
            client("IMDFe").invoke("BuscarMDFes",
                                   {in("protocoloIntegracaoCarga", std::int32_t(77123)),
                                    in("tipoDocumentoRetorno", Enum::TipoDocumentoRetorno::PDF),
                                    in("inicio", std::int32_t(0)),
                                    in("limite", std::int32_t(1))},
                                   result(back));
            ADD_FAILURE() << "no error";
        } catch (const SoapError &e) {
            const std::string what = e.what();
            // rfind with start position 0 can match only at the beginning, so a result of 0 means
            // the message starts with this text.
            EXPECT_EQ(what.rfind("IMDFe.BuscarMDFes em " + fake.baseUrl() + "/Servico.svc", 0), 0u)
                << what;
            EXPECT_EQ(what.find("77123"), std::string::npos) << what;
            EXPECT_EQ(what.find("fora do ar"), std::string::npos) << what;
            if (std::string(c.label) == "fault") {
                EXPECT_NE(what.find("Chave invalida"), std::string::npos) << what;
            }
        }
        EXPECT_FALSE(back);
    }
    delayMs = 0;
    TransportSettings refused;
    // Nothing listens on this port, so the connection itself is refused. That has to be reported
    // as Kind::Refused, apart from the failures above, where a server did accept the request.
    refused.url = "http://127.0.0.1:" + std::to_string(FakeHttpServer::closedPort()) + "/x";
    std::unique_ptr<DIZ::WebService::RetornoOfProtocoloMDFeManualUBGeyIFJ> back;
    try {
        SoapClient("IMDFe", refused, interfaces, types)
            .invoke("SolicitarEmissaoMDFe", {in("mdfeManual", &untouched)}, result(back));
        ADD_FAILURE() << "no error";
    } catch (const SoapTransportError &e) {
        EXPECT_EQ(e.kind(), SoapTransportError::Kind::Refused);
        EXPECT_EQ(std::string(e.what()).rfind("IMDFe.SolicitarEmissaoMDFe em ", 0), 0u) << e.what();
    }
    // The request record was lent by address; after the failed call the caller still has it, with
    // its one protocol number.
    EXPECT_EQ(untouched.ProtocolosDasCargas(), (std::vector<std::int32_t>{5}));
}

// Calls through the generated-style proxy classes instead of invoke, then looks into the recorded
// request bodies to see how null, decimal, date and stream arguments were written.
TEST_F(DocumentCalls, TheProxiesSendEachParameterAsItsRegistrationSays)
{
    TransportSettings transport;
    // Sets the address only, so these calls run with the default timeout and not with the 300 ms
    // that client() sets.
    transport.url = fake.baseUrl() + "/Servico.svc";
    answer = response("EnviarImagemCanhoto", "<a:Objeto>true</a:Objeto>");
    // The nullptr stands in the place of dataEntregaNotaCliente, whose element is checked below.
    const auto sent = INFe(transport, interfaces, types)
                          .EnviarImagemCanhoto("1", "2", 3, 4, "t", nullptr, "k", 5, 6, "c");
    ASSERT_TRUE(sent);
    EXPECT_TRUE(sent->Objeto());
    answer = response("AnularCTe", "");
    ICTe(transport, interfaces, types).AnularCTe(9, "d", XSDecimal("10.5"), "c", "a", "s");
    answer = response("AtualizarSituacaoMDFeAquaviario", "");
    IMDFe(transport, interfaces, types)
        .AtualizarSituacaoMDFeAquaviario("K",
                                         Dominio::Enumeradores::StatusMDFe{},
                                         "P",
                                         XSDateTime("2026-03-04T05:06:07Z"),
                                         "m",
                                         "x");
    answer = response("EnviarArquivoXMLCTe", "<a:Objeto>ok</a:Objeto>");
    // The three bytes are 3C 2F 3E in hexadecimal. Split into groups of six bits they are 15, 2,
    // 60 and 62, which Base64 writes as PC8+, the text expected in the fourth request.
    ICTe(transport, interfaces, types).EnviarArquivoXMLCTe(StreamBody{{'<', '/', '>'}});
    const auto received = fake.received();
    // The requests are stored in the order of the calls, so the indexes 0 to 3 below depend on the
    // order of the four calls above.
    ASSERT_EQ(received.size(), 4u);
    // A null argument for this parameter is written as an element marked nil; it is not left out
    // of the request.
    EXPECT_NE(received[0].body.find("<ns1:dataEntregaNotaCliente xsi:nil=\"true\"/>"), std::string::npos)
        << received[0].body;
    EXPECT_NE(received[1].body.find("<ns1:valorCTeSustituicao>10.5</ns1:valorCTeSustituicao>"),
              std::string::npos)
        << received[1].body;
    EXPECT_NE(received[2].body.find("<ns1:dataEvento>2026-03-04T05:06:07Z</ns1:dataEvento>"),
              std::string::npos)
        << received[2].body;
    EXPECT_NE(received[3].body.find("<ns1:arquivo>PC8+</ns1:arquivo>"), std::string::npos)
        << received[3].body;
    EXPECT_EQ(received[3].header("SOAPAction"), "\"http://tempuri.org/ICTe/EnviarArquivoXMLCTe\"");
}

/// A record type that counts its live objects.
template<class R>
class Counted : public R
{
public:
    // Counts default construction, which is how make_unique creates these objects in the test
    // below.
    Counted() { ++live; }
    // The override compiles only if R has a virtual destructor, which is also what makes the count
    // go down when the object is deleted through a pointer to R.
    ~Counted() override { --live; }
    // Each instantiation has a counter of its own, so policies, insurers and persons are counted
    // apart.
    static inline int live = 0;
};

// Builds a chain in which the endorsement owns a policy, the policy an insurer and the insurer a
// person, then checks that destroying the first frees the rest.
TEST_F(DocumentCalls, EndorsementDataFreesItsPolicyInsurerAndPerson)
{
    using Apolice = Counted<D::Embarcador::CTe::ApoliceSeguro>;
    using Seguradora = Counted<D::Embarcador::CTe::Seguradora>;
    using Pessoa = Counted<D::Embarcador::Pessoas::Pessoa>;
    {
        // The inner block ends the life of dados before the second count: three objects are alive
        // inside it and none after it.
        D::Embarcador::CTe::DadosAverbacao dados;
        auto seguradora = std::make_unique<Seguradora>();
        seguradora->setClienteSeguradora(std::make_unique<Pessoa>());
        auto apolice = std::make_unique<Apolice>();
        apolice->setSeguradora(std::move(seguradora));
        dados.setApoliceSeguroAverbacao(std::move(apolice));
        EXPECT_EQ(Apolice::live + Seguradora::live + Pessoa::live, 3);
    }
    EXPECT_EQ(Apolice::live + Seguradora::live + Pessoa::live, 0);

    // A replaced nested record goes back to the caller, alive.
    D::Embarcador::CTe::DadosAverbacao dados;
    dados.setApoliceSeguroAverbacao(std::make_unique<Apolice>());
    // The setter hands back the record it replaces. Both policies are then alive, one owned by
    // dados and one by previous, so the count is 2; resetting previous brings it to 1.
    std::unique_ptr<D::Embarcador::CTe::ApoliceSeguro> previous = dados.setApoliceSeguroAverbacao(
        std::make_unique<Apolice>());
    EXPECT_EQ(Apolice::live, 2);
    ASSERT_TRUE(previous);
    previous.reset();
    EXPECT_EQ(Apolice::live, 1);
}

} // namespace
