// ICargas against a fake endpoint on 127.0.0.1: the requests its calls send, compared exactly, and
// the answers read back.

#include "ICargas.h"

#include "soap/SoapError.h"
#include "support/FakeHttpServer.h"

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <mutex>
#include <thread>

namespace {

using erp::soap::SoapFault;
using erp::soap::SoapMessageError;
using erp::soap::SoapTransportError;
using erp::soap::XSDecimal;
using erp::test::FakeHttpServer;
namespace Carga = Dominio::ObjetosDeValor::WebService::Carga;

// Ends in a slash, so a contract namespace such as "Dominio.ObjetosDeValor.WebService.Carga" can
// be appended as it is to form the full namespace URI.
const std::string kDc = "http://schemas.datacontract.org/2004/07/";
const std::string kArrays = "http://schemas.microsoft.com/2003/10/Serialization/Arrays";
// The start tag is left open on purpose: envelope() appends the ns1 declaration, the optional ns2
// one and the closing bracket. The attribute order and the spacing count, because the requests are
// compared as plain strings.
const std::string kEnvelopeStart
    = R"(<SOAP-ENV:Envelope xmlns:SOAP-ENV="http://schemas.xmlsoap.org/soap/envelope/" )"
      R"(xmlns:xsd="http://www.w3.org/2001/XMLSchema" )"
      R"(xmlns:xsi="http://www.w3.org/2001/XMLSchema-instance")";

/// The service's answer: `result` is the content of `<operation>Result`, in DIZ.WebService
/// under the prefix "a" (the prefix "i" is the schema-instance namespace).
std::string answer(const std::string &operation, const std::string &result)
{
    // Both arguments are pasted in without escaping, so `result` has to be well-formed XML
    // already. Only the prefixes "a" and "i" are in scope inside it; content from another
    // namespace must bring its own declaration, as the tests do with xmlns:b.
    return R"(<s:Envelope xmlns:s="http://schemas.xmlsoap.org/soap/envelope/"><s:Body><)"
           + operation + R"(Response xmlns="http://tempuri.org/"><)" + operation
           + R"(Result xmlns:a="http://schemas.datacontract.org/2004/07/DIZ.WebService" )"
             R"(xmlns:i="http://www.w3.org/2001/XMLSchema-instance">)"
           + result + "</" + operation + "Result></" + operation
           + "Response></s:Body></s:Envelope>";
}

/// The service's answer with a nil result.
std::string nilAnswer(const std::string &operation)
{
    // The result element is present but marked nil. That is a different case from a response with
    // no result element at all, which ANilResultIsNullAndAnAbsentOneIsAnError expects to be
    // rejected.
    return R"(<s:Envelope xmlns:s="http://schemas.xmlsoap.org/soap/envelope/"><s:Body><)"
           + operation + R"(Response xmlns="http://tempuri.org/"><)" + operation
           + R"(Result xmlns:i="http://www.w3.org/2001/XMLSchema-instance" i:nil="true"/></)"
           + operation + "Response></s:Body></s:Envelope>";
}

// Each test gets a fresh fake endpoint and a fresh client pointed at it. The usual order is
// answerWith() first, then the call on `cargas`, then a look at the returned object or at what
// `fake` received. The endpoint gives back the stored reply whatever operation was asked for, so
// the test has to name the matching operation in its answer.
class ICargasCalls : public ::testing::Test
{
protected:
    // GoogleTest runs this once, before the first SetUp(), so the registration is done before any
    // ICargas of this suite exists.
    static void SetUpTestSuite() { RegisterICargas(); }

    void SetUp() override
    {
        // The handler is installed before start(), so the route exists by the time a request can
        // arrive. It runs on a server thread while the test body runs on its own, which is why the
        // reply and its delay are read under the mutex.
        fake.server().Post("/Cargas.svc", [this](const httplib::Request &, httplib::Response &res) {
            std::string body;
            int delayMs = 0;
            {
                // The values are copied and the lock is dropped before the sleep. Holding it
                // through the delay would block answerWith() in the test thread for that long.
                std::lock_guard lock(mutex);
                body = reply;
                delayMs = replyDelayMs;
            }
            if (delayMs)
                std::this_thread::sleep_for(std::chrono::milliseconds(delayMs));
            // SOAP 1.1 over HTTP sends a fault with status 500, so the status follows from the
            // body: "<s:Fault>" contains ":Fault>" and switches it, and other replies keep the
            // success status. A test therefore has to write its fault element with a prefix to get
            // the 500.
            if (body.find(":Fault>") != std::string::npos)
                res.status = 500;
            res.set_content(body, "text/xml; charset=utf-8");
        });
        fake.start();
        erp::soap::TransportSettings transport;
        transport.url = fake.baseUrl() + "/Cargas.svc";
        // Two seconds bounds a call that gets no answer. It is also well above the 700 ms delay
        // used further down, so the timeout test has to lower the limit before that delay can trip
        // it.
        transport.totalTimeoutMs = 2000;
        cargas = std::make_unique<ICargas>(transport);
    }

    // The reply stays in force for every later request until the next call replaces it. Body and
    // delay change together under one lock, and leaving out the delay sets it back to 0, so a slow
    // answer does not carry over to the next one.
    void answerWith(std::string body, int delayMs = 0)
    {
        std::lock_guard lock(mutex);
        reply = std::move(body);
        replyDelayMs = delayMs;
    }
    struct Sent
    {
        std::string body;
        std::string soapAction;
    };
    Sent lastRequest() const
    {
        const auto received = fake.received();
        if (received.empty())
            return {};
        return {received.back().body, received.back().header("SOAPAction")};
    }

    // Guards `reply` and `replyDelayMs`. Members are destroyed in reverse order, so `cargas` goes
    // first, then `fake`, and only then the state that the handler reaches through `this`.
    // Declaring `fake` above these three would let them die before the server object.
    std::mutex mutex;
    std::string reply;
    int replyDelayMs = 0;
    FakeHttpServer fake;
    std::unique_ptr<ICargas> cargas;
};

/// One call and the request it must send: the body inside the envelope, whose only namespace
/// besides the target's (ns1) is the content's (ns2), if any.
struct GoldenCase
{
    // Has to be the exact operation name, because the loop uses it three times: to build the nil
    // answer, to form the expected SOAPAction and to label a failure.
    const char *name;
    // The lambdas capture the test's local objects by reference, so those objects must be declared
    // before the table and live as long as it does.
    std::function<void()> call;
    // An empty string means that the expected envelope declares no ns2 at all, as for operations
    // that take only simple values or a null object.
    std::string contentNamespace;
    std::string body;
};

std::string envelope(const std::string &contentNamespace, const std::string &body)
{
    return R"(<?xml version="1.0" encoding="utf-8"?>)" + kEnvelopeStart
           + R"( xmlns:ns1="http://tempuri.org/")"
           + (contentNamespace.empty() ? "" : R"( xmlns:ns2=")" + contentNamespace + "\"")
           + "><SOAP-ENV:Body>" + body + "</SOAP-ENV:Body></SOAP-ENV:Envelope>";
}

TEST_F(ICargasCalls, RequestsGoOutAsTheContractWritesThem)
{
    // Named objects are needed here because AtualizarFaixaTemperatura takes its limits by pointer,
    // where null stands for a nil element, while CriarFaixaTemperatura takes the same values
    // directly.
    const XSDecimal inicial("-2.5");
    const XSDecimal final_("4");
    Carga::Protocolos primeiro;
    // Just one field is set, and the ConfirmarFrete case expects just that one element: fields of
    // this record that were not set are left out of the request, not sent as nil or zero.
    primeiro.setprotocoloIntegracaoCarga(5501);
    Carga::ArrayOfProtocolos protocolos;
    // The two items differ in what they set, 5501 alone against 5502 with 7702, so the
    // VincularCargas case shows that omission is decided per item and not for the whole array.
    protocolos.push_back(std::make_unique<Carga::Protocolos>());
    protocolos.back()->setprotocoloIntegracaoCarga(5501);
    protocolos.push_back(std::make_unique<Carga::Protocolos>());
    protocolos.back()->setprotocoloIntegracaoCarga(5502);
    protocolos.back()->setprotocoloIntegracaoPedido(7702);
    Dominio::ObjetosDeValor::WebService::Carregamento::EncaixeRetira::Carregamento encaixe;
    encaixe.setDataHoraEncaixe("2026-12-17T08:00:00");
    Dominio::ObjetosDeValor::Embarcador::Carga::Carregamento carregamento;
    carregamento.setNumeroCarregamento("C-88");
    Carga::Booking booking;
    // This type is filled through plain members, and its unset members are expected in the request
    // as well: ProtocolReferenceIntegration and ClientReference as empty elements, TypeOfTransport
    // as 0, and Status, Portage and Container as nil.
    booking.FReference = "BKG-1";
    booking.FModeOfTransport = 2;
    Carga::ArrayOfPostagemCorreios postagens;
    postagens.push_back(std::make_unique<Carga::PostagemCorreios>());
    postagens.back()->setPLP("PLP-3");
    // Setting an empty string still counts as setting the field, so <ns2:NumeroEtiqueta/> is
    // expected. It also comes before PLP although it is set after it: the element order does not
    // follow the order of the setter calls.
    postagens.back()->setNumeroEtiqueta("");

    // Besides the element names, the table pins how values are written: the decimal 1234.50 loses
    // its trailing zero and becomes 1234.5, an enumeration goes out as its name, false as the
    // word, a null pointer or std::nullopt as xsi:nil="true", and an operation without parameters
    // as one self-closed element.
    const GoldenCase cases[] = {
        {"AverbarCarga",
         [&] {
             cargas->AverbarCarga(17,
                                  3,
                                  "BK-9",
                                  4,
                                  "OS-12",
                                  Dominio::Enumeradores::FormaAverbacaoCTE::Provisoria,
                                  XSDecimal("1234.50"));
         },
         "",
         R"(<ns1:AverbarCarga><ns1:protocoloIntegracaoCarga>17)"
         R"(</ns1:protocoloIntegracaoCarga><ns1:codigoBooking>3</ns1:codigoBooking>)"
         R"(<ns1:numeroBooking>BK-9</ns1:numeroBooking><ns1:codigoOrdemServico>4)"
         R"(</ns1:codigoOrdemServico><ns1:numeroOrgemServico>OS-12)"
         R"(</ns1:numeroOrgemServico><ns1:forma>Provisoria</ns1:forma>)"
         R"(<ns1:novoValorMercadoria>1234.5</ns1:novoValorMercadoria></ns1:AverbarCarga>)"},
        {"CriarFaixaTemperatura",
         [&] { cargas->CriarFaixaTemperatura("F1", "Resfriados", inicial, final_); },
         "",
         R"(<ns1:CriarFaixaTemperatura><ns1:codigoIntegracao>F1</ns1:codigoIntegracao>)"
         R"(<ns1:descricao>Resfriados</ns1:descricao><ns1:faixaInicial>-2.5)"
         R"(</ns1:faixaInicial><ns1:faixaFinal>4</ns1:faixaFinal>)"
         R"(</ns1:CriarFaixaTemperatura>)"},
        {"AtualizarFaixaTemperatura",
         [&] { cargas->AtualizarFaixaTemperatura("F1", "Resfriados", nullptr, &final_); },
         "",
         R"(<ns1:AtualizarFaixaTemperatura><ns1:codigoIntegracao>F1</ns1:codigoIntegracao>)"
         R"(<ns1:descricao>Resfriados</ns1:descricao><ns1:faixaInicial xsi:nil="true"/>)"
         R"(<ns1:faixaFinal>4</ns1:faixaFinal></ns1:AtualizarFaixaTemperatura>)"},
        {"BuscarCargasPorTransportador",
         [&] { cargas->BuscarCargasPorTransportador(); },
         "",
         R"(<ns1:BuscarCargasPorTransportador/>)"},
        {"AgruparCargas",
         [&] {
             // The items of a plain integer list are elements named "int" in the serialization
             // arrays namespace, so this case needs ns2 although no contract record is involved.
             cargas->AgruparCargas({101, 102});
         },
         kArrays,
         R"(<ns1:AgruparCargas><ns1:ProtocoloCargas><ns2:int>101</ns2:int><ns2:int>102)"
         R"(</ns2:int></ns1:ProtocoloCargas></ns1:AgruparCargas>)"},
        {"VincularCargas",
         [&] { cargas->VincularCargas(protocolos); },
         kDc + "Dominio.ObjetosDeValor.WebService.Carga",
         R"(<ns1:VincularCargas><ns1:protocolos><ns2:Protocolos>)"
         R"(<ns2:protocoloIntegracaoCarga>5501</ns2:protocoloIntegracaoCarga>)"
         R"(</ns2:Protocolos><ns2:Protocolos><ns2:protocoloIntegracaoCarga>5502)"
         R"(</ns2:protocoloIntegracaoCarga><ns2:protocoloIntegracaoPedido>7702)"
         R"(</ns2:protocoloIntegracaoPedido></ns2:Protocolos></ns1:protocolos>)"
         R"(</ns1:VincularCargas>)"},
        {"GerarEncaixeRetira",
         [&] { cargas->GerarEncaixeRetira(&encaixe); },
         kDc + "Dominio.ObjetosDeValor.WebService.Carregamento.EncaixeRetira",
         R"(<ns1:GerarEncaixeRetira><ns1:carregamentoIntegracao>)"
         R"(<ns2:DataHoraEncaixe>2026-12-17T08:00:00</ns2:DataHoraEncaixe>)"
         R"(</ns1:carregamentoIntegracao></ns1:GerarEncaixeRetira>)"},
        {"GerarCarregamento",
         [&] { cargas->GerarCarregamento(&carregamento); },
         kDc + "Dominio.ObjetosDeValor.Embarcador.Carga",
         R"(<ns1:GerarCarregamento><ns1:carregamento><ns2:NumeroCarregamento>C-88)"
         R"(</ns2:NumeroCarregamento></ns1:carregamento></ns1:GerarCarregamento>)"},
        {"BuscarDocumentacao",
         [&] { cargas->BuscarDocumentacao(nullptr); },
         "",
         R"(<ns1:BuscarDocumentacao><ns1:protocolo xsi:nil="true"/>)"
         R"(</ns1:BuscarDocumentacao>)"},
        {"ConfirmarFrete",
         [&] { cargas->ConfirmarFrete(&primeiro); },
         kDc + "Dominio.ObjetosDeValor.WebService.Carga",
         R"(<ns1:ConfirmarFrete><ns1:protocolo><ns2:protocoloIntegracaoCarga>5501)"
         R"(</ns2:protocoloIntegracaoCarga></ns1:protocolo></ns1:ConfirmarFrete>)"},
        {"RecebimentoBooking",
         [&] { cargas->RecebimentoBooking(&booking); },
         kDc + "Dominio.ObjetosDeValor.WebService.Carga",
         R"(<ns1:RecebimentoBooking><ns1:booking><ns2:ProtocolReferenceIntegration/>)"
         R"(<ns2:ClientReference/><ns2:Reference>BKG-1</ns2:Reference>)"
         R"(<ns2:ModeOfTransport>2</ns2:ModeOfTransport><ns2:TypeOfTransport>0)"
         R"(</ns2:TypeOfTransport><ns2:Status xsi:nil="true"/>)"
         R"(<ns2:Portage xsi:nil="true"/><ns2:Container xsi:nil="true"/></ns1:booking>)"
         R"(</ns1:RecebimentoBooking>)"},
        {"BuscarCargasPorTransportadorV2",
         [&] { cargas->BuscarCargasPorTransportadorV2(std::nullopt); },
         "",
         R"(<ns1:BuscarCargasPorTransportadorV2>)"
         R"(<ns1:naoRetornarCargasComplementares xsi:nil="true"/>)"
         R"(</ns1:BuscarCargasPorTransportadorV2>)"},
        {"AtualizarPLPeObejtoPostalCorreios",
         [&] { cargas->AtualizarPLPeObejtoPostalCorreios(postagens); },
         kDc + "Dominio.ObjetosDeValor.WebService.Carga",
         R"(<ns1:AtualizarPLPeObejtoPostalCorreios><ns1:postagensCorreios>)"
         R"(<ns2:PostagemCorreios><ns2:NumeroEtiqueta/><ns2:PLP>PLP-3</ns2:PLP>)"
         R"(</ns2:PostagemCorreios></ns1:postagensCorreios>)"
         R"(</ns1:AtualizarPLPeObejtoPostalCorreios>)"},
        {"InformarSeparacaoMercadoria",
         [&] { cargas->InformarSeparacaoMercadoria(5501, 80, false); },
         "",
         R"(<ns1:InformarSeparacaoMercadoria><ns1:protocolo>5501</ns1:protocolo>)"
         R"(<ns1:percentualSeparacao>80</ns1:percentualSeparacao>)"
         R"(<ns1:separacaoMercadoriaConfirmada>false</ns1:separacaoMercadoriaConfirmada>)"
         R"(</ns1:InformarSeparacaoMercadoria>)"},
    };
    for (const GoldenCase &c : cases) {
        SCOPED_TRACE(c.name);
        // A nil result fits any operation, so one helper answers the whole table. What the calls
        // return is ignored here; reading answers is left to the tests below.
        answerWith(nilAnswer(c.name));
        // Drops the requests of the earlier cases, so the count of one and received[0] refer to
        // the call made next.
        fake.clearReceived();
        c.call();
        const auto received = fake.received();
        // Has to be an ASSERT because received[0] is read right after it. It also catches a call
        // that sends its request twice.
        ASSERT_EQ(received.size(), 1u);
        EXPECT_EQ(received[0].header("SOAPAction"),
                  std::string("\"http://tempuri.org/ICargas/") + c.name + "\"");
        // A plain string comparison: a change of prefix, attribute order, whitespace or
        // empty-element style fails here even if the XML still means the same.
        EXPECT_EQ(received[0].body, envelope(c.contentNamespace, c.body));
    }
}

TEST_F(ICargasCalls, AdicionarCargaReadsBackBothProtocolNumbers)
{
    // The answer mixes two namespaces: the wrapper fields are under "a", while the content of
    // Objeto is under "b", declared on Objeto itself. It also holds two nil elements of different
    // kinds, a string and an object, whose reading is checked separately below.
    answerWith(
        answer("AdicionarCarga",
               R"(<a:CodigoMensagem>0</a:CodigoMensagem><a:DataRetorno>17/12/2026 09:12:00)"
               R"(</a:DataRetorno><a:Mensagem i:nil="true"/><a:Objeto xmlns:b=")"
                   + kDc
                   + R"(Dominio.ObjetosDeValor.WebService.Carga"><b:Destinatario i:nil="true"/>)"
                     R"(<b:protocoloIntegracaoCarga>5501</b:protocoloIntegracaoCarga>)"
                     R"(<b:protocoloIntegracaoPedido>7702</b:protocoloIntegracaoPedido>)"
                     R"(</a:Objeto><a:Status>true</a:Status>)"));
    Carga::CargaIntegracao carga;
    carga.setNumeroCarga("C-1");
    const auto retorno = cargas->AdicionarCarga(&carga);
    ASSERT_NE(retorno, nullptr);
    EXPECT_TRUE(retorno->Status());
    EXPECT_EQ(retorno->CodigoMensagem(), 0);
    EXPECT_EQ(retorno->DataRetorno(), "17/12/2026 09:12:00");
    // A nil string is read as an empty one, so the text alone does not tell the two apart.
    EXPECT_TRUE(retorno->Mensagem().empty());
    ASSERT_NE(retorno->Objeto(), nullptr);
    EXPECT_EQ(retorno->Objeto()->protocoloIntegracaoCarga(), 5501);
    EXPECT_EQ(retorno->Objeto()->protocoloIntegracaoPedido(), 7702);
    // A nil object field, unlike a nil string, comes back as a null pointer, so callers have to
    // test it before use.
    EXPECT_EQ(retorno->Objeto()->Destinatario(), nullptr);
}

TEST_F(ICargasCalls, BuscaTiposDeOperacaoReadsAPageAndItsTotal)
{
    const std::string carga = kDc + "Dominio.ObjetosDeValor.Embarcador.Carga";
    // The page holds two items while the total says 40, so a reader that took the total from the
    // number of items would fail. One description has a non-ASCII letter, to check that UTF-8 text
    // arrives unchanged.
    answerWith(answer("BuscaTiposDeOperacao",
                      R"(<a:CodigoMensagem>0</a:CodigoMensagem><a:Objeto><a:Itens xmlns:b=")" + carga
                          + R"("><b:TipoOperacao><b:CodigoIntegracao>VEN</b:CodigoIntegracao>)"
                            R"(<b:Descricao>Venda</b:Descricao></b:TipoOperacao><b:TipoOperacao>)"
                            R"(<b:CodigoIntegracao>TRF</b:CodigoIntegracao><b:Descricao>)"
                            R"(Transferência</b:Descricao></b:TipoOperacao></a:Itens>)"
                            R"(<a:NumeroTotalDeRegistro>40</a:NumeroTotalDeRegistro></a:Objeto>)"
                            R"(<a:Status>true</a:Status>)"));
    const auto retorno = cargas->BuscaTiposDeOperacao(0, 2);
    ASSERT_NE(retorno, nullptr);
    ASSERT_NE(retorno->Objeto(), nullptr);
    EXPECT_EQ(retorno->Objeto()->NumeroTotalDeRegistro(), 40);
    const auto &itens = retorno->Objeto()->Itens();
    // The size is asserted first because both items are then reached by index.
    ASSERT_EQ(itens.size(), 2u);
    EXPECT_EQ(itens[0]->CodigoIntegracao(), "VEN");
    EXPECT_EQ(itens[1]->Descricao(), "Transferência");
    // A substring is enough here, as the full envelope is compared in the request table; this
    // shows that 0 and 2 went out in the order inicio, limite.
    EXPECT_NE(fake.received().back().body.find(
                  "<ns1:inicio>0</ns1:inicio><ns1:limite>2</ns1:limite>"),
              std::string::npos);
}

TEST_F(ICargasCalls, EnumerationAndStringListResultsAreRead)
{
    // CodigoMensagem and Mensagem are missing from this answer, and the call is still expected to
    // succeed: an absent wrapper field is not an error.
    answerWith(answer("SolicitarCancelamentoDaCarga",
                      R"(<a:Objeto>EmCancelamento</a:Objeto><a:Status>true</a:Status>)"));
    const auto cancelamento = cargas->SolicitarCancelamentoDaCarga(5501, "Pedido duplicado", "ANA");
    ASSERT_NE(cancelamento, nullptr);
    // The flag shows that the value was really read from the answer and is not just what the
    // enumeration member held beforehand.
    EXPECT_TRUE(cancelamento->Objeto_Specified());
    EXPECT_EQ(cancelamento->Objeto(),
              Dominio::ObjetosDeValor::Embarcador::Enumeradores::RetornoSolicitacaoCancelamento::
                  EmCancelamento);

    // Replaces the previous answer before the second call on the same client. The strings are
    // elements named "string" in the arrays namespace, which is why kArrays is bound to "b" here.
    answerWith(answer("BuscarListaReciboValePedagio",
                      R"(<a:Objeto xmlns:b=")" + kArrays
                          + R"("><b:string>REC-1</b:string><b:string>REC-2</b:string></a:Objeto>)"
                            R"(<a:Status>true</a:Status>)"));
    const auto recibos = cargas->BuscarListaReciboValePedagio(5501);
    ASSERT_NE(recibos, nullptr);
    EXPECT_EQ(recibos->Objeto(), (std::vector<std::string>{"REC-1", "REC-2"}));
}

TEST_F(ICargasCalls, AStatusOfFalseComesBackAsSentWithoutAnError)
{
    // The service can refuse a request in a normal response. The call then returns the object as
    // usual, so a caller has to look at Status() and Mensagem() and cannot rely on an exception.
    answerWith(answer("ConfirmarFrete",
                      R"(<a:CodigoMensagem>300</a:CodigoMensagem><a:Mensagem>Frete já )"
                      R"(confirmado para a carga.</a:Mensagem><a:Objeto>false</a:Objeto>)"
                      R"(<a:Status>false</a:Status>)"));
    Carga::Protocolos protocolo;
    protocolo.setprotocoloIntegracaoCarga(5501);
    const auto retorno = cargas->ConfirmarFrete(&protocolo);
    ASSERT_NE(retorno, nullptr);
    // Tells a false that was sent from a Status element that was missing, since Status() alone
    // could give false for both.
    EXPECT_TRUE(retorno->Status_Specified());
    EXPECT_FALSE(retorno->Status());
    EXPECT_EQ(retorno->CodigoMensagem(), 300);
    EXPECT_EQ(retorno->Mensagem(), "Frete já confirmado para a carga.");
}

TEST_F(ICargasCalls, ANilResultIsNullAndAnAbsentOneIsAnError)
{
    answerWith(nilAnswer("FecharCarga"));
    EXPECT_EQ(cargas->FecharCarga(5501), nullptr);

    // The response wrapper is there but has no FecharCargaResult inside. Returning null for it
    // would make it look like the nil result above.
    answerWith(R"(<s:Envelope xmlns:s="http://schemas.xmlsoap.org/soap/envelope/"><s:Body>)"
               R"(<FecharCargaResponse xmlns="http://tempuri.org/"/></s:Body></s:Envelope>)");
    try {
        cargas->FecharCarga(5501);
        // Reached only if nothing was thrown. An exception of another type is not caught here and
        // fails the test through GoogleTest.
        ADD_FAILURE() << "a response without FecharCargaResult was accepted";
    } catch (const SoapMessageError &error) {
        EXPECT_EQ(error.reason(), SoapMessageError::Reason::NoResult);
    }
}

// Three independent failures, each with its own exception type or reason, run on one client. The
// timeout part comes last because it changes the client's settings for the rest of the test.
TEST_F(ICargasCalls, FaultsUnknownLiteralsAndSlowAnswersFail)
{
    // This body makes the handler answer with status 500, so the test also shows that the fault
    // inside is reported as a SoapFault and not as a mere HTTP failure.
    answerWith(R"(<s:Envelope xmlns:s="http://schemas.xmlsoap.org/soap/envelope/"><s:Body>)"
               R"(<s:Fault><faultcode>s:Client</faultcode><faultstring xml:lang="pt-BR">)"
               R"(Protocolo da carga inválido</faultstring></s:Fault></s:Body></s:Envelope>)");
    try {
        cargas->ConfirmarIntegracaoCarregamento(9);
        ADD_FAILURE() << "the fault was not reported";
    } catch (const SoapFault &fault) {
        EXPECT_EQ(fault.faultString(), "Protocolo da carga inválido");
        // The code is kept as written in the answer, prefix included.
        EXPECT_EQ(fault.faultCode(), "s:Client");
    }

    // "Estornada" is not a value the result's enumeration knows. The error is expected to carry
    // the offending text, so a log can show what the service sent.
    answerWith(answer("SolicitarCancelamentoDoPedido",
                      R"(<a:Objeto>Estornada</a:Objeto><a:Status>true</a:Status>)"));
    try {
        cargas->SolicitarCancelamentoDoPedido(7702, "");
        ADD_FAILURE() << "an unknown literal was accepted";
    } catch (const SoapMessageError &error) {
        EXPECT_EQ(error.reason(), SoapMessageError::Reason::UnknownLiteral);
        EXPECT_EQ(error.text(), "Estornada");
    }

    // Starts from the client's current settings and changes one value, so the URL set in SetUp()
    // is kept. The lambda is called on the spot and its result passed to setTransport().
    cargas->client().setTransport([&] {
        erp::soap::TransportSettings transport = cargas->client().transport();
        transport.totalTimeoutMs = 200;
        return transport;
    }());
    // 700 ms lies between the new limit of 200 and the earlier one of 2000, so a timeout here
    // proves that the new setting is the one in use.
    answerWith(nilAnswer("BuscarDiarioBordo"), 700);
    try {
        cargas->BuscarDiarioBordo(5501);
        ADD_FAILURE() << "the slow answer was waited for";
    } catch (const SoapTransportError &error) {
        EXPECT_EQ(error.kind(), SoapTransportError::Kind::TimedOut);
    }
}

} // namespace
