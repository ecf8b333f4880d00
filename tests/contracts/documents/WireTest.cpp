// Requests of the NF-e, CT-e and MDF-e interfaces, compared whole, and what the records write when
// only some elements were set.

#include "Registries.h"

#include "soap/SoapClient.h"
#include "soap/SoapError.h"

#include <gtest/gtest.h>

namespace {

using namespace erp::soap;
namespace D = Dominio::ObjetosDeValor;
namespace Enum = D::Embarcador::Enumeradores;

// Builds SOAP requests from registered operations and compares their text character by character,
// which pins element order, namespace prefixes, number formatting and left-out elements. Tests
// fill records through setters, wrap them with in() and hand them to the fixture's body(), which
// goes through request() to SoapClient::buildRequest and strips the constant envelope text. The
// fixture owns the registries, so no test sees another's registrations. This opening text stops
// before the closing angle bracket of the Envelope tag because more xmlns declarations may follow
// ns1. Expected bodies therefore start with that bracket or with a declaration of ns2.
const std::string kEnvelopeOpen
    = R"(<?xml version="1.0" encoding="utf-8"?>)"
      R"(<SOAP-ENV:Envelope xmlns:SOAP-ENV="http://schemas.xmlsoap.org/soap/envelope/" )"
      R"(xmlns:xsd="http://www.w3.org/2001/XMLSchema" )"
      R"(xmlns:xsi="http://www.w3.org/2001/XMLSchema-instance" xmlns:ns1="http://tempuri.org/")";
// Holds the end tag of Body but not its start tag, so expected texts begin Body themselves and
// stop at the operation's end tag.
const std::string kEnvelopeClose = "</SOAP-ENV:Body></SOAP-ENV:Envelope>";
// Common prefix of the data contract namespaces. Tests append a dotted namespace name, and the
// slash at the end has to stay for the concatenation to be right.
const std::string kDc = "http://schemas.datacontract.org/2004/07/";

// googletest constructs a new fixture object for each test, so the registries are filled again
// every time and no process-wide registry is involved.
class DocumentWire : public ::testing::Test
{
protected:
    // Assembles a message without calling a service: the client is a temporary, its second
    // argument is left empty, and buildRequest is the sole call made on it. It returns the whole
    // SoapRequest, so a test can look at the SOAP action as well as the body.
    SoapRequest request(const std::string &interface,
                        std::string_view operation,
                        const std::vector<Arg> &args)
    {
        return SoapClient(interface, {}, interfaces, types).buildRequest(operation, args);
    }

    /// The body of a request, envelope and namespace declarations after the target's cut off.
    std::string body(const std::string &interface,
                     std::string_view operation,
                     const std::vector<Arg> &args)
    {
        // The checks below are EXPECT and not ASSERT because a googletest ASSERT needs a function
        // returning void, and this one returns the text.
        std::string text = request(interface, operation, args).body;
        // rfind with start position 0 can match nowhere but at the beginning, so this is a prefix
        // test that doesn't scan the rest of the text.
        EXPECT_EQ(text.rfind(kEnvelopeOpen, 0), 0u) << text;
        EXPECT_TRUE(text.ends_with(kEnvelopeClose)) << text;
        // The count is the total length less both constant parts. Subtracting only the opening
        // would leave the closing tags in the result.
        return text.substr(kEnvelopeOpen.size(),
                           text.size() - kEnvelopeOpen.size() - kEnvelopeClose.size());
    }

    // Declared before the two references, which bind to its members. Members are initialised in
    // declaration order, so moving it below them would bind them to an object not yet constructed.
    erp::contracts::test::DocumentRegistries registries;
    InvokableRegistry &interfaces = registries.interfaces;
    RemotableTypeRegistry &types = registries.types;
};

// Four parameters whose contents come from four namespaces. Prefixes are numbered in the order the
// namespaces are first needed, from ns2 for protocolo to ns5 for ValePedagio, so reordering the
// parameters would change the prefixes too. The parameter elements themselves stay in ns1, the
// target namespace, and only what is inside them takes the type's prefix.
TEST_F(DocumentWire, IntegrarNotasFiscaisComAverbacaoeValePedagio)
{
    D::WebService::Carga::Protocolos protocolo;
    protocolo.setprotocoloIntegracaoCarga(7);
    // The array owns its items through unique_ptr. The two tokens set different fields, which
    // shows that what one item leaves out doesn't depend on its neighbour.
    D::Embarcador::NFe::ArrayOfTokenNF tokens;
    tokens.push_back(std::make_unique<D::Embarcador::NFe::TokenNF>());
    tokens.back()->setToken("abc");
    tokens.push_back(std::make_unique<D::Embarcador::NFe::TokenNF>());
    tokens.back()->setTipoNotaFiscalIntegrada(Enum::TipoNotaFiscalIntegrada::RemessaPallet);
    D::Embarcador::Carga::Averbacao averbacao;
    averbacao.setNumeroApolice("A-1");
    D::MDFe::ValePedagio vale;
    vale.setTipoCompra(Dominio::Enumeradores::TipoCompraValePedagio::Tag);
    // The decimal is given as 12.50 and expected as 12.5: the trailing zero is dropped when the
    // value is written.
    vale.setValorValePedagio(std::make_unique<XSDecimal>("12.50"));
    EXPECT_EQ(
        body("INFe",
             "IntegrarNotasFiscaisComAverbacaoeValePedagio",
             {in("protocolo", &protocolo),
              in("TokensXMLNotasFiscais", tokens),
              in("Averbacao", &averbacao),
              in("ValePedagio", &vale)}),
        " xmlns:ns2=\"" + kDc + "Dominio.ObjetosDeValor.WebService.Carga\" xmlns:ns3=\"" + kDc
            + "Dominio.ObjetosDeValor.Embarcador.NFe\" xmlns:ns4=\"" + kDc
            + "Dominio.ObjetosDeValor.Embarcador.Carga\" xmlns:ns5=\"" + kDc
            + "Dominio.ObjetosDeValor.MDFe\">"
              "<SOAP-ENV:Body><ns1:IntegrarNotasFiscaisComAverbacaoeValePedagio>"
              "<ns1:protocolo><ns2:protocoloIntegracaoCarga>7</ns2:protocoloIntegracaoCarga>"
              "</ns1:protocolo>"
              "<ns1:TokensXMLNotasFiscais><ns3:TokenNF><ns3:Token>abc</ns3:Token></ns3:TokenNF>"
              "<ns3:TokenNF><ns3:TipoNotaFiscalIntegrada>RemessaPallet</"
              "ns3:TipoNotaFiscalIntegrada>"
              "</ns3:TokenNF></ns1:TokensXMLNotasFiscais>"
              "<ns1:Averbacao><ns4:NumeroApolice>A-1</ns4:NumeroApolice></ns1:Averbacao>"
              "<ns1:ValePedagio><ns5:TipoCompra>Tag</ns5:TipoCompra>"
              "<ns5:ValorValePedagio>12.5</ns5:ValorValePedagio></ns1:ValePedagio>"
              "</ns1:IntegrarNotasFiscaisComAverbacaoeValePedagio>");
}

// A null pointer passed as a parameter still produces its element, marked xsi:nil, in its place
// between tokenImagem and chaveNFe. This differs from an unset field inside a record, which writes
// no element. With plain values alone no further namespace is needed, so the body starts with the
// bracket that closes the Envelope tag.
TEST_F(DocumentWire, EnviarImagemCanhotoWithoutDeliveryDate)
{
    const std::unique_ptr<XSDateTime> noDate;
    EXPECT_EQ(body("INFe",
                   "EnviarImagemCanhoto",
                   {in("latitude", std::string("-23.5")),
                    in("longitude", std::string("-46.6")),
                    in("usuario", std::int32_t(3)),
                    in("canhoto", std::int32_t(44)),
                    in("tokenImagem", std::string("tk")),
                    in("dataEntregaNotaCliente", noDate),
                    in("chaveNFe", std::string("3524")),
                    in("numeroNota", std::int32_t(101)),
                    in("serieNota", std::int32_t(1)),
                    in("cnpjCpfEmissor", std::string("00.000.000/0001-00"))}),
              "><SOAP-ENV:Body><ns1:EnviarImagemCanhoto>"
              "<ns1:latitude>-23.5</ns1:latitude><ns1:longitude>-46.6</ns1:longitude>"
              "<ns1:usuario>3</ns1:usuario><ns1:canhoto>44</ns1:canhoto>"
              "<ns1:tokenImagem>tk</ns1:tokenImagem>"
              "<ns1:dataEntregaNotaCliente xsi:nil=\"true\"/>"
              "<ns1:chaveNFe>3524</ns1:chaveNFe><ns1:numeroNota>101</ns1:numeroNota>"
              "<ns1:serieNota>1</ns1:serieNota>"
              "<ns1:cnpjCpfEmissor>00.000.000/0001-00</ns1:cnpjCpfEmissor>"
              "</ns1:EnviarImagemCanhoto>");
}

// Bytes travel as base64 text. The four bytes 89 50 4E 47 encode as one full group of three, iVBO,
// and one leftover byte, Rw, padded with two equals signs. The first byte is above 127, so it
// would not survive being treated as plain text.
TEST_F(DocumentWire, EnviarStreamImagemCanhotoSendsBase64)
{
    const StreamBody imagem{{0x89, 'P', 'N', 'G'}};
    const SoapRequest sent = request("INFe", "EnviarStreamImagemCanhoto", {in("imagem", imagem)});
    // The quotation marks are part of the stored value, as a SOAP 1.1 action header carries a
    // quoted URI. The path is made of the target namespace, the interface and the operation.
    EXPECT_EQ(sent.soapAction, "\"http://tempuri.org/INFe/EnviarStreamImagemCanhoto\"");
    EXPECT_EQ(body("INFe", "EnviarStreamImagemCanhoto", {in("imagem", imagem)}),
              "><SOAP-ENV:Body><ns1:EnviarStreamImagemCanhoto><ns1:imagem>iVBORw==</ns1:imagem>"
              "</ns1:EnviarStreamImagemCanhoto>");
}

// A list of strings wraps its items in elements named string from the serialization arrays
// namespace, which is declared as ns2 for this purpose. The empty destinatario comes out as an
// empty element, neither nil nor missing, so an empty string stays distinct from a null value.
TEST_F(DocumentWire, BuscarNotasPorNumeroCarga)
{
    const std::vector<std::string> cargas{"C1", "C2"};
    EXPECT_EQ(body("INFe",
                   "BuscarNotasPorNumeroCarga",
                   {in("numerosCarga", cargas),
                    in("dataCriacaoCargaInicial", std::string("2026-01-01")),
                    in("dataCriacaoCargaFinal", std::string("2026-01-31")),
                    in("codigoIntegracaoFilial", std::string("F1")),
                    in("destinatario", std::string("")),
                    in("codigoTipoOperacao", std::string("OP"))}),
              " xmlns:ns2=\"http://schemas.microsoft.com/2003/10/Serialization/Arrays\">"
              "<SOAP-ENV:Body><ns1:BuscarNotasPorNumeroCarga>"
              "<ns1:numerosCarga><ns2:string>C1</ns2:string><ns2:string>C2</ns2:string>"
              "</ns1:numerosCarga>"
              "<ns1:dataCriacaoCargaInicial>2026-01-01</ns1:dataCriacaoCargaInicial>"
              "<ns1:dataCriacaoCargaFinal>2026-01-31</ns1:dataCriacaoCargaFinal>"
              "<ns1:codigoIntegracaoFilial>F1</ns1:codigoIntegracaoFilial>"
              "<ns1:destinatario/>"
              "<ns1:codigoTipoOperacao>OP</ns1:codigoTipoOperacao>"
              "</ns1:BuscarNotasPorNumeroCarga>");
}

// The spelling Sustituicao is part of the element names, and correcting it on one side alone would
// break the comparison. The decimal 1500.00 loses its zeros and its point to become 1500.
// Ampersands and angle brackets in the texts are escaped.
TEST_F(DocumentWire, AnularCTeSendsItsMisspeltNamesAndAPlainDecimal)
{
    const auto valor = std::make_unique<XSDecimal>("1500.00");
    EXPECT_EQ(body("ICTe",
                   "AnularCTe",
                   {in("protocoloCTe", std::int32_t(9)),
                    in("dataEventoDesacordo", std::string("2026-02-03")),
                    in("valorCTeSustituicao", valor),
                    in("cnpjTomador", std::string("1")),
                    in("observacaoCTeAnulacao", std::string("a & b")),
                    in("observacaoCTeSustituicao", std::string("<x>"))}),
              "><SOAP-ENV:Body><ns1:AnularCTe><ns1:protocoloCTe>9</ns1:protocoloCTe>"
              "<ns1:dataEventoDesacordo>2026-02-03</ns1:dataEventoDesacordo>"
              "<ns1:valorCTeSustituicao>1500</ns1:valorCTeSustituicao>"
              "<ns1:cnpjTomador>1</ns1:cnpjTomador>"
              "<ns1:observacaoCTeAnulacao>a &amp; b</ns1:observacaoCTeAnulacao>"
              "<ns1:observacaoCTeSustituicao>&lt;x&gt;</ns1:observacaoCTeSustituicao>"
              "</ns1:AnularCTe>");
}

// Parameters are written in the order the operation expects, with token between the document type
// and the paging numbers. No field of protocolo is set, so its element is empty and its namespace
// isn't declared at all. A zero passed for inicio is still written.
TEST_F(DocumentWire, BuscarCTesTkTakesTheTokenThird)
{
    D::WebService::Carga::Protocolos protocolo;
    EXPECT_EQ(body("ICTe",
                   "BuscarCTesTk",
                   {in("protocolo", &protocolo),
                    in("tipoDocumentoRetorno", Enum::TipoDocumentoRetorno::Todos),
                    in("token", std::string("t")),
                    in("inicio", std::int32_t(0)),
                    in("limite", std::int32_t(50))}),
              "><SOAP-ENV:Body><ns1:BuscarCTesTk><ns1:protocolo/>"
              "<ns1:tipoDocumentoRetorno>Todos</ns1:tipoDocumentoRetorno>"
              "<ns1:token>t</ns1:token><ns1:inicio>0</ns1:inicio><ns1:limite>50</ns1:limite>"
              "</ns1:BuscarCTesTk>");
}

// CampoCCe appears twice in a row on purpose: the outer element is the record's field and the
// inner one is an item of the array it holds. The setters run in a different order from the
// expected elements, NomeCampo being set first but written after IndicadorRepeticao, so call order
// has no influence on the output.
TEST_F(DocumentWire, GerarCCe)
{
    D::WebService::CTe::CamposCCe campos;
    D::WebService::CTe::ArrayOfCampoCCe lista;
    lista.push_back(std::make_unique<D::WebService::CTe::CampoCCe>());
    lista.back()->setNomeCampo("xObs");
    lista.back()->setTipoCampo(Dominio::Enumeradores::TipoCampoCCe::Texto);
    // A false that was set explicitly is written, since it is the setting that counts and not the
    // value.
    lista.back()->setIndicadorRepeticao(false);
    lista.back()->setValorAlterado("novo");
    // The array holds unique_ptr items and can't be copied, so it is moved into the record and
    // must not be used afterwards.
    campos.setCampoCCe(std::move(lista));
    EXPECT_EQ(body("ICTe",
                   "GerarCCe",
                   {in("camposCCe", &campos), in("protocoloCTe", std::int32_t(12))}),
              " xmlns:ns2=\"" + kDc
                  + "Dominio.ObjetosDeValor.WebService.CTe\">"
                    "<SOAP-ENV:Body><ns1:GerarCCe><ns1:camposCCe><ns2:CampoCCe><ns2:CampoCCe>"
                    "<ns2:IndicadorRepeticao>false</ns2:IndicadorRepeticao>"
                    "<ns2:NomeCampo>xObs</ns2:NomeCampo><ns2:TipoCampo>Texto</ns2:TipoCampo>"
                    "<ns2:ValorAlterado>novo</ns2:ValorAlterado></ns2:CampoCCe></ns2:CampoCCe>"
                    "</ns1:camposCCe><ns1:protocoloCTe>12</ns1:protocoloCTe></ns1:GerarCCe>");
}

// Nested lists need three namespaces: ns2 for the record's fields, ns3 for the toll voucher items
// and ns4 for the integer items, which are written as elements named int. Each voucher sets a
// single field, and the other fields leave no trace.
TEST_F(DocumentWire, SolicitarEmissaoMDFe)
{
    D::WebService::MDFe::MDFeManual manual;
    D::MDFe::ArrayOfValePedagio vales;
    vales.push_back(std::make_unique<D::MDFe::ValePedagio>());
    vales.back()->setCNPJFornecedor("11");
    vales.push_back(std::make_unique<D::MDFe::ValePedagio>());
    vales.back()->setQuantidadeEixos(5);
    manual.setListaValePedagio(std::move(vales));
    manual.setProtocolosDasCargas({7, 9});
    EXPECT_EQ(body("IMDFe", "SolicitarEmissaoMDFe", {in("mdfeManual", &manual)}),
              " xmlns:ns2=\"" + kDc + "Dominio.ObjetosDeValor.WebService.MDFe\" xmlns:ns3=\"" + kDc
                  + "Dominio.ObjetosDeValor.MDFe\" "
                    "xmlns:ns4=\"http://schemas.microsoft.com/2003/10/Serialization/Arrays\">"
                    "<SOAP-ENV:Body><ns1:SolicitarEmissaoMDFe><ns1:mdfeManual>"
                    "<ns2:ListaValePedagio><ns3:ValePedagio><ns3:CNPJFornecedor>11"
                    "</ns3:CNPJFornecedor></ns3:ValePedagio><ns3:ValePedagio>"
                    "<ns3:QuantidadeEixos>5</ns3:QuantidadeEixos></ns3:ValePedagio>"
                    "</ns2:ListaValePedagio><ns2:ProtocolosDasCargas><ns4:int>7</ns4:int>"
                    "<ns4:int>9</ns4:int></ns2:ProtocolosDasCargas></ns1:mdfeManual>"
                    "</ns1:SolicitarEmissaoMDFe>");
}

// The date and time keep the given text, including the offset of minus three hours, with no
// conversion to UTC.
TEST_F(DocumentWire, AtualizarSituacaoMDFeAquaviarioWithAPlainDateTime)
{
    const auto evento = std::make_unique<XSDateTime>("2026-03-04T05:06:07-03:00");
    EXPECT_EQ(body("IMDFe",
                   "AtualizarSituacaoMDFeAquaviario",
                   {in("chaveMDFe", std::string("K")),
                    in("statusMDFe", Dominio::Enumeradores::StatusMDFe{}),
                    in("protocolo", std::string("P")),
                    in("dataEvento", evento),
                    in("mensagemRetornoSefaz", std::string("ok")),
                    in("motivo", std::string("m"))}),
              "><SOAP-ENV:Body><ns1:AtualizarSituacaoMDFeAquaviario>"
              "<ns1:chaveMDFe>K</ns1:chaveMDFe>"
              "<ns1:statusMDFe>"
                  + std::string(enumLiterals(Dominio::Enumeradores::StatusMDFe{})[0])
                  + "</ns1:statusMDFe><ns1:protocolo>P</ns1:protocolo>"
                    "<ns1:dataEvento>2026-03-04T05:06:07-03:00</ns1:dataEvento>"
                    "<ns1:mensagemRetornoSefaz>ok</ns1:mensagemRetornoSefaz>"
                    "<ns1:motivo>m</ns1:motivo></ns1:AtualizarSituacaoMDFeAquaviario>");
}

// Records remember which fields were set, separately from the values. Two records of the same type
// show this: one has its number set to 0 and writes it, the other was left alone and writes an
// empty element.
TEST_F(DocumentWire, RecordsWriteOnlyWhatWasSet)
{
    D::WebService::CTe::CCe onlyKey;
    onlyKey.setChaveCTe("3519");
    D::WebService::CTe::CCe draft;
    draft.setStatus(Dominio::Enumeradores::StatusCCe::EmDigitacao);
    D::WebService::MDFe::ProtocoloMDFeManual zero;
    zero.setprotocoloMDFeManual(0);
    D::WebService::MDFe::ProtocoloMDFeManual unset;
    // These declarations are expected only where a field is written. The last case, with nothing
    // set, has none.
    const std::string cte = " xmlns:ns2=\"" + kDc + "Dominio.ObjetosDeValor.WebService.CTe\">";
    const std::string mdfe = " xmlns:ns2=\"" + kDc + "Dominio.ObjetosDeValor.WebService.MDFe\">";
    EXPECT_EQ(body("ICTe", "EnviarCCe", {in("cce", &onlyKey)}),
              cte
                  + "<SOAP-ENV:Body><ns1:EnviarCCe><ns1:cce><ns2:ChaveCTe>3519</ns2:ChaveCTe>"
                    "</ns1:cce></ns1:EnviarCCe>");
    EXPECT_EQ(body("ICTe", "EnviarCCe", {in("cce", &draft)}),
              cte
                  + "<SOAP-ENV:Body><ns1:EnviarCCe><ns1:cce><ns2:Status>EmDigitacao</ns2:Status>"
                    "</ns1:cce></ns1:EnviarCCe>");
    // The result record travels as a parameter here only to see what it writes.
    EXPECT_EQ(body("IMDFe", "SolicitarEmissaoMDFe", {in("mdfeManual", &zero)}),
              mdfe
                  + "<SOAP-ENV:Body><ns1:SolicitarEmissaoMDFe><ns1:mdfeManual>"
                    "<ns2:protocoloMDFeManual>0</ns2:protocoloMDFeManual></ns1:mdfeManual>"
                    "</ns1:SolicitarEmissaoMDFe>");
    // With no field written, nothing uses the record's namespace, so the body starts directly with
    // the closing bracket of the Envelope tag.
    EXPECT_EQ(body("IMDFe", "SolicitarEmissaoMDFe", {in("mdfeManual", &unset)}),
              "><SOAP-ENV:Body><ns1:SolicitarEmissaoMDFe><ns1:mdfeManual/>"
              "</ns1:SolicitarEmissaoMDFe>");
}

// XML 1.0 has no way to represent the control character 1, not even as a character reference, so
// escaping can't help as it does for an ampersand. The exception has to come from building the
// message, as nothing here sends one.
TEST_F(DocumentWire, ATextXmlCannotCarryIsRefusedBeforeSending)
{
    EXPECT_THROW(body("INFe", "BuscarCanhotoPorChaveNFe", {in("chaveNFe", std::string("a\x01"))}),
                 SoapMessageError);
}

} // namespace
