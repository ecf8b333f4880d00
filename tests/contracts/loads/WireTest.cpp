// The load-service records on the wire: requests written exactly as the service expects them, and
// responses as the service sends them.

#include "LoadServiceTypes.h"
#include "soap/SoapClient.h"
#include "soap/SoapError.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace {

using namespace erp::soap;
namespace Carga = Dominio::ObjetosDeValor::WebService::Carga;
namespace Enumeradores = Dominio::ObjetosDeValor::Embarcador::Enumeradores;
namespace EmbarcadorCarga = Dominio::ObjetosDeValor::Embarcador::Carga;
namespace Pessoas = Dominio::ObjetosDeValor::Embarcador::Pessoas;
namespace WS = DIZ::WebService;

// The name under which the interface is registered and by which each SoapClient of these tests
// finds it.
const char *const kProbe = "ILoadServiceProbe";

/// A document/literal interface in the service's own namespace, through which single records are
/// written as a parameter and read as a result.
class LoadServiceWire : public ::testing::Test
{
protected:
    // Runs once before the first test of the fixture. It fills the process-wide registries, which
    // SoapClient(kProbe) uses because it is given none of its own.
    static void SetUpTestSuite()
    {
        RegisterLoadServiceTypes();
        InvokableRegistry &interfaces = InvokableRegistry::instance();
        interfaces.registerInterface(kProbe, "http://tempuri.org/", "utf-8");
        // Document style shows in the expected bodies: parameters carry the ns1 prefix, and there
        // is no encodingStyle attribute.
        interfaces.registerInvokeOptions(kProbe, ioDocument);
    }

    /// The request body that sends `record` as the one parameter `valor` of `Enviar`.
    template<class R>
    std::string request(const std::unique_ptr<R> &record)
    {
        // Builds the envelope without sending it. The record is passed by reference and stays with
        // the test.
        return SoapClient(kProbe).buildRequest("Enviar", {in("valor", record)}).body;
    }

    /// Reads `content` as the result element of a `Consultar` response into `record`.
    template<class R>
    void read(const std::string &content, std::unique_ptr<R> &record)
    {
        // The content is inserted as it stands, so it must be well-formed XML. It can use the
        // prefixes a and i; a test that needs another prefix declares it on its own elements.
        const std::string body
            = "<s:Envelope xmlns:s=\"http://schemas.xmlsoap.org/soap/envelope/\"><s:Body>"
              "<ConsultarResponse xmlns=\"http://tempuri.org/\">"
              "<ConsultarResult xmlns:a=\"http://schemas.datacontract.org/2004/07/DIZ.WebService\""
              " xmlns:i=\"http://www.w3.org/2001/XMLSchema-instance\">"
              + content + "</ConsultarResult></ConsultarResponse></s:Body></s:Envelope>";
        // No request is made: the text goes straight to the response parser. The record pointer is
        // filled when the response is accepted, and tests that expect a refusal check that it is
        // still null.
        SoapClient(kProbe).readResponse("Consultar", body, {}, result(record));
    }
};

// Stops before the closing bracket of the Envelope tag, so each test can add the namespaces its
// records need and then close the tag itself.
const std::string kHead
    = "<?xml version=\"1.0\" encoding=\"utf-8\"?><SOAP-ENV:Envelope"
      " xmlns:SOAP-ENV=\"http://schemas.xmlsoap.org/soap/envelope/\""
      " xmlns:xsd=\"http://www.w3.org/2001/XMLSchema\""
      " xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\" xmlns:ns1=\"http://tempuri.org/\"";
// Begins with a space because it is appended directly to the attributes of kHead. Records from
// other namespaces spell out their own ns2 declaration.
const std::string kCargaNs = " xmlns:ns2=\"http://schemas.datacontract.org/2004/07/"
                             "Dominio.ObjetosDeValor.WebService.Carga\"";
// Closes the valor and Enviar elements that each expected text opens, then the body and the
// envelope.
const std::string kTail = "</ns1:valor></ns1:Enviar></SOAP-ENV:Body></SOAP-ENV:Envelope>";

// Setters mark their field, and unmarked optional fields leave no element at all, not even an
// empty or nil one.
TEST_F(LoadServiceWire, LoadIntegrationSendsOnlyWhatWasSet)
{
    auto carga = std::make_unique<Carga::CargaIntegracao>();
    carga->setNumeroCarga("C-100");
    carga->setNumeroPedidoEmbarcador("P-7");
    EXPECT_EQ(
        request(carga),
        kHead + kCargaNs
            + "><SOAP-ENV:Body><ns1:Enviar><ns1:valor><ns2:NumeroCarga>C-100</ns2:NumeroCarga>"
              "<ns2:NumeroPedidoEmbarcador>P-7</ns2:NumeroPedidoEmbarcador>"
            + kTail);
}

// A booking has plain members without presence flags. Fields never assigned still go out: as an
// empty element, as 0, or as a nil element, depending on their type. Only Reference has content
// here.
TEST_F(LoadServiceWire, BookingSendsEveryFieldInDeclaredOrder)
{
    auto booking = std::make_unique<Carga::Booking>();
    booking->FReference = "BK-1";
    EXPECT_EQ(request(booking),
              kHead + kCargaNs
                  + "><SOAP-ENV:Body><ns1:Enviar><ns1:valor><ns2:ProtocolReferenceIntegration/>"
                    "<ns2:ClientReference/><ns2:Reference>BK-1</ns2:Reference>"
                    "<ns2:ModeOfTransport>0</ns2:ModeOfTransport>"
                    "<ns2:TypeOfTransport>0</ns2:TypeOfTransport><ns2:Status xsi:nil=\"true\"/>"
                    "<ns2:Portage xsi:nil=\"true\"/><ns2:Container xsi:nil=\"true\"/>"
                  + kTail);
}

// The setters run in the opposite order to the expected text, which shows that the output follows
// the descriptor. Capital R has a lower character code than small p, so Remetente comes first.
TEST_F(LoadServiceWire, CapitalsComeBeforeSmallLettersAndNestedRecordsKeepTheirNamespace)
{
    auto protocolos = std::make_unique<Carga::Protocolos>();
    auto remetente = std::make_unique<Pessoas::Pessoa>();
    remetente->setCPFCNPJ("12345678000190");
    protocolos->setprotocoloIntegracaoCarga(42);
    // The record takes ownership and the local pointer is empty afterwards. On the wire the
    // element name belongs to the outer record's namespace, ns2, while the fields inside it use
    // ns3, that of their own type.
    protocolos->setRemetente(std::move(remetente));
    EXPECT_EQ(
        request(protocolos),
        kHead + kCargaNs
            + " xmlns:ns3=\"http://schemas.datacontract.org/2004/07/"
              "Dominio.ObjetosDeValor.Embarcador.Pessoas\"><SOAP-ENV:Body><ns1:Enviar>"
              "<ns1:valor><ns2:Remetente><ns3:CPFCNPJ>12345678000190</ns3:CPFCNPJ>"
              "</ns2:Remetente><ns2:protocoloIntegracaoCarga>42</ns2:protocoloIntegracaoCarga>"
            + kTail);
}

// The two free values carry xsi:type because the field alone does not tell what they hold; the
// decimal has a fixed type and goes without. The setter order again differs from the wire order.
TEST_F(LoadServiceWire, RouteFreightSendsItsTwoFreeValuesWithTheirTypes)
{
    auto rota = std::make_unique<Dominio::ObjetosDeValor::Embarcador::Frete::FreteRota>();
    rota->settabelas(AnyValue(std::string("T1")));
    rota->setrotaSemFrete(AnyValue(true));
    rota->setValorPedagio(std::make_unique<XSDecimal>("12.5"));
    EXPECT_EQ(request(rota),
              kHead
                  + " xmlns:ns2=\"http://schemas.datacontract.org/2004/07/"
                    "Dominio.ObjetosDeValor.Embarcador.Frete\"><SOAP-ENV:Body><ns1:Enviar>"
                    "<ns1:valor><ns2:ValorPedagio>12.5</ns2:ValorPedagio>"
                    "<ns2:rotaSemFrete xsi:type=\"xsd:boolean\">true</ns2:rotaSemFrete>"
                    "<ns2:tabelas xsi:type=\"xsd:string\">T1</ns2:tabelas>"
                  + kTail);
}

// The wrapper element takes the record's namespace, while each item is named after the enumeration
// and takes that type's namespace. Days are sent as literal names, not as ordinals.
TEST_F(LoadServiceWire, DeliveryRestrictionDaysTravelAsAnArrayOfDayNames)
{
    auto carga = std::make_unique<Carga::CargaIntegracao>();
    carga->setDiasRestricaoEntrega(
        {Enumeradores::DiaSemana::Segunda, Enumeradores::DiaSemana::Sexta});
    EXPECT_EQ(request(carga),
              kHead + kCargaNs
                  + " xmlns:ns3=\"http://schemas.datacontract.org/2004/07/"
                    "Dominio.ObjetosDeValor.Embarcador.Enumeradores\"><SOAP-ENV:Body><ns1:Enviar>"
                    "<ns1:valor><ns2:DiasRestricaoEntrega><ns3:DiaSemana>Segunda</ns3:DiaSemana>"
                    "<ns3:DiaSemana>Sexta</ns3:DiaSemana></ns2:DiasRestricaoEntrega>"
                  + kTail);
}

// The enumerator is spelled without the cedilla, so the literal on the wire comes from the
// registered text and not from the C++ name. The two octal escapes are the UTF-8 bytes of the
// letter; an octal escape ends after three digits, so the following "a" stays a letter.
TEST_F(LoadServiceWire, SavingsAccountIsSentWithItsCedilla)
{
    auto conta = std::make_unique<Pessoas::DadosBancarios>();
    conta->setTipoContaBanco(Enumeradores::TipoContaBanco::Poupanca);
    EXPECT_EQ(request(conta),
              kHead
                  + " xmlns:ns2=\"http://schemas.datacontract.org/2004/07/"
                    "Dominio.ObjetosDeValor.Embarcador.Pessoas\"><SOAP-ENV:Body><ns1:Enviar>"
                    "<ns1:valor><ns2:TipoContaBanco>Poupan\303\247a</ns2:TipoContaBanco>"
                  + kTail);
}

// The schedules keep the order in which they were added. Voyage and schedule share one namespace,
// so no third prefix is declared.
TEST_F(LoadServiceWire, VoyageSendsEachScheduleAsAScheduleElement)
{
    auto viagem = std::make_unique<EmbarcadorCarga::Viagem>();
    viagem->setDescricao("Santos - Manaus");
    std::vector<std::unique_ptr<EmbarcadorCarga::Schedule>> schedules;
    for (const char *data : {"2024-03-01", "2024-03-09"}) {
        auto schedule = std::make_unique<EmbarcadorCarga::Schedule>();
        schedule->setDataPrevisaoSaidaNavio(data);
        schedule->setETSConfirmado(true);
        // The pointers cannot be copied, so each schedule is moved into the list, and the list is
        // then moved into the voyage.
        schedules.push_back(std::move(schedule));
    }
    viagem->setSchedules(std::move(schedules));
    const std::string schedule
        = "<ns2:Schedule><ns2:DataPrevisaoSaidaNavio>%</ns2:DataPrevisaoSaidaNavio>"
          "<ns2:ETSConfirmado>true</ns2:ETSConfirmado></ns2:Schedule>";
    // Works on a copy of the template, so the percent sign is still there for the next call.
    const auto on = [&](const std::string &date) {
        std::string s = schedule;
        return s.replace(s.find('%'), 1, date);
    };
    EXPECT_EQ(request(viagem),
              kHead
                  + " xmlns:ns2=\"http://schemas.datacontract.org/2004/07/"
                    "Dominio.ObjetosDeValor.Embarcador.Carga\"><SOAP-ENV:Body><ns1:Enviar>"
                    "<ns1:valor><ns2:Descricao>Santos - Manaus</ns2:Descricao><ns2:Schedules>"
                  + on("2024-03-01") + on("2024-03-09") + "</ns2:Schedules>" + kTail);
}

// By value alone a caller cannot tell a nil int from a sent 0, or a nil string from an empty one:
// both are marked as present. For a record the null pointer tells them apart.
TEST_F(LoadServiceWire, ANilElementIsPresentExceptForObjects)
{
    std::unique_ptr<WS::RetornoOfPaginacaoOfint51p1vPsU> retorno;
    read(R"(<a:CodigoMensagem i:nil="true"/><a:DataRetorno i:nil="true"/>)"
         R"(<a:Mensagem i:nil="true"/><a:Objeto i:nil="true"/><a:Status i:nil="true"/>)",
         retorno);
    // Fatal, because everything below dereferences the result.
    ASSERT_NE(retorno, nullptr);
    // An int, a string and a boolean sent nil are stored, empty; a record stays null, unset.
    EXPECT_TRUE(retorno->CodigoMensagem_Specified());
    EXPECT_EQ(retorno->CodigoMensagem(), 0);
    EXPECT_TRUE(retorno->DataRetorno_Specified());
    EXPECT_EQ(retorno->DataRetorno(), "");
    EXPECT_TRUE(retorno->Mensagem_Specified());
    EXPECT_TRUE(retorno->Status_Specified());
    EXPECT_FALSE(retorno->Status());
    EXPECT_FALSE(retorno->Objeto_Specified());
    EXPECT_EQ(retorno->Objeto(), nullptr);
}

// A child with another name inside an array is an error and is not skipped, so the list cannot
// come back shorter than what was sent without notice.
TEST_F(LoadServiceWire, PageItemsAreReadOnlyUnderTheirItemName)
{
    std::unique_ptr<WS::RetornoOfPaginacaoOfint51p1vPsU> retorno;
    try {
        read("<a:Objeto><a:Itens"
             " xmlns:b=\"http://schemas.microsoft.com/2003/10/Serialization/Arrays\">"
             "<b:int>4</b:int><b:long>5</b:long><b:int>6</b:int></a:Itens></a:Objeto>",
             retorno);
        ADD_FAILURE() << "no error";
    } catch (const SoapMessageError &e) {
        EXPECT_EQ(e.reason(), SoapMessageError::Reason::BadValue) << e.what();
        // Only the end of the path is compared: the field names down to the offending child. The
        // leading part may change without breaking this test.
        EXPECT_TRUE(e.path().ends_with("Objeto/Itens/long")) << e.path();
    }
    // The first item was valid, yet nothing of the half-read record reaches the caller.
    EXPECT_EQ(retorno, nullptr);
}

// The items include a negative number and 2147483647, the largest 32-bit value. The date keeps its
// sent text because the field is a string.
TEST_F(LoadServiceWire, PageOfIntegersIsReadWithItsTotal)
{
    std::unique_ptr<WS::RetornoOfPaginacaoOfint51p1vPsU> retorno;
    read(
        "<a:CodigoMensagem>200</a:CodigoMensagem><a:DataRetorno>17/12/2026 10:00:00</a:DataRetorno>"
        "<a:Mensagem i:nil=\"true\"/><a:Objeto><a:Itens"
        " xmlns:b=\"http://schemas.microsoft.com/2003/10/Serialization/Arrays\"><b:int>7</b:int>"
        "<b:int>-8</b:int><b:int>2147483647</b:int></a:Itens>"
        "<a:NumeroTotalDeRegistro>3</a:NumeroTotalDeRegistro></a:Objeto><a:Status>true</a:Status>",
        retorno);
    ASSERT_NE(retorno, nullptr);
    EXPECT_EQ(retorno->CodigoMensagem(), 200);
    EXPECT_EQ(retorno->DataRetorno(), "17/12/2026 10:00:00");
    // A nil string is present: stored, empty.
    EXPECT_TRUE(retorno->Mensagem_Specified());
    EXPECT_EQ(retorno->Mensagem(), "");
    EXPECT_TRUE(retorno->Status());
    ASSERT_NE(retorno->Objeto(), nullptr);
    // The extra parentheses keep the preprocessor from splitting the initializer list into several
    // macro arguments at its commas.
    EXPECT_EQ(retorno->Objeto()->Itens(), (std::vector<std::int32_t>{7, -8, 2147483647}));
    EXPECT_EQ(retorno->Objeto()->NumeroTotalDeRegistro(), 3);
    EXPECT_TRUE(retorno->Objeto()->NumeroTotalDeRegistro_Specified());
}

// The two booleans are both false but for different reasons: Objeto was sent as false and is
// marked, while Status was not sent and keeps its initial value unmarked. The flag is the way to
// tell them apart.
TEST_F(LoadServiceWire, BooleanResultWithoutStatusReadsFalseAndUnmarked)
{
    std::unique_ptr<WS::RetornoOfboolean> retorno;
    read("<a:CodigoMensagem>300</a:CodigoMensagem><a:Mensagem>Carga inexistente</a:Mensagem>"
         "<a:Objeto>false</a:Objeto>",
         retorno);
    ASSERT_NE(retorno, nullptr);
    EXPECT_FALSE(retorno->Status());
    EXPECT_FALSE(retorno->Status_Specified());
    EXPECT_FALSE(retorno->Objeto());
    EXPECT_TRUE(retorno->Objeto_Specified());
    EXPECT_FALSE(retorno->DataRetorno_Specified());
    EXPECT_EQ(retorno->Mensagem(), "Carga inexistente");
}

// The literal is mapped to its enumerator on reading. A text outside the list raises an error and
// does not fall back to a default enumerator.
TEST_F(LoadServiceWire, CancellationResultReadsItsLiteralAndRefusesAnUnknownOne)
{
    std::unique_ptr<WS::RetornoOfRetornoSolicitacaoCancelamentoTRAZTvlX> retorno;
    read("<a:Objeto>EmCancelamento</a:Objeto><a:Status>true</a:Status>", retorno);
    ASSERT_NE(retorno, nullptr);
    EXPECT_EQ(retorno->Objeto(), Enumeradores::RetornoSolicitacaoCancelamento::EmCancelamento);
    EXPECT_TRUE(retorno->Objeto_Specified());

    std::unique_ptr<WS::RetornoOfRetornoSolicitacaoCancelamentoTRAZTvlX> refused;
    try {
        read("<a:Objeto>Cancelando</a:Objeto><a:Status>true</a:Status>", refused);
        // FAIL returns from the test when no exception came. When one is thrown this line is
        // skipped and the handler makes the checks.
        FAIL() << "an unknown literal was read";
    } catch (const SoapMessageError &error) {
        EXPECT_EQ(error.reason(), SoapMessageError::Reason::UnknownLiteral);
        EXPECT_NE(error.path().find("Objeto"), std::string::npos) << error.path();
        // The error keeps the refused text apart from its path, so a caller can report both.
        EXPECT_EQ(error.text(), "Cancelando");
    }
    EXPECT_EQ(refused, nullptr);
}

// Each element declares the prefix b itself because the envelope built by read does not bind it.
TEST_F(LoadServiceWire, LoadStateWithAnUnknownSituationIsRefusedNamingTheElement)
{
    std::unique_ptr<Carga::CargaSituacao> situacao;
    const std::string ns = " xmlns:b=\"http://schemas.datacontract.org/2004/07/"
                           "Dominio.ObjetosDeValor.WebService.Carga\"";
    read("<b:NumeroCarga" + ns + ">C-1</b:NumeroCarga><b:SituacaoCarga" + ns
             + ">EmTransporte</b:SituacaoCarga>",
         situacao);
    ASSERT_NE(situacao, nullptr);
    EXPECT_EQ(situacao->SituacaoCarga(), Enumeradores::SituacaoCarga::EmTransporte);

    // A second pointer, still null, so the check after the handler is not affected by the value
    // read successfully above.
    std::unique_ptr<Carga::CargaSituacao> refused;
    try {
        read("<b:SituacaoCarga" + ns + ">Voando</b:SituacaoCarga>", refused);
        FAIL() << "an unknown literal was read";
    } catch (const SoapMessageError &error) {
        EXPECT_EQ(error.reason(), SoapMessageError::Reason::UnknownLiteral);
        EXPECT_NE(error.path().find("SituacaoCarga"), std::string::npos) << error.path();
    }
    EXPECT_EQ(refused, nullptr);
}

TEST_F(LoadServiceWire, QuotationProtocolHoldsSixtyFourBitsAndRefusesText)
{
    const std::string ns = " xmlns:b=\"http://schemas.datacontract.org/2004/07/"
                           "Dominio.ObjetosDeValor.WebService.Carga\"";
    std::unique_ptr<Carga::CargaIntegracao> carga;
    // 3000000000 does not fit in 32 bits, so it comes back unchanged only if the field is parsed
    // and stored as 64 bits.
    read("<b:ProtocoloCotacao" + ns + ">3000000000</b:ProtocoloCotacao>", carga);
    ASSERT_NE(carga, nullptr);
    EXPECT_EQ(carga->ProtocoloCotacao(), 3000000000LL);
    EXPECT_TRUE(carga->ProtocoloCotacao_Specified());
    // A neighbouring field that was not sent stays unmarked, although the record itself exists.
    EXPECT_FALSE(carga->ProtocoloCarga_Specified());

    struct Case
    {
        const char *element;
        const char *text;
    };
    // Exponent notation and words are refused as integers. The third case sends the number that
    // ProtocoloCotacao accepted to ProtocoloCarga, where it is out of range.
    for (const Case &c : {Case{"ProtocoloCotacao", "3e9"},
                          Case{"ProtocoloCotacao", "tres bilhoes"},
                          Case{"ProtocoloCarga", "3000000000"}}) {
        SCOPED_TRACE(std::string(c.element) + " " + c.text);
        std::unique_ptr<Carga::CargaIntegracao> refused;
        try {
            read(std::string("<b:") + c.element + ns + ">" + c.text + "</b:" + c.element + ">",
                 refused);
            // Fatal for the whole test, so a case that is wrongly accepted also keeps the later
            // cases from running.
            FAIL() << "a bad number was read";
        } catch (const SoapMessageError &error) {
            EXPECT_EQ(error.reason(), SoapMessageError::Reason::BadValue);
            EXPECT_NE(error.path().find(c.element), std::string::npos) << error.path();
        }
        EXPECT_EQ(refused, nullptr);
    }
}

// Checks that enumerators and literals line up by position: the last text must map to the last
// enumerator. A literal missing or added on one side shifts those after it.
TEST_F(LoadServiceWire, LastIntegrationLiteralIsOrdinal116)
{
    std::unique_ptr<Carga::ValePedagio> vale;
    read("<b:TipoIntegradora xmlns:b=\"http://schemas.datacontract.org/2004/07/"
         "Dominio.ObjetosDeValor.WebService.Carga\">Deca</b:TipoIntegradora>",
         vale);
    ASSERT_NE(vale, nullptr);
    EXPECT_EQ(vale->TipoIntegradora(), Enumeradores::TipoIntegracao::Deca);
    EXPECT_EQ(static_cast<int>(vale->TipoIntegradora()), 116);
    // The empty enumerator merely selects the list by its type. Ordinals start at 0, so a last
    // ordinal of 116 goes with 117 literals.
    EXPECT_EQ(enumLiterals(Enumeradores::TipoIntegracao{}).size(), 117u);
}

} // namespace
