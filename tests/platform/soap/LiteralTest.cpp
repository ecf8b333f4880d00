/*
 * Checks how SoapClient writes and reads document/literal messages, without any network:
 * buildRequest returns the XML as text and readResponse takes text. The fixture registers one
 * operation whose result element can also be sent as a parameter, so a written request can be fed
 * straight back to the reader. Some tests compare such round trips, others compare exact XML, and
 * the rest feed hand-made replies or unsuitable records and check the typed error. Records mark
 * which optional members are set with _Specified flags, and much of the checking is about those
 * flags.
 */
#include "TestRecords.h"

#include "soap/SoapClient.h"
#include "soap/SoapError.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <functional>
#include <limits>

namespace erp::soap::test {
namespace {

constexpr std::string_view kTns = "http://tempuri.test/";

// Assigning FNome directly does not touch its flag, so the flag is set by hand; without it the
// name would be left out of the XML.
std::unique_ptr<Observado> observado(std::string name)
{
    auto o = std::make_unique<Observado>();
    o->FNome = std::move(name);
    o->FNome_Specified = true;
    return o;
}

std::unique_ptr<XSDateTime> dateTime(std::string_view text)
{
    return std::make_unique<XSDateTime>(text);
}

// Holds the registries and a client for the made-up interface ITeste. Tests may register further
// operations later, because the client looks them up when it is called.
class Literal : public ::testing::Test
{
protected:
    void SetUp() override
    {
        registerTestTypes(types);
        interfaces.registerInterface("ITeste", kTns, "utf-8");
        interfaces.registerDefaultSoapAction("ITeste", std::string(kTns) + "ITeste/%operationName%");
        // Selects document style, which gives the plain elements without type attributes seen in
        // the golden request.
        interfaces.registerInvokeOptions("ITeste", ioDocument);
        // ReturnName tells the reader which child of the wrapper holds the result; roundTrip() and
        // response() both rely on that element being called EnviarResult.
        interfaces.registerMethodInfo("ITeste",
                                      "Enviar",
                                      "",
                                      R"([ReturnName="EnviarResult"])",
                                      IS_OPTN | IS_NLBL);
        // The element itself belongs to the service's namespace while its children belong to kNsA,
        // as in ns1:EnviarResult around ns2:Texto.
        interfaces.registerParamInfo("ITeste",
                                     "Enviar",
                                     "EnviarResult",
                                     "",
                                     "[Namespace=\"" + std::string(kNsA) + "\"]",
                                     IS_NLBL);
        // Gives the items of the array their own name and namespace, so that codigos holds ns3:int
        // elements.
        interfaces.registerParamInfo("ITeste",
                                     "Enviar",
                                     "codigos",
                                     "",
                                     "[Namespace=\"" + std::string(kNsArr)
                                         + "\", ArrayItemName=\"int\"]",
                                     IS_NLBL);
    }

    /// Writes `record` as the parameter of a request, then reads that very element back as the
    /// result of a response: the request's wrapper has the response's shape.
    template<class R>
    std::unique_ptr<R> roundTrip(const R &record, std::string *xml = nullptr)
    {
        const R *p = &record;
        const SoapRequest request = client.buildRequest("Enviar", {in("EnviarResult", p)});
        // The text is handed out before it is read back, so the caller has it even when reading
        // throws.
        if (xml)
            *xml = request.body;
        std::unique_ptr<R> back;
        // The wrapper here is called Enviar, where response() uses EnviarResponse, so the reader
        // has to cope with both.
        client.readResponse("Enviar", request.body, {}, result(back));
        return back;
    }

    /// A response to "Enviar" whose result holds `inner`.
    static std::string response(const std::string &inner)
    {
        // The declaration in this first line is exactly 38 characters long. The doctype row below
        // cuts it off by that number, so the two must change together.
        return R"(<?xml version="1.0" encoding="utf-8"?>)"
               R"(<s:Envelope xmlns:s="http://schemas.xmlsoap.org/soap/envelope/"><s:Body>)"
               R"(<EnviarResponse xmlns="http://tempuri.test/">)"
               R"(<EnviarResult xmlns:a="http://example.test/2004/07/Dominio.A" )"
               R"(xmlns:i="http://www.w3.org/2001/XMLSchema-instance">)"
               + inner + "</EnviarResult></EnviarResponse></s:Body></s:Envelope>";
    }

    RemotableTypeRegistry types;
    InvokableRegistry interfaces;
    // Declared after the registries because members are built in order and the client is given
    // both. The transport settings stay at their defaults, as no test here sends anything.
    SoapClient client{"ITeste", {}, interfaces, types};
};

// Compares bits, because == would treat -0.0 and 0.0 as equal and hide a lost sign. NaN is unequal
// to itself, so two NaNs of whatever bit pattern are accepted as the same.
bool sameDouble(double a, double b)
{
    return (std::isnan(a) && std::isnan(b))
           || std::bit_cast<std::uint64_t>(a) == std::bit_cast<std::uint64_t>(b);
}

// Turns a list into its names and keeps a null entry as a visible mark, so that comparing two
// lists also compares their length and the position of the nulls.
std::vector<std::string> names(const std::vector<std::unique_ptr<Observado>> &items)
{
    std::vector<std::string> out;
    for (const auto &item : items)
        out.push_back(item ? item->FNome : "(null)");
    return out;
}

// Compares two records member by member. Child records are compared by their name only, which is
// the one member the tests fill.
void expectSame(const Tudo &a, const Tudo &b)
{
    // The flags are walked through the record's own field table, so a newly added field is covered
    // here at once, while its value needs a line of its own below.
    for (const FieldInfo &f : Tudo::staticRecordInfo().fields)
        EXPECT_EQ(f.stored(a), f.stored(b)) << "flag of " << f.name;
    EXPECT_EQ(a.FAny, b.FAny);
    EXPECT_EQ(a.FAtivo, b.FAtivo);
    EXPECT_EQ(a.FByte, b.FByte);
    // Presence is compared first and the values only when both exist. One missing value is thus
    // reported as a failure and does not lead to a null dereference.
    EXPECT_EQ(bool(a.FData), bool(b.FData));
    if (a.FData && b.FData) {
        EXPECT_EQ(*a.FData, *b.FData);
    }
    EXPECT_EQ(a.FEnums, b.FEnums);
    EXPECT_EQ(bool(a.FFilho), bool(b.FFilho));
    if (a.FFilho && b.FFilho) {
        EXPECT_EQ(a.FFilho->FNome, b.FFilho->FNome);
    }
    EXPECT_EQ(names(a.FFilhos), names(b.FFilhos));
    EXPECT_EQ(a.FInteiro, b.FInteiro);
    EXPECT_EQ(a.FInteiros, b.FInteiros);
    EXPECT_EQ(a.FLongo, b.FLongo);
    EXPECT_TRUE(sameDouble(a.FReal, b.FReal)) << a.FReal << " " << b.FReal;
    EXPECT_EQ(a.FShort, b.FShort);
    EXPECT_EQ(a.FTexto, b.FTexto);
    EXPECT_EQ(a.FTextos, b.FTextos);
    EXPECT_EQ(a.FTipo, b.FTipo);
    EXPECT_EQ(bool(a.FValor), bool(b.FValor));
    if (a.FValor && b.FValor) {
        EXPECT_EQ(*a.FValor, *b.FValor);
    }
}

// Fills a record per row, writes it, reads it back and compares everything. Null objects set
// through a setter are left to a later test, because their flag does not survive the trip.
TEST_F(Literal, RoundTripKeepsEveryValueAndFlag)
{
    struct Case
    {
        const char *name;
        std::function<void(Tudo &)> fill;
    };
    const Case cases[] = {
        {"unset", [](Tudo &) {}},
        {"empty, zero and false",
         [](Tudo &t) {
             // The setter raises its flag itself; the others are raised by hand over untouched
             // initial values. The point is that a set but empty member must stay distinct from
             // one that was never set.
             t.setTexto("");
             t.FInteiro_Specified = t.FAtivo_Specified = t.FLongo_Specified = true;
             t.FReal_Specified = t.FShort_Specified = t.FByte_Specified = true;
             t.FTipo_Specified = t.FTextos_Specified = t.FInteiros_Specified = true;
             t.FEnums_Specified = t.FFilhos_Specified = true;
         }},
        {"extremes",
         [](Tudo &t) {
             // Five billion does not fit into 32 bits, 0.1 has no exact binary form, and -0.0
             // equals zero in an ordinary comparison, so each value shows up a detour through a
             // narrower type or a loose check.
             t.FLongo = 5'000'000'000LL;
             t.FInteiro = std::numeric_limits<std::int32_t>::min();
             t.FReal = -0.0;
             t.FShort = -32768;
             t.FByte = 255;
             t.setValor(std::make_unique<XSDecimal>("0.1"));
             t.FData = dateTime("2024-02-29T23:59:59.1234567Z");
             t.FLongo_Specified = t.FInteiro_Specified = t.FReal_Specified = true;
             t.FShort_Specified = t.FByte_Specified = t.FData_Specified = true;
         }},
        {"offset and infinity",
         [](Tudo &t) {
             t.FData = dateTime("2024-01-31T08:00:00-03:00");
             t.FReal = -std::numeric_limits<double>::infinity();
             t.FData_Specified = t.FReal_Specified = true;
         }},
        {"no zone and NaN",
         [](Tudo &t) {
             t.FData = dateTime("2024-01-31T08:00:00");
             t.FReal = std::numeric_limits<double>::quiet_NaN();
             t.FData_Specified = t.FReal_Specified = true;
         }},
        {"texts and literals",
         [](Tudo &t) {
             // The markup characters and ]]> need escaping. An XML parser turns a raw carriage
             // return with line feed into a single line feed, so the return has to travel as a
             // character reference; the trailing blank must survive too.
             t.setTexto("Poupança <&> \"aspas\" 'x' ]]> \t linha\r\nfim ");
             t.FTipo = TipoConta::Poupanca;
             t.FTextos = {"a", "", "ç"};
             t.FEnums = {TipoConta::Salario, TipoConta::Poupanca};
             t.FInteiros = {1, -1};
             t.FTipo_Specified = t.FTextos_Specified = t.FEnums_Specified = true;
             t.FInteiros_Specified = true;
         }},
        {"records with a null entry",
         [](Tudo &t) {
             // The null sits between two records, so dropping it would shorten the list and move
             // the last entry.
             t.setFilho(observado("filho"));
             t.FFilhos.push_back(observado("a"));
             t.FFilhos.push_back(nullptr);
             t.FFilhos.push_back(observado("c"));
             t.FFilhos_Specified = true;
         }},
        {"any string", [](Tudo &t) { t.FAny = AnyValue("texto"), t.FAny_Specified = true; }},
        {"any int", [](Tudo &t) { t.FAny = AnyValue(std::int32_t(-7)), t.FAny_Specified = true; }},
        {"any long",
         [](Tudo &t) { t.FAny = AnyValue(std::int64_t(1) << 40), t.FAny_Specified = true; }},
        {"any double", [](Tudo &t) { t.FAny = AnyValue(2.5), t.FAny_Specified = true; }},
        {"any boolean", [](Tudo &t) { t.FAny = AnyValue(true), t.FAny_Specified = true; }},
        {"any decimal",
         [](Tudo &t) { t.FAny = AnyValue(XSDecimal("12.345")), t.FAny_Specified = true; }},
        {"any dateTime",
         [](Tudo &t) {
             t.FAny = AnyValue(XSDateTime("2024-05-01T10:00:00Z"));
             t.FAny_Specified = true;
         }},
        {"any bytes",
         [](Tudo &t) {
             // Zero is not allowed in XML text in any form, so these bytes only survive if they
             // are encoded.
             t.FAny = AnyValue(AnyValue::Bytes{0, 255, 10});
             t.FAny_Specified = true;
         }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        Tudo written;
        c.fill(written);
        std::string xml;
        const auto back = roundTrip(written, &xml);
        ASSERT_TRUE(back) << xml;
        // Added once the text exists, so a failed comparison prints the XML that was exchanged.
        SCOPED_TRACE(xml);
        expectSame(written, *back);
    }
}

// Compares the complete text, so a change in prefix numbering, element order or nil notation is
// noticed even if the reader would still accept it.
TEST_F(Literal, GoldenRequest)
{
    Tudo t;
    t.setTexto("Poupança");
    t.FTipo = TipoConta::Poupanca;
    t.FTipo_Specified = true;
    t.FFilhos.push_back(observado("a"));
    // A null entry becomes an empty item with xsi:nil and is not skipped.
    t.FFilhos.push_back(nullptr);
    t.FFilhos_Specified = true;
    // Setting null still counts as setting: Valor is written as nil, while members that were never
    // touched, such as Data, are absent.
    t.setValor(nullptr);
    const Tudo *p = &t;
    const std::vector<std::int32_t> codigos{1, 2};
    // No parameter information is registered for limite, and it is still written under its given
    // name in the service's namespace.
    const SoapRequest request = client.buildRequest("Enviar",
                                                    {in("EnviarResult", p),
                                                     in("codigos", codigos),
                                                     in("limite", std::int32_t(5))});
    // The quotation marks belong to the header value, and %operationName% has been replaced by
    // Enviar.
    EXPECT_EQ(request.soapAction, "\"http://tempuri.test/ITeste/Enviar\"");
    EXPECT_EQ(request.contentType, "text/xml; charset=utf-8");
    // Tipo is written with its XML literal, cedilla included. The children follow the order
    // Filhos, Texto, Tipo, Valor, although the test sets Texto first.
    EXPECT_EQ(request.body,
              R"(<?xml version="1.0" encoding="utf-8"?>)"
              R"(<SOAP-ENV:Envelope xmlns:SOAP-ENV="http://schemas.xmlsoap.org/soap/envelope/" )"
              R"(xmlns:xsd="http://www.w3.org/2001/XMLSchema" )"
              R"(xmlns:xsi="http://www.w3.org/2001/XMLSchema-instance" xmlns:ns1="http://tempuri.test/" )"
              R"(xmlns:ns2="http://example.test/2004/07/Dominio.A" )"
              R"(xmlns:ns3="http://example.test/2003/10/Serialization/Arrays">)"
              R"(<SOAP-ENV:Body><ns1:Enviar><ns1:EnviarResult>)"
              R"(<ns2:Filhos><ns2:Observado><ns2:Nome>a</ns2:Nome></ns2:Observado>)"
              R"(<ns2:Observado xsi:nil="true"/></ns2:Filhos>)"
              R"(<ns2:Texto>Poupança</ns2:Texto><ns2:Tipo>Poupança</ns2:Tipo>)"
              R"(<ns2:Valor xsi:nil="true"/></ns1:EnviarResult>)"
              R"(<ns1:codigos><ns3:int>1</ns3:int><ns3:int>2</ns3:int></ns1:codigos>)"
              R"(<ns1:limite>5</ns1:limite></ns1:Enviar></SOAP-ENV:Body></SOAP-ENV:Envelope>)");
}

// The four bytes 4D 61 00 FF form one full group, TWEA, and a single remaining byte, /w==, so
// padding is covered along with the zero byte.
TEST_F(Literal, StreamBodyTravelsAsBase64)
{
    const StreamBody upload{{'M', 'a', 0, 255}};
    const SoapRequest request = client.buildRequest("Enviar", {in("arquivo", upload)});
    EXPECT_NE(request.body.find("<ns1:arquivo>TWEA/w==</ns1:arquivo>"), std::string::npos)
        << request.body;
    // Registers an operation whose result has the name of the parameter just sent, which lets the
    // request serve as its reply.
    interfaces.registerMethodInfo("ITeste", "Baixar", "", R"([ReturnName="arquivo"])");
    StreamBody back;
    client.readResponse("Baixar", request.body, {}, result(back));
    EXPECT_EQ(back, upload);
}

// An empty optional parameter keeps its element and is marked nil, so the receiver can tell it
// from false. The two elements are matched as one string, which also fixes their order.
TEST_F(Literal, AnInputWithoutAValueGoesOutNil)
{
    const std::optional<bool> nenhum;
    const std::optional<bool> sim = true;
    const std::string body = client.buildRequest("Enviar", {in("a", nenhum), in("b", sim)}).body;
    EXPECT_NE(body.find(R"(<ns1:Enviar><ns1:a xsi:nil="true"/><ns1:b>true</ns1:b></ns1:Enviar>)"),
              std::string::npos)
        << body;
}

// The two bodies must be identical, so nothing in the XML may depend on which of the two classes
// was passed.
TEST_F(Literal, ElementClassWritesAsItsRecord)
{
    TudoElement element;
    element.setTexto("x");
    Tudo record;
    record.setTexto("x");
    const TudoElement *pe = &element;
    const Tudo *pr = &record;
    EXPECT_EQ(client.buildRequest("Enviar", {in("EnviarResult", pe)}).body,
              client.buildRequest("Enviar", {in("EnviarResult", pr)}).body);
}

// The trip is deliberately not symmetric here: a member set to null is written as nil, but reading
// nil leaves both the pointer and the flag empty. That is why this case is not a row in the
// round-trip table.
TEST_F(Literal, NullObjectsAreWrittenNilAndReadBackUnflagged)
{
    Tudo t;
    t.setFilho(nullptr);
    t.setValor(nullptr);
    t.FData_Specified = true; // a plain optional decimal or dateTime set to null is nil too
    std::string xml;
    const auto back = roundTrip(t, &xml);
    EXPECT_NE(xml.find(R"(<ns2:Filho xsi:nil="true"/>)"), std::string::npos) << xml;
    EXPECT_NE(xml.find(R"(<ns2:Valor xsi:nil="true"/>)"), std::string::npos) << xml;
    EXPECT_NE(xml.find(R"(<ns2:Data xsi:nil="true"/>)"), std::string::npos) << xml;
    ASSERT_TRUE(back);
    EXPECT_FALSE(back->FFilho || back->FFilho_Specified);
    EXPECT_FALSE(back->FValor || back->FValor_Specified);
    EXPECT_FALSE(back->FData || back->FData_Specified);
}

// This record has no flags, so each member is written even at its initial value: an empty text as
// an empty element, a number as 0, the enumeration as Corrente and a missing date as nil.
TEST_F(Literal, PlainRecordWritesEveryElement)
{
    Simples s;
    std::string xml;
    const auto back = roundTrip(s, &xml);
    EXPECT_NE(xml.find(R"(<ns1:EnviarResult><ns2:chave/><ns2:numero>0</ns2:numero>)"
                       R"(<ns2:tipo>Corrente</ns2:tipo><ns2:data xsi:nil="true"/>)"
                       R"(</ns1:EnviarResult>)"),
              std::string::npos)
        << xml;
    ASSERT_TRUE(back);
}

// The list has no enclosing element: each entry is written as its own fields element beside
// context. Neither these elements nor their children carry a prefix.
TEST_F(Literal, UnboundedAndUnqualified)
{
    Lista lista;
    lista.Fcontext = "ctx";
    lista.Fcontext_Specified = true;
    for (const char *key : {"k1", "k2"}) {
        auto campo = std::make_unique<Campo>();
        campo->Fkey = key;
        campo->Fkey_Specified = true;
        lista.Ffields.push_back(std::move(campo));
    }
    // One flag stands for the whole list, so it is raised once after the loop.
    lista.Ffields_Specified = true;
    std::string xml;
    const auto back = roundTrip(lista, &xml);
    EXPECT_NE(xml.find("<ns1:EnviarResult><context>ctx</context><fields><key>k1</key></fields>"
                       "<fields><key>k2</key></fields></ns1:EnviarResult>"),
              std::string::npos)
        << xml;
    ASSERT_TRUE(back);
    EXPECT_EQ(back->Fcontext, "ctx");
    ASSERT_EQ(back->Ffields.size(), 2u);
    EXPECT_EQ(back->Ffields[1]->Fkey, "k2");
    // The repeated elements must be gathered into one list and raise the same single flag on
    // reading.
    EXPECT_TRUE(back->Ffields_Specified);
}

// Feeds fragments that the writer would not produce but the reader must accept. Most checks look
// at value and flag together, because false or the first literal alone could also mean that
// nothing was read.
TEST_F(Literal, ReaderTable)
{
    struct Case
    {
        const char *name;
        const char *inner;
        std::function<void(const Tudo &)> check;
    };
    // An empty boolean reads as false and an empty enumeration as its first literal, both flagged
    // as set. The unknown element contains an Inteiro of 9, so it must be skipped with its whole
    // content, or the 5 that follows would not be the only value read.
    const Case cases[] = {
        {"boolean 1",
         "<a:Ativo>1</a:Ativo>",
         [](const Tudo &t) { EXPECT_TRUE(t.FAtivo && t.FAtivo_Specified); }},
        {"boolean TRUE",
         "<a:Ativo>TRUE</a:Ativo>",
         [](const Tudo &t) { EXPECT_TRUE(t.FAtivo && t.FAtivo_Specified); }},
        {"boolean empty",
         "<a:Ativo/>",
         [](const Tudo &t) { EXPECT_TRUE(!t.FAtivo && t.FAtivo_Specified); }},
        {"empty enumeration",
         "<a:Tipo></a:Tipo>",
         [](const Tudo &t) { EXPECT_TRUE(t.FTipo == TipoConta::Corrente && t.FTipo_Specified); }},
        {"unknown child skipped",
         "<a:Novo><a:Inteiro>9</a:Inteiro></a:Novo><a:Inteiro>5</a:Inteiro>",
         [](const Tudo &t) { EXPECT_TRUE(t.FInteiro == 5 && t.FInteiro_Specified); }},
        {"nil record",
         R"(<a:Filho i:nil="true"/><a:Valor i:nil="true"/>)",
         [](const Tudo &t) {
             EXPECT_FALSE(t.FFilho || t.FFilho_Specified || t.FValor || t.FValor_Specified);
         }},
        {"absent stays initial",
         "",
         [](const Tudo &t) { EXPECT_FALSE(t.FTexto_Specified || t.FInteiro_Specified); }},
        {"default namespace and other prefixes",
         R"(<Texto xmlns="http://example.test/2004/07/Dominio.A">x</Texto>)",
         [](const Tudo &t) { EXPECT_EQ(t.FTexto, "x"); }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        std::unique_ptr<Tudo> t;
        client.readResponse("Enviar", response(c.inner), {}, result(t));
        ASSERT_TRUE(t);
        c.check(*t);
    }
}

// Each row is a reply that must be refused with a given reason and, where one element is to blame,
// with the path to it.
TEST_F(Literal, BadInputIsATypedErrorNamingTheElement)
{
    using Reason = SoapMessageError::Reason;
    struct Case
    {
        const char *name;
        std::string body;
        Reason reason;
        // Null where the document as a whole is refused and no element can be named; the path is
        // then not compared.
        const char *path;
    };
    // The numbers lie just past the edge: 2147483648 is one above the largest int and 256 one
    // above the largest byte. Indexes in paths start at zero, so Enums[1] is the second item. The
    // doctype row cuts off the 38 characters of the declaration because it brings its own, and the
    // truncated row ends at 150, inside the start tag of EnviarResponse, which would close at 155.
    const Case cases[] = {
        {"not a number",
         response("<a:Inteiro>abc</a:Inteiro>"),
         Reason::BadValue,
         "EnviarResult/Inteiro"},
        {"int out of range",
         response("<a:Inteiro>2147483648</a:Inteiro>"),
         Reason::BadValue,
         "EnviarResult/Inteiro"},
        {"byte out of range",
         response("<a:Byte>256</a:Byte>"),
         Reason::BadValue,
         "EnviarResult/Byte"},
        {"double with comma",
         response("<a:Real>1,5</a:Real>"),
         Reason::BadValue,
         "EnviarResult/Real"},
        {"decimal with comma",
         response("<a:Valor>1,5</a:Valor>"),
         Reason::BadValue,
         "EnviarResult/Valor"},
        {"bad date",
         response("<a:Data>2024-13-01T00:00:00</a:Data>"),
         Reason::BadValue,
         "EnviarResult/Data"},
        {"bad boolean", response("<a:Ativo>sim</a:Ativo>"), Reason::BadValue, "EnviarResult/Ativo"},
        {"literal in other case",
         response("<a:Tipo>poupança</a:Tipo>"),
         Reason::UnknownLiteral,
         "EnviarResult/Tipo"},
        {"unknown literal in array",
         response(
             "<a:Enums><a:TipoConta>Salario</a:TipoConta><a:TipoConta>X</a:TipoConta></a:Enums>"),
         Reason::UnknownLiteral,
         "EnviarResult/Enums[1]"},
        {"bad nested value",
         response("<a:Filhos><a:Observado><a:Nome>x</a:Nome></a:Observado></a:Filhos>"
                  "<a:Inteiros><a:int>x</a:int></a:Inteiros>"),
         Reason::BadValue,
         "EnviarResult/Inteiros[0]"},
        {"doctype",
         R"(<?xml version="1.0"?><!DOCTYPE x [<!ENTITY e "boom">]>)" + response("").substr(38),
         Reason::Doctype,
         nullptr},
        {"two roots", response("") + "<x/>", Reason::Malformed, nullptr},
        {"truncated",
         response("<a:Inteiro>1</a:Inteiro>").substr(0, 150),
         Reason::Malformed,
         nullptr},
        {"SOAP 1.2 envelope",
         R"(<e:Envelope xmlns:e="http://www.w3.org/2003/05/soap-envelope"><e:Body/></e:Envelope>)",
         Reason::NoEnvelope,
         nullptr},
        {"html", "<html><body>erro</body></html>", Reason::NoEnvelope, nullptr},
        {"empty body",
         R"(<s:Envelope xmlns:s="http://schemas.xmlsoap.org/soap/envelope/"><s:Body/></s:Envelope>)",
         Reason::NoResult,
         nullptr},
        {"no result",
         R"(<s:Envelope xmlns:s="http://schemas.xmlsoap.org/soap/envelope/"><s:Body>)"
         R"(<EnviarResponse><Outro/></EnviarResponse></s:Body></s:Envelope>)",
         Reason::NoResult,
         nullptr},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // The caller's storage is left as it was; the partly read record is freed.
        auto t = std::make_unique<Tudo>();
        // Keeps the address and not the content: the same pointer afterwards shows that the holder
        // was neither reset nor given a new record.
        Tudo *before = t.get();
        try {
            client.readResponse("Enviar", c.body, {}, result(t));
            ADD_FAILURE() << "no error";
        } catch (const SoapMessageError &e) {
            EXPECT_EQ(e.reason(), c.reason) << e.what();
            if (c.path) {
                EXPECT_EQ(e.path(), c.path) << e.what();
            }
            // Only this row asks for a position in the text.
            if (std::string_view(c.name) == "truncated") {
                EXPECT_GE(e.offset(), 0);
            }
            if (e.reason() == Reason::UnknownLiteral) {
                // The enumeration is named by its XML name, beside the element and the text.
                EXPECT_NE(std::string(e.what()).find("enumeração TipoConta em EnviarResult/"),
                          std::string::npos)
                    << e.what();
            }
        }
        EXPECT_EQ(t.get(), before);
    }
}

// Pins the limit from both sides, then tries a depth far beyond it.
TEST_F(Literal, NestingBeyondTheLimitIsRefused)
{
    interfaces.registerMethodInfo("ITeste", "Arvore", "", R"([ReturnName="EnviarResult"])");
    // Opens the given number of nested elements inside the result and writes that number into the
    // innermost one, so the test can tell that it reached the real bottom.
    const auto nested = [](int levels) {
        std::string inner;
        for (int i = 0; i < levels; ++i)
            inner += "<a:Filho>";
        inner += "<a:Nivel>" + std::to_string(levels) + "</a:Nivel>";
        for (int i = 0; i < levels; ++i)
            inner += "</a:Filho>";
        return response(inner);
    };
    // The result and 63 records under it: 64 levels.
    std::unique_ptr<No> no;
    client.readResponse("Arvore", nested(63), {}, result(no));
    const No *n = no.get();
    int depth = 0;
    // Walks down and counts the steps, one for each record below the result.
    while (n->FFilho) {
        n = n->FFilho.get();
        ++depth;
    }
    EXPECT_EQ(depth, 63);
    EXPECT_EQ(n->FNivel, 63);

    // The holder is emptied first, so finding it empty afterwards means that the refused call
    // stored nothing.
    no.reset();
    try {
        // The result plus 64 records makes 65 levels, one too many.
        client.readResponse("Arvore", nested(64), {}, result(no));
        ADD_FAILURE() << "no error";
    } catch (const SoapMessageError &e) {
        EXPECT_EQ(e.reason(), SoapMessageError::Reason::TooDeep);
    }
    EXPECT_FALSE(no);
    // A reader that went down the whole way by recursion could exhaust the stack at this depth, so
    // the limit has to apply while descending.
    EXPECT_THROW(client.readResponse("Arvore", nested(100000), {}, result(no)), SoapMessageError);
}

// The counterpart to writing every element of a plain record: with no flag to show that numero is
// missing, the reader must refuse the reply. The nil date counts as present and causes no error.
TEST_F(Literal, MissingPlainElementIsRefused)
{
    std::unique_ptr<Simples> s;
    try {
        client.readResponse(
            "Enviar",
            response(R"(<a:chave>x</a:chave><a:tipo>Corrente</a:tipo><a:data i:nil="true"/>)"),
            {},
            result(s));
        ADD_FAILURE() << "no error";
    } catch (const SoapMessageError &e) {
        EXPECT_EQ(e.reason(), SoapMessageError::Reason::MissingElement);
        EXPECT_EQ(e.path(), "EnviarResult/numero");
    }
    EXPECT_FALSE(s);
}

// The texts hold a control character, a NUL and the lead byte C3 without a continuation byte. The
// second is given its length, as the constructor would otherwise stop at the NUL. The error must
// come from buildRequest, before there is anything to send.
TEST_F(Literal, TextsXmlCannotCarryAreRefusedBeforeSending)
{
    for (const std::string &bad :
         {std::string("a\x01b"), std::string("a\0b", 3), std::string("\xC3(")}) {
        Tudo t;
        t.FFilho = observado(bad);
        t.FFilho_Specified = true;
        const Tudo *p = &t;
        try {
            client.buildRequest("Enviar", {in("EnviarResult", p)});
            ADD_FAILURE() << "no error";
        } catch (const SoapMessageError &e) {
            EXPECT_EQ(e.reason(), SoapMessageError::Reason::BadCharacter);
            // The path leads through the child record, so nested texts are checked as well and
            // named in full.
            EXPECT_EQ(e.path(), "EnviarResult/Filho/Nome");
        }
    }
}

TEST_F(Literal, UnregisteredTypeIsRefused)
{
    // Knows the outer record but not the type of its child, so writing gets as far as Filho and
    // then fails. The interfaces are the fixture's own, which leaves the missing type as the only
    // difference.
    RemotableTypeRegistry partial;
    partial.registerXSClass<Tudo>(kNsA, "Tudo", "Tudo");
    SoapClient other("ITeste", {}, interfaces, partial);
    Tudo t;
    t.setFilho(observado("x"));
    const Tudo *p = &t;
    try {
        other.buildRequest("Enviar", {in("EnviarResult", p)});
        ADD_FAILURE() << "no error";
    } catch (const SoapMessageError &e) {
        EXPECT_EQ(e.reason(), SoapMessageError::Reason::NotRegistered);
        EXPECT_STREQ(e.what(), "Remotable Type Observado not registered");
    }
}

// A fault in place of the result is thrown as SoapFault with each part kept apart. The detail
// comes back as XML text, attributes included, and the message of the exception is the fault
// string unchanged.
TEST_F(Literal, FaultIsRaisedWithItsParts)
{
    const std::string fault
        = R"(<s:Envelope xmlns:s="http://schemas.xmlsoap.org/soap/envelope/"><s:Body><s:Fault>)"
          R"(<faultcode>s:Client</faultcode><faultstring>Protocolo inválido</faultstring>)"
          R"(<faultactor>urn:x</faultactor><detail><erro codigo="7">x</erro></detail>)"
          R"(</s:Fault></s:Body></s:Envelope>)";
    std::unique_ptr<Tudo> t;
    try {
        client.readResponse("Enviar", fault, {}, result(t));
        ADD_FAILURE() << "no fault";
    } catch (const SoapFault &f) {
        EXPECT_EQ(f.faultCode(), "s:Client");
        EXPECT_EQ(f.faultString(), "Protocolo inválido");
        EXPECT_EQ(f.faultActor(), "urn:x");
        EXPECT_EQ(f.detail(), R"(<erro codigo="7">x</erro>)");
        EXPECT_STREQ(f.what(), "Protocolo inválido");
    }
}

} // namespace
} // namespace erp::soap::test
