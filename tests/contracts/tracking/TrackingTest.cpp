/*
 * Exercises the tracking SOAP contract from registration through to object ownership, with a local
 * HTTP server in place of the real service. A fixture test stores a canned answer, calls a proxy
 * pointed at that server, then compares the recorded request body, the returned objects or the
 * error raised. The answer travels from the test thread to the server's handler through two fields
 * behind one mutex. Two tests need no request: the registry checks read what registration
 * produced, and the repeated-initialization test works on the process-wide registries instead of
 * the fixture's own. The ownership test leaves the fixture out and follows destructors through a
 * shared log.
 */
#include "SiviraFullWebService.h"

#include "soap/SoapError.h"
#include "support/FakeHttpServer.h"
#include "support/SoapBody.h"

#include <gtest/gtest.h>
#include <pugixml.hpp>

#include <chrono>
#include <mutex>
#include <thread>

namespace erp::contracts::tracking {
namespace {

using namespace erp::soap;
using erp::test::FakeHttpServer;

// Handed to registerContract, so the tests can expect this namespace in registry entries, response
// wrappers and SOAP actions. Being a string_view, it has to be turned into a std::string before it
// can be joined with +.
constexpr std::string_view kTns = "http://monitor.test/sivirafull/Service.asmx";

// Declares the soap and xsi prefixes once for whatever is placed inside, so canned content may use
// xsi:nil and soap:Fault without declaring them again.
std::string envelope(const std::string &content)
{
    return R"(<soap:Envelope xmlns:soap="http://schemas.xmlsoap.org/soap/envelope/" )"
           R"(xmlns:xsi="http://www.w3.org/2001/XMLSchema-instance" )"
           R"(xmlns:xsd="http://www.w3.org/2001/XMLSchema"><soap:Body>)"
           + content + "</soap:Body></soap:Envelope>";
}

// The contract registered into registries of the fixture's own, and a fake endpoint that answers
// what the test sets and keeps what it received.
class Tracking : public ::testing::Test
{
public:
    // GoogleTest builds a fresh fixture object for each TEST_F, so registrations, answers and
    // received requests in these members do not carry over from one test to the next. Both routes
    // are added before the server starts, so the route table is not changed while requests are
    // being served.
    void SetUp() override
    {
        registerContract(interfaces, types, kTns);
        fake.server().Post("/svc", [this](const httplib::Request &, httplib::Response &response) {
            // The handler runs on a server thread while the test thread may call answerWith; the
            // lock makes it read a status and a body that belong together.
            std::lock_guard lock(mutex);
            response.status = status;
            response.set_content(answer, "text/xml; charset=utf-8");
        });
        fake.server().Post("/lento", [](const httplib::Request &, httplib::Response &response) {
            // Twice the 300 ms total time-out that proxy() sets, so a client calling this route
            // gives up before the reply is sent. The route ignores the stored answer and status.
            std::this_thread::sleep_for(std::chrono::milliseconds(600));
            response.set_content("", "text/xml");
        });
        fake.start();
    }

    // Replaces the body and the status together. Leaving out httpStatus puts the status back to
    // 200, so an error code set earlier does not linger.
    void answerWith(std::string body, int httpStatus = 200)
    {
        std::lock_guard lock(mutex);
        answer = std::move(body);
        status = httpStatus;
    }
    /// A response wrapper in the target namespace holding `content`.
    void answerResponse(const std::string &operation, const std::string &content)
    {
        // The default xmlns puts unprefixed content into the target namespace as well. For
        // operation "GravarLog" and empty content the body holds just an empty GravarLogResponse
        // element in kTns.
        answerWith(envelope("<" + operation + "Response xmlns=\"" + std::string(kTns) + "\">"
                            + content + "</" + operation + "Response>"));
    }

    // Builds any of the binding classes on the fixture's own registries, not the process-wide
    // ones. The server must already be started, since the address comes from it.
    template<class Proxy>
    Proxy proxy(const std::string &path = "/svc") const
    {
        TransportSettings t;
        t.url = fake.baseUrl() + path;
        // Short enough to keep the time-out case quick, and below the 600 ms delay of /lento;
        // raising it to that delay or beyond would stop that case from timing out.
        t.totalTimeoutMs = 300;
        return Proxy(t, interfaces, types);
    }

    // Gives the SOAP body of the latest request, or an empty string when nothing arrived, so a
    // call that fails before sending shows up as a failed comparison and not as access to an empty
    // list.
    std::string lastBody() const
    {
        const auto all = fake.received();
        return all.empty() ? std::string() : erp::test::soapBodyOf(all.back().body);
    }

    RemotableTypeRegistry types;
    InvokableRegistry interfaces;
    FakeHttpServer fake;
    // Guards answer and status, the two fields the server thread reads while a test may write
    // them.
    std::mutex mutex;
    std::string answer;
    int status = 200;
};

// Walks the registration table once, checking each type entry against the registry and collecting
// a "internal>xml" string for the order check. The 51 rows hold 43 distinct XML names, because
// eight of them are registered twice under internal names that differ by a trailing 2.
TEST_F(Tracking, FiftyOneTypeRegistrationsInTheServicesOrder)
{
    std::vector<std::string> registered;
    std::vector<std::string> itemNames;
    for (const TypeRegistration &entry : TrackingRegistrations()) {
        // These entries name the child elements of a list field and do not register a type, so
        // they are only counted and stay out of the order comparison.
        if (entry.role == TypeRegistration::Role::ItemName) {
            itemNames.push_back(std::string(entry.field) + std::string(entry.text));
            continue;
        }
        registered.push_back(std::string(entry.internalName) + ">" + std::string(entry.xmlName()));
        // Looked up by C++ type because XML names repeat: a search by name would return the first
        // holder of "Retorno" for both Retorno2 and Retorno.
        const TypeEntry *found = types.find(entry.type);
        ASSERT_TRUE(found) << entry.internalName;
        EXPECT_EQ(found->ns, kTns);
        EXPECT_EQ(found->xmlName, entry.xmlName());
    }
    const std::vector<std::string> expected{
        "sgrRetornaReservasClienteResult2>sgrRetornaReservasClienteResult",
        "ReturnDataset>ReturnDataset",
        "ReturnDataset2>ReturnDataset",
        "ArrayOfEntrega>ArrayOfEntrega",
        "ArrayOfTable1>ArrayOfTable1",
        "sgrRetornaReservasCliente>sgrRetornaReservasCliente",
        "sgrRetornaReservasClienteResult>sgrRetornaReservasClienteResult",
        "ArrayOfDestinatarioProgramacao>ArrayOfDestinatarioProgramacao",
        "sgrAdicionarProgramacaoResult>sgrAdicionarProgramacaoResult",
        "Retorno2>Retorno",
        "Retorno>Retorno",
        "Table1>Table1",
        "sgrCancelaProgramacaoResult2>sgrCancelaProgramacaoResult",
        "sgrCancelaProgramacaoResult>sgrCancelaProgramacaoResult",
        "sgrEditarProgramacaoResult>sgrEditarProgramacaoResult",
        "programacao>programacao",
        "DestinatarioProgramacao>DestinatarioProgramacao",
        "Viagem>Viagem",
        "ArrayOfAnomalia2>ArrayOfAnomalia",
        "ArrayOfAnomalia>ArrayOfAnomalia",
        "ArrayOfItemAnomalia>ArrayOfItemAnomalia",
        "Anomalia>Anomalia",
        "CoordenadaRoteiro>CoordenadaRoteiro",
        "Indicadores>Indicadores",
        "ArrayOfCoordenadaRoteiro>ArrayOfCoordenadaRoteiro",
        "RoteiroViagem>RoteiroViagem",
        "ArrayOfEntregaPlanejada>ArrayOfEntregaPlanejada",
        "ViagemPlanejada>ViagemPlanejada",
        "EntregaPlanejada>EntregaPlanejada",
        "StatusVeiculo2>StatusVeiculo",
        "StatusVeiculo>StatusVeiculo",
        "ItemAnomalia>ItemAnomalia",
        "ArrayOfNotaEntregue2>ArrayOfNotaEntregue",
        "ArrayOfNotaEntregue>ArrayOfNotaEntregue",
        "NotaEntregue>NotaEntregue",
        "ArrayOfIndicadores>ArrayOfIndicadores",
        "Pessoa>Pessoa",
        "Motorista>Motorista",
        "Item>Item",
        "ArrayOfNotaFiscal>ArrayOfNotaFiscal",
        "Entrega>Entrega",
        "ArrayOfItem>ArrayOfItem",
        "NotaFiscal>NotaFiscal",
        "ArrayOfItemDevolucao>ArrayOfItemDevolucao",
        "RetornoDevolucao>RetornoDevolucao",
        "ItemDevolucao>ItemDevolucao",
        "ArrayOfRetornoDevolucao2>ArrayOfRetornoDevolucao",
        "ArrayOfRetornoDevolucao>ArrayOfRetornoDevolucao",
        "Cliente>Cliente",
        "Transportadora>Transportadora",
        "Produto>Produto",
    };
    // Vector equality also compares positions, so two swapped rows fail even when the set of names
    // is unchanged. The order matters because it decides which type wins a lookup by a shared
    // name.
    EXPECT_EQ(registered, expected);
    EXPECT_EQ(itemNames.size(), 6u);

    // Lookup by name gives the first registration of the name.
    const struct
    {
        const char *xmlName;
        std::type_index type;
    } first[] = {
        {"ReturnDataset", typeid(ReturnDataset)},
        {"Retorno", typeid(Retorno)},
        {"StatusVeiculo", typeid(StatusVeiculo)},
        {"ArrayOfAnomalia", typeid(ArrayOfAnomalia)},
        {"ArrayOfRetornoDevolucao", typeid(ArrayOfRetornoDevolucao)},
    };
    for (const auto &c : first)
        EXPECT_EQ(types.find(kTns, c.xmlName)->type, c.type) << c.xmlName;
    // The other direction: a type that loses the lookup by name is still found by its type and
    // keeps the shared XML name.
    EXPECT_EQ(types.find(typeid(HttpArrayOfAnomalia))->xmlName, "ArrayOfAnomalia");
    EXPECT_EQ(types.itemName(typeid(Anomalia), "ItensDevolvidos"), "ItemAnomalia");
    // A field without an item name yields nothing here. The ImportarViagemFaturada request shows
    // the effect: children of Entregas are written under their type's name, Entrega.
    EXPECT_FALSE(types.itemName(typeid(Viagem), "Entregas"));
}

// Looks up the three bindings and checks what distinguishes them: only the SOAP one has a document
// style and an action built from the namespace and the operation name. For RetornarStatusVeiculo
// that is kTns followed by "/RetornarStatusVeiculo"; the two HTTP bindings give an empty action.
TEST_F(Tracking, InterfacesCarryNoMethodInformation)
{
    const struct
    {
        const char *name;
        std::string action;
        bool document;
    } cases[] = {
        {"SiviraFullWebServiceSoap", std::string(kTns) + "/RetornarStatusVeiculo", true},
        {"SiviraFullWebServiceHttpGet", "", false},
        {"SiviraFullWebServiceHttpPost", "", false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const auto info = interfaces.find(c.name);
        ASSERT_TRUE(info);
        EXPECT_EQ(info->targetNamespace, kTns);
        EXPECT_EQ(info->encoding, "utf-8");
        EXPECT_EQ(info->soapAction("RetornarStatusVeiculo"), c.action);
        EXPECT_EQ(info->documentStyle(), c.document);
        // The action above was obtained by operation name although no method list exists, so
        // soapAction cannot depend on one.
        EXPECT_TRUE(info->methods.empty());
    }
}

// Uses the process-wide registries, which outlive this test, and so compares before and after
// instead of assuming they start empty.
TEST_F(Tracking, SecondInitializationChangesNothing)
{
    initialization();
    const auto soap = InvokableRegistry::instance().find("SiviraFullWebServiceSoap");
    ASSERT_TRUE(soap);
    // The pointer is kept on purpose: finding the same address later shows that the entry was
    // neither replaced nor moved by the second registration.
    const TypeEntry *retorno = RemotableTypeRegistry::instance().find(typeid(Retorno));
    ASSERT_TRUE(retorno);
    initialization();
    // The lookups that follow must still succeed, so finalization has to leave the registered
    // entries in place.
    finalization();
    EXPECT_EQ(InvokableRegistry::instance().find("SiviraFullWebServiceSoap")->soapActionTemplate,
              soap->soapActionTemplate);
    EXPECT_EQ(RemotableTypeRegistry::instance().find(typeid(Retorno)), retorno);
    EXPECT_EQ(retorno->ns, kTargetNamespace);
}

// Runs each call against the fake endpoint and compares the exact body sent, so element order,
// prefixes and nil markers are all part of the expectation. The results of the calls play no part
// in it.
TEST_F(Tracking, GoldenRequests)
{
    const std::string retorno = "<ImportarViagemResult><Id>1</Id></ImportarViagemResult>";
    const struct
    {
        const char *name;
        // Takes the fixture as an argument, so the lambdas capture nothing and can sit in a
        // constant table.
        std::function<void(Tracking &)> call;
        std::string body;
    } cases[] = {
        {"a new Viagem: plain and nillable elements only",
         [](Tracking &t) {
             // Left at its defaults to show how each kind of field is written: null pointers
             // become xsi:nil, plain numbers 0 and flags false, while strings and lists that were
             // not set produce no element.
             Viagem viagem;
             t.proxy<SiviraFullWebServiceSoap>().ImportarViagem("u", "p", &viagem);
         },
         "<ns1:ImportarViagem><ns1:Login>u</ns1:Login><ns1:Senha>p</ns1:Senha><ns1:Viagem>"
         R"(<ns1:EstimativaInicio xsi:nil="true"/><ns1:EstimativaFim xsi:nil="true"/>)"
         "<ns1:IdCliente>0</ns1:IdCliente><ns1:IdEmbarcador>0</ns1:IdEmbarcador>"
         "<ns1:IdUnidade>0</ns1:IdUnidade><ns1:IdCooperativa>0</ns1:IdCooperativa>"
         "<ns1:IdTransportadora>0</ns1:IdTransportadora>"
         "<ns1:TemperaturaMinima>0</ns1:TemperaturaMinima>"
         "<ns1:TemperaturaMaxima>0</ns1:TemperaturaMaxima>"
         R"(<ns1:Peso xsi:nil="true"/><ns1:Valor xsi:nil="true"/><ns1:Cubagem xsi:nil="true"/>)"
         "<ns1:ViagemPrioritaria>0</ns1:ViagemPrioritaria><ns1:QtdCaixas>0</ns1:QtdCaixas>"
         "<ns1:PossuiOrdemEspecial>false</ns1:PossuiOrdemEspecial>"
         R"(<ns1:InicioCarregamento xsi:nil="true"/><ns1:FimCarregamento xsi:nil="true"/>)"
         R"(<ns1:InicioPreFrio xsi:nil="true"/></ns1:Viagem></ns1:ImportarViagem>)"},
        {"an empty Identificador appears; a delivery goes by its type's name",
         [](Tracking &t) {
             Viagem viagem;
             // Setting a string counts as specifying it even when it is empty, so the body gains
             // an empty Identificador element that the first case lacks.
             viagem.setIdentificador("");
             viagem.FIdCliente = 7;
             viagem.FPeso = std::make_unique<XSDecimal>("12.5");
             std::vector<std::unique_ptr<Entrega>> entregas;
             entregas.push_back(std::make_unique<Entrega>());
             // Set before the vector is moved into the trip, after which entregas must not be used
             // for access. The negative value checks that the sign reaches the wire.
             entregas.back()->FSequencia = -2;
             viagem.setEntregas(std::move(entregas));
             t.proxy<SiviraFullWebServiceSoap>().ImportarViagemFaturada("u", "p", &viagem);
         },
         "<ns1:ImportarViagemFaturada><ns1:Login>u</ns1:Login><ns1:Senha>p</ns1:Senha>"
         "<ns1:Viagem><ns1:Identificador/>"
         R"(<ns1:EstimativaInicio xsi:nil="true"/><ns1:EstimativaFim xsi:nil="true"/>)"
         "<ns1:IdCliente>7</ns1:IdCliente><ns1:IdEmbarcador>0</ns1:IdEmbarcador>"
         "<ns1:IdUnidade>0</ns1:IdUnidade><ns1:IdCooperativa>0</ns1:IdCooperativa>"
         "<ns1:IdTransportadora>0</ns1:IdTransportadora>"
         "<ns1:TemperaturaMinima>0</ns1:TemperaturaMinima>"
         "<ns1:TemperaturaMaxima>0</ns1:TemperaturaMaxima>"
         R"(<ns1:Peso>12.5</ns1:Peso><ns1:Valor xsi:nil="true"/><ns1:Cubagem xsi:nil="true"/>)"
         "<ns1:ViagemPrioritaria>0</ns1:ViagemPrioritaria>"
         "<ns1:Entregas><ns1:Entrega><ns1:Sequencia>-2</ns1:Sequencia>"
         R"(<ns1:Latitude xsi:nil="true"/><ns1:Longitude xsi:nil="true"/>)"
         R"(<ns1:EstimativaInicio xsi:nil="true"/><ns1:EstimativaFim xsi:nil="true"/>)"
         R"(<ns1:Peso xsi:nil="true"/><ns1:Cubagem xsi:nil="true"/><ns1:Valor xsi:nil="true"/>)"
         "<ns1:QtdCaixas>0</ns1:QtdCaixas><ns1:TempoEntrega>0</ns1:TempoEntrega>"
         "</ns1:Entrega></ns1:Entregas>"
         "<ns1:QtdCaixas>0</ns1:QtdCaixas>"
         "<ns1:PossuiOrdemEspecial>false</ns1:PossuiOrdemEspecial>"
         R"(<ns1:InicioCarregamento xsi:nil="true"/><ns1:FimCarregamento xsi:nil="true"/>)"
         R"(<ns1:InicioPreFrio xsi:nil="true"/></ns1:Viagem></ns1:ImportarViagemFaturada>)"},
        {"ImportarRoteiroViagem with a new CoordenadaRoteiro",
         [](Tracking &t) {
             RoteiroViagem roteiro;
             std::vector<std::unique_ptr<CoordenadaRoteiro>> pontos;
             pontos.push_back(std::make_unique<CoordenadaRoteiro>());
             // Set before Placa, yet the expected body has Placa first: elements follow the
             // record's declared order, not the order of the setter calls. Names such as Orderm
             // must match letter for letter, because the comparison is exact.
             roteiro.setCoordenadas(std::move(pontos));
             roteiro.setPlaca("ABC1D23");
             t.proxy<SiviraFullWebServiceSoap>().ImportarRoteiroViagem("u", "p", &roteiro);
         },
         "<ns1:ImportarRoteiroViagem><ns1:Login>u</ns1:Login><ns1:Senha>p</ns1:Senha>"
         "<ns1:Roteiro><ns1:Placa>ABC1D23</ns1:Placa><ns1:Coordenadas><ns1:CoordenadaRoteiro>"
         R"(<ns1:Latitude xsi:nil="true"/><ns1:Longitude xsi:nil="true"/>)"
         "<ns1:Orderm>0</ns1:Orderm></ns1:CoordenadaRoteiro></ns1:Coordenadas></ns1:Roteiro>"
         "</ns1:ImportarRoteiroViagem>"},
        {"flags and hours as the SOAP binding types them",
         [](Tracking &t) {
             // Here the flags are bool and the hours a number, written as true, false and 48. The
             // HTTP POST binding takes the same arguments as text.
             t.proxy<SiviraFullWebServiceSoap>().RetornarAnomalias("u", "p", "1", true, false, 48);
         },
         "<ns1:RetornarAnomalias><ns1:Login>u</ns1:Login><ns1:Senha>p</ns1:Senha>"
         "<ns1:CNPJEmissor>1</ns1:CNPJEmissor><ns1:viagemFechadas>true</ns1:viagemFechadas>"
         "<ns1:viagensCanceladas>false</ns1:viagensCanceladas>"
         "<ns1:periodoHoras>48</ns1:periodoHoras></ns1:RetornarAnomalias>"},
        {"dates as the SOAP binding types them",
         [](Tracking &t) {
             t.proxy<SiviraFullWebServiceSoap>()
                 .sgrRetornaReservasCliente("u",
                                            "p",
                                            "2",
                                            3,
                                            XSDateTime("2024-05-01T00:00:00"),
                                            XSDateTime("2024-05-02T00:00:00"));
         },
         "<ns1:sgrRetornaReservasCliente><ns1:Login>u</ns1:Login><ns1:Senha>p</ns1:Senha>"
         "<ns1:CNPJUnidade>2</ns1:CNPJUnidade><ns1:IdUnidade>3</ns1:IdUnidade>"
         "<ns1:dtInicial>2024-05-01T00:00:00</ns1:dtInicial>"
         "<ns1:dtFinal>2024-05-02T00:00:00</ns1:dtFinal></ns1:sgrRetornaReservasCliente>"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // The wrapper is named QualquerResponse for every case, matching none of the operations
        // called. A call may reject it with a SoapError, which is swallowed below because the
        // request has already been recorded by then.
        answerResponse("Qualquer", retorno);
        // Without this, a call that failed before sending would be compared with the body of the
        // previous case.
        fake.clearReceived();
        try {
            c.call(*this);
        } catch (const SoapError &) {
        }
        EXPECT_EQ(lastBody(), c.body);
    }
    // Still holds the request of the last table row, since clearing happens only at the start of a
    // round. Adding a row after sgrRetornaReservasCliente means changing the action expected here.
    const auto received = fake.received();
    ASSERT_FALSE(received.empty());
    EXPECT_EQ(received.back().header("SOAPAction"),
              "\"" + std::string(kTns) + "/sgrRetornaReservasCliente\"");
}

// Reads a nested answer back into records: one Anomalia with two items, where one element is nil
// and another is absent, to tell those two states apart.
TEST_F(Tracking, AnomaliesReadBackWithTheirItems)
{
    answerResponse(
        "RetornarAnomalias",
        "<RetornarAnomaliasResult><Anomalia><TipoRetorno>2</TipoRetorno>"
        "<Motivo>Avaria</Motivo><IdSetor>1</IdSetor><IdArea>4</IdArea>"
        "<IdUsuario>5</IdUsuario><IdOperador>6</IdOperador><IdViagem>70</IdViagem>"
        "<DevolucaoContabil>true</DevolucaoContabil><ItensDevolvidos>"
        "<ItemAnomalia><Codigo>P1</Codigo><QtdeDevolvida>1.5</QtdeDevolvida>"
        R"(<PesoBrutoDevolvido xsi:nil="true"/><PesoLiquidoDevolvido>2</PesoLiquidoDevolvido>)"
        "<IdSetor>1</IdSetor><IdArea>4</IdArea></ItemAnomalia>"
        "<ItemAnomalia><Codigo>P2</Codigo><QtdeDevolvida>3</QtdeDevolvida>"
        "<PesoBrutoDevolvido>1</PesoBrutoDevolvido><PesoLiquidoDevolvido>1</PesoLiquidoDevolvido>"
        "<IdSetor>0</IdSetor><IdArea>0</IdArea></ItemAnomalia>"
        "</ItensDevolvidos></Anomalia></RetornarAnomaliasResult>");
    const ArrayOfAnomalia anomalias = proxy<SiviraFullWebServiceSoap>()
                                          .RetornarAnomalias("u", "p", "1", true, true, 24);
    ASSERT_EQ(anomalias.size(), 1u);
    // Refers into the returned list, so anomalias has to stay alive for the checks below.
    const Anomalia &a = *anomalias[0];
    EXPECT_EQ(a.FTipoRetorno, 2);
    EXPECT_EQ(a.Motivo(), "Avaria");
    // The answer has no SenhaControle element, and the record reports that as not specified.
    EXPECT_FALSE(a.SenhaControle_Specified());
    EXPECT_TRUE(a.FDevolucaoContabil);
    ASSERT_EQ(a.ItensDevolvidos().size(), 2u);
    EXPECT_EQ(a.ItensDevolvidos()[0]->Codigo(), "P1");
    // The decimal is compared as text, so 1.5 must come back exactly as it was sent, with no
    // rounding through a binary number.
    EXPECT_EQ(a.ItensDevolvidos()[0]->FQtdeDevolvida->text(), "1.5");
    // An element marked xsi:nil leaves the pointer null; it does not become a zero.
    EXPECT_FALSE(a.ItensDevolvidos()[0]->FPesoBrutoDevolvido);
    EXPECT_EQ(a.ItensDevolvidos()[1]->Codigo(), "P2");
}

// Shows that the schema inside a dataset is reference counted: a copy of the handle keeps the
// document alive after the result that delivered it is gone.
TEST_F(Tracking, ScheduleResultKeepsASharedSchemaDocument)
{
    answerResponse("sgrAdicionarProgramacao",
                   "<sgrAdicionarProgramacaoResult><ReturnID>0</ReturnID>"
                   "<ReturnDescription>OK</ReturnDescription><ReturnDataset>"
                   R"(<xs:schema xmlns:xs="http://www.w3.org/2001/XMLSchema" id="NewDataSet">)"
                   R"(<xs:element name="Table"/></xs:schema>)"
                   R"(<diffgr:diffgram xmlns:diffgr="urn:schemas-microsoft-com:xml-diffgram-v1"/>)"
                   "</ReturnDataset></sgrAdicionarProgramacaoResult>");
    programacao nova;
    nova.setnrProgramacao("P-1");
    std::unique_ptr<sgrAdicionarProgramacaoResult> resultado
        = proxy<SiviraFullWebServiceSoap>().sgrAdicionarProgramacao("u", "p", "1", 2, &nova);
    ASSERT_TRUE(resultado && resultado->ReturnDataset());
    EXPECT_EQ(resultado->ReturnDescription(), "OK");
    XmlDocument outroDono = resultado->ReturnDataset()->Fschema;
    ASSERT_TRUE(outroDono);
    // Two owners, the dataset and this copy. A higher count would mean that something else, such
    // as the proxy or the reader, still held the document.
    EXPECT_EQ(outroDono.use_count(), 2);
    // Destroys the result along with its dataset, which drops the count from 2 to 1; reading the
    // id attribute afterwards proves that the document itself survived.
    resultado.reset();
    EXPECT_EQ(outroDono.use_count(), 1);
    EXPECT_STREQ(outroDono->document_element().attribute("id").value(), "NewDataSet");
    EXPECT_EQ(nova.nrProgramacao(), "P-1"); // the caller's record is untouched
}

// Covers the answers that differ from the usual result element: none for GravarLog, a
// StatusVeiculo placed directly in the wrapper for HTTP GET, and an empty result for HTTP POST.
TEST_F(Tracking, GravarLogHasNoResultAndHttpBindingsAnswerElementClasses)
{
    answerResponse("GravarLog", "");
    EXPECT_NO_THROW(proxy<SiviraFullWebServiceSoap>().GravarLog("u", "p", "texto", "log.txt"));

    answerResponse("RetornarStatusVeiculo",
                   "<StatusVeiculo><Placa>ABC1D23</Placa><Status>Em rota</Status>"
                   "<CodigoStatus>3</CodigoStatus></StatusVeiculo>");
    std::unique_ptr<StatusVeiculoElement> status = proxy<SiviraFullWebServiceHttpGet>()
                                                       .RetornarStatusVeiculo("u", "p", "ABC1D23");
    ASSERT_TRUE(status);
    EXPECT_EQ(status->Status(), "Em rota");
    EXPECT_EQ(status->FCodigoStatus, 3);
    const auto received = fake.received();
    // An empty action still sends the header, with two quote characters as its value. The last
    // recorded request is the right one because the HTTP GET call was the latest.
    EXPECT_EQ(received.back().header("SOAPAction"), "\"\"");

    answerResponse("RetornarAnomalias", "<RetornarAnomaliasResult/>");
    // An empty result element gives an empty list and no error. Flags and hours are passed as
    // strings here, unlike in the SOAP binding.
    const HttpArrayOfAnomalia vazias = proxy<SiviraFullWebServiceHttpPost>()
                                           .RetornarAnomalias("u", "p", "1", "true", "false", "2");
    EXPECT_TRUE(vazias.empty());
}

// Sends 99999999999 for Serie, far above 2147483647, the largest 32-bit signed integer. The call
// must fail with BadValue and carry the original text, so that the caller can see what was
// refused.
TEST_F(Tracking, NumberOutOfRangeIsAnErrorNeverATruncatedValue)
{
    answerResponse("RetornarNFsEntregues",
                   "<RetornarNFsEntreguesResult><NotaEntregue><IdViagem>1</IdViagem>"
                   "<Serie>99999999999</Serie>"
                   R"(<InicioEntrega xsi:nil="true"/><ConclusaoEntrega xsi:nil="true"/>)"
                   "<EntregaManual>0</EntregaManual><IdOperador>2</IdOperador>"
                   "</NotaEntregue></RetornarNFsEntreguesResult>");
    try {
        proxy<SiviraFullWebServiceSoap>().RetornarNFsEntregues("u", "p", "1", true, 24);
        // Reached only when the call returns normally, which would mean that the number had been
        // accepted.
        ADD_FAILURE() << "no error";
    } catch (const SoapMessageError &e) {
        EXPECT_EQ(e.reason(), SoapMessageError::Reason::BadValue);
        EXPECT_EQ(e.text(), "99999999999");
    }
}

// Counts the records a trip frees.
struct Freed
{
    // The log is a function-local static shared by the counting types below, and it lives as long
    // as the process, so a test has to clear it before use. Entries are kept in order of
    // destruction, which lets the test check sequence as well as number.
    static std::vector<std::string> &log()
    {
        static std::vector<std::string> entries;
        return entries;
    }
};
struct EntregaContada : Entrega
{
    // The body of a derived destructor runs before the base destructor releases its members, so a
    // delivery is logged ahead of the invoices it owns. The override compiles only if the base
    // destructor is virtual, which is also what lets a unique_ptr to Entrega reach this code.
    ~EntregaContada() override { Freed::log().push_back("Entrega"); }
};
struct NotaContada : NotaFiscal
{
    ~NotaContada() override { Freed::log().push_back("NotaFiscal"); }
};
struct ItemContado : Item
{
    ~ItemContado() override { Freed::log().push_back("Item"); }
};

// Builds a trip with two deliveries, each with one invoice of three items, and destroys it through
// its single owner. Needs neither server nor registries, hence TEST and not TEST_F.
TEST(TrackingOwnership, ATripFreesItsDeliveriesInvoicesAndItems)
{
    Freed::log().clear();
    auto viagem = std::make_unique<Viagem>();
    viagem->FPeso = std::make_unique<XSDecimal>("1");
    std::vector<std::unique_ptr<Entrega>> entregas;
    for (int e = 0; e < 2; ++e) {
        auto entrega = std::make_unique<EntregaContada>();
        entrega->FEstimativaInicio = std::make_unique<XSDateTime>("2024-01-01T08:00:00");
        auto nota = std::make_unique<NotaContada>();
        std::vector<std::unique_ptr<Item>> itens;
        for (int i = 0; i < 3; ++i) {
            itens.push_back(std::make_unique<ItemContado>());
            itens.back()->FQuantidade = std::make_unique<XSDecimal>("2");
        }
        nota->setItens(std::move(itens));
        std::vector<std::unique_ptr<NotaFiscal>> notas;
        notas.push_back(std::move(nota));
        entrega->setNotasFiscais(std::move(notas));
        // The pointer to the counting type converts to a pointer to Entrega, so the trip holds and
        // deletes it through the base class.
        entregas.push_back(std::move(entrega));
    }
    viagem->setEntregas(std::move(entregas));
    // Destroys the whole tree. Nothing may be logged before this point, because each move above
    // only hands over ownership.
    viagem.reset();
    // Ten entries, 2 x (1 + 1 + 3): each owner comes before what it owns, and one delivery is
    // finished before the next begins. The trip and the decimal and date values do not log
    // themselves.
    const std::vector<std::string> expected{"Entrega",
                                            "NotaFiscal",
                                            "Item",
                                            "Item",
                                            "Item",
                                            "Entrega",
                                            "NotaFiscal",
                                            "Item",
                                            "Item",
                                            "Item"};
    EXPECT_EQ(Freed::log(), expected);
}

// Provokes four kinds of failure and expects the same shape of message from each: the interface
// and operation first, then the address, with the password nowhere in the text.
TEST_F(Tracking, BadInputNamesTheCallAndNeverTheCredentials)
{
    const struct
    {
        const char *name;
        std::string path;
        int status;
        std::string body;
    } cases[] = {
        {"HTTP error", "/svc", 500, "<html/>"},
        {"fault",
         "/svc",
         500,
         envelope(R"(<soap:Fault><faultcode>soap:Client</faultcode>)"
                  R"(<faultstring>Login inválido</faultstring></soap:Fault>)")},
        {"a result that is no record",
         "/svc",
         200,
         envelope("<AutenticarResponse><AutenticarResult><Id>x</Id></AutenticarResult>"
                  "</AutenticarResponse>")},
        {"time-out", "/lento", 200, ""},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // Has no effect on the time-out row, whose route replies with fixed content.
        answerWith(c.body, c.status);
        std::string what;
        try {
            proxy<SiviraFullWebServiceSoap>(c.path).Autenticar("integrador", "senhaSecreta");
            ADD_FAILURE() << "no error";
        } catch (const SoapError &e) {
            what = e.what();
        }
        // Searching backwards from position 0 can match only at the very start, so this is a
        // starts-with test. The expected prefix stops before the port, which the server supplies.
        EXPECT_EQ(what.rfind("SiviraFullWebServiceSoap.Autenticar em http://127.0.0.1:", 0), 0u)
            << what;
        EXPECT_EQ(what.find("senhaSecreta"), std::string::npos) << what;
    }
}

} // namespace
} // namespace erp::contracts::tracking
