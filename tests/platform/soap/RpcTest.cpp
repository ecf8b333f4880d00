/*
 * Checks RPC-style calls in both directions without a network: buildRequest turns arguments into
 * an envelope, action and content type, and readResponse decodes a handwritten envelope into the
 * caller's variables. The fixture fills a type registry and an interface registry that its client
 * works from, so a test needs just an operation name and arguments. Expected requests are compared
 * as text, which makes prefixes, attribute order and spacing part of what is checked. Responses
 * cover references between elements, values typed at run time, output parameters and a non-UTF-8
 * encoding.
 */
#include "TestRecords.h"

#include "soap/SoapClient.h"
#include "soap/SoapError.h"

#include <gtest/gtest.h>

namespace erp::soap::test {
namespace {

// Namespace of the operation elements. NotaRpc lives in another one, "urn:T_KRX", which is why a
// request that carries notes declares both ns1 and ns2.
constexpr std::string_view kRpcTns = "urn:T_KRX-IRpc";

class Rpc : public ::testing::Test
{
protected:
    void SetUp() override
    {
        registerTestTypes(types);
        // No invoke options: RPC style with SOAP encoding.
        interfaces.registerInterface("IRpc", kRpcTns, "utf-8");
        interfaces.registerDefaultSoapAction("IRpc", "urn:T_KRX-IRpc#%operationName%");
        interfaces.registerInterface("IAtm", "urn:ATMWebSvr", "ISO-8859-1");
        interfaces.registerDefaultSoapAction("IAtm", "urn:ATMWebSvr#%operationName%");
    }

    // Wraps a body in an envelope that already declares xsd, xsi and SOAP-ENC, so test bodies can
    // use those prefixes freely. The operation's own prefix is not among them and has to be
    // declared in the body.
    static std::string envelope(const std::string &body)
    {
        return R"(<?xml version="1.0" encoding="UTF-8"?>)"
               R"(<SOAP-ENV:Envelope xmlns:SOAP-ENV="http://schemas.xmlsoap.org/soap/envelope/" )"
               R"(xmlns:xsd="http://www.w3.org/2001/XMLSchema" )"
               R"(xmlns:xsi="http://www.w3.org/2001/XMLSchema-instance" )"
               R"(xmlns:SOAP-ENC="http://schemas.xmlsoap.org/soap/encoding/" )"
               R"(SOAP-ENV:encodingStyle="http://schemas.xmlsoap.org/soap/encoding/">)"
               R"(<SOAP-ENV:Body>)"
               + body + "</SOAP-ENV:Body></SOAP-ENV:Envelope>";
    }

    RemotableTypeRegistry types;
    InvokableRegistry interfaces;
    // Declared after the registries because its initialiser uses them, and members are built in
    // declaration order. SetUp registers the interfaces after this constructor has run, so the
    // client depends on seeing later additions to the registries.
    SoapClient client{"IRpc", {}, interfaces, types};
};

std::unique_ptr<NotaRpc> nota(std::string chave, std::int32_t numero)
{
    auto n = std::make_unique<NotaRpc>();
    n->Fchave = std::move(chave);
    n->Fnumero = numero;
    return n;
}

TEST_F(Rpc, GoldenRequestWithAnEncodedArray)
{
    std::vector<std::unique_ptr<NotaRpc>> notas;
    notas.push_back(nota("A", 1));
    // A null entry keeps its place: the array is announced as NotaRpc[2], and the second item is
    // written with xsi:nil instead of being skipped.
    notas.push_back(nullptr);
    const std::vector<std::string> filtros{"x"};
    const SoapRequest request = client.buildRequest("Consultar",
                                                    {in("grupo", std::string("g1")),
                                                     in("notas", notas),
                                                     in("filtros", filtros),
                                                     in("limite", std::int32_t(10))});
    // The quotes belong to the action value itself, so the expected string contains them.
    EXPECT_EQ(request.soapAction, "\"urn:T_KRX-IRpc#Consultar\"");
    EXPECT_EQ(request.contentType, "text/xml; charset=utf-8");
    EXPECT_EQ(request.body,
              R"(<?xml version="1.0" encoding="utf-8"?>)"
              R"(<SOAP-ENV:Envelope xmlns:SOAP-ENV="http://schemas.xmlsoap.org/soap/envelope/" )"
              R"(xmlns:xsd="http://www.w3.org/2001/XMLSchema" )"
              R"(xmlns:xsi="http://www.w3.org/2001/XMLSchema-instance" )"
              R"(xmlns:SOAP-ENC="http://schemas.xmlsoap.org/soap/encoding/" xmlns:ns1="urn:T_KRX-IRpc" )"
              R"(xmlns:ns2="urn:T_KRX"><SOAP-ENV:Body>)"
              R"(<ns1:Consultar SOAP-ENV:encodingStyle="http://schemas.xmlsoap.org/soap/encoding/">)"
              R"(<grupo xsi:type="xsd:string">g1</grupo>)"
              R"(<notas xsi:type="SOAP-ENC:Array" SOAP-ENC:arrayType="ns2:NotaRpc[2]">)"
              R"(<item xsi:type="ns2:NotaRpc"><chave xsi:type="xsd:string">A</chave>)"
              R"(<numero xsi:type="xsd:int">1</numero></item><item xsi:nil="true"/></notas>)"
              R"(<filtros xsi:type="SOAP-ENC:Array" SOAP-ENC:arrayType="xsd:string[1]">)"
              R"(<item xsi:type="xsd:string">x</item></filtros>)"
              R"(<limite xsi:type="xsd:int">10</limite>)"
              R"(</ns1:Consultar></SOAP-ENV:Body></SOAP-ENV:Envelope>)");
}

TEST_F(Rpc, OperationWithoutParametersSendsAnEmptyRequestElement)
{
    const SoapRequest request = client.buildRequest("AS_GetProviderNames", {});
    // With no parameters the operation element closes itself but still states its encoding style.
    EXPECT_NE(request.body.find(R"(<ns1:AS_GetProviderNames SOAP-ENV:encodingStyle=)"
                                R"("http://schemas.xmlsoap.org/soap/encoding/"/>)"),
              std::string::npos)
        << request.body;
}

TEST_F(Rpc, MultiReferencesAreResolved)
{
    // The chain starts at return, which points to array 1; its items point to records 2, 3 and 2
    // again. In record 3 even the number is a reference, to element 4, so notas[1] ends up with
    // Fnumero 2. Referenced elements sit beside the response element in the body, not inside it.
    const std::string response = envelope(
        R"(<NS1:ConsultarResponse xmlns:NS1="urn:T_KRX-IRpc"><return href="#1"/></NS1:ConsultarResponse>)"
        R"(<NS2:NotaRpcArray xmlns:NS2="urn:T_KRX" id="1" xsi:type="SOAP-ENC:Array" )"
        R"(SOAP-ENC:arrayType="NS2:NotaRpc[3]"><item href="#2"/><item href="#3"/><item href="#2"/>)"
        R"(</NS2:NotaRpcArray>)"
        R"(<NS2:NotaRpc xmlns:NS2="urn:T_KRX" id="2" xsi:type="NS2:NotaRpc">)"
        R"(<chave xsi:type="xsd:string">A</chave><numero xsi:type="xsd:int">1</numero></NS2:NotaRpc>)"
        R"(<NS2:NotaRpc xmlns:NS2="urn:T_KRX" id="3" xsi:type="NS2:NotaRpc">)"
        R"(<chave xsi:type="xsd:string">B</chave><numero href="#4"/></NS2:NotaRpc>)"
        R"(<numero id="4" xsi:type="xsd:int">2</numero>)");
    std::vector<std::unique_ptr<NotaRpc>> notas;
    client.readResponse("Consultar", response, {}, result(notas));
    ASSERT_EQ(notas.size(), 3u);
    EXPECT_EQ(notas[0]->Fchave, "A");
    EXPECT_EQ(notas[1]->Fchave, "B");
    EXPECT_EQ(notas[1]->Fnumero, 2);
    // Each reference gets a record of its own: every object keeps exactly one owner.
    EXPECT_EQ(notas[2]->Fchave, "A");
    EXPECT_NE(notas[2].get(), notas[0].get());
}

TEST_F(Rpc, ReferenceLoopsAndDanglingReferencesAreRefused)
{
    // In the loop, element 1 refers to itself, so following it never reaches a value and ends as
    // TooDeep. In the dangling case no element has id 9, which counts as a missing element.
    const struct
    {
        const char *name;
        std::string body;
        SoapMessageError::Reason reason;
    } cases[] = {
        {"loop",
         envelope(R"(<r:XResponse xmlns:r="urn:T_KRX-IRpc"><return href="#1"/></r:XResponse>)"
                  R"(<a id="1" href="#1"/>)"),
         SoapMessageError::Reason::TooDeep},
        {"dangling",
         envelope(R"(<r:XResponse xmlns:r="urn:T_KRX-IRpc"><return href="#9"/></r:XResponse>)"),
         SoapMessageError::Reason::MissingElement},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::unique_ptr<NotaRpc>> notas;
        try {
            client.readResponse("X", c.body, {}, result(notas));
            // Reached when readResponse does not throw; without it a response that is wrongly
            // accepted would pass the test unnoticed.
            ADD_FAILURE() << "no error";
        } catch (const SoapMessageError &e) {
            EXPECT_EQ(e.reason(), c.reason) << e.what();
        }
    }
}

TEST_F(Rpc, AnyTypeResults)
{
    // The xsi:type of the response picks the type held by the variant, and an accessor without one
    // is taken as text. Prefixes are resolved to namespaces, so s:type and t:long work like the
    // usual xsi and xsd. 9000000000 is above the 32-bit maximum of 2147483647 and needs the 64-bit
    // type. The base64 text "AAH/" decodes to the three bytes 0, 1 and 255.
    const struct
    {
        const char *name;
        const char *accessor;
        AnyValue expected;
    } cases[] = {
        {"string", R"(<return xsi:type="xsd:string">ok</return>)", AnyValue("ok")},
        {"int", R"(<return xsi:type="xsd:int">-3</return>)", AnyValue(std::int32_t(-3))},
        {"double", R"(<return xsi:type="xsd:double">2.5</return>)", AnyValue(2.5)},
        {"boolean", R"(<return xsi:type="xsd:boolean">1</return>)", AnyValue(true)},
        {"dateTime",
         R"(<return xsi:type="xsd:dateTime">2024-01-02T03:04:05-03:00</return>)",
         AnyValue(XSDateTime("2024-01-02T03:04:05-03:00"))},
        {"base64",
         R"(<return xsi:type="xsd:base64Binary">AAH/</return>)",
         AnyValue(AnyValue::Bytes{0, 1, 255})},
        {"other prefix",
         R"(<return xmlns:s="http://www.w3.org/2001/XMLSchema-instance" )"
         R"(xmlns:t="http://www.w3.org/2001/XMLSchema" s:type="t:long">)"
         R"(9000000000</return>)",
         AnyValue(std::int64_t(9'000'000'000))},
        {"untyped", R"(<return>texto</return>)", AnyValue("texto")},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        AnyValue value;
        client.readResponse("AS_DataRequest",
                            envelope(std::string(
                                         R"(<r:AS_DataRequestResponse xmlns:r="urn:T_KRX-IRpc">)")
                                     + c.accessor + "</r:AS_DataRequestResponse>"),
                            {},
                            result(value));
        EXPECT_EQ(value, c.expected);
    }
}

TEST_F(Rpc, InOutAndOutParameters)
{
    const std::string provider = "prov";
    AnyValue ownerData(std::int32_t(1));
    // A start value that no response here contains, so an untouched output can be told from a
    // written one.
    std::int32_t recsOut = -1;
    // One list serves both calls. The inOut and out arguments write back into ownerData and
    // recsOut, so these variables must live until the response has been read.
    const std::vector<Arg> args{in("ProviderName", provider),
                                inOut("OwnerData", ownerData),
                                out("RecsOut", recsOut)};
    const SoapRequest request = client.buildRequest("AS_GetRecords", args);
    EXPECT_NE(request.body.find(
                  R"(<ProviderName xsi:type="xsd:string">prov</ProviderName>)"
                  R"(<OwnerData xsi:type="xsd:int">1</OwnerData></ns1:AS_GetRecords>)"),
              std::string::npos)
        << request.body;
    // An out parameter has nothing to send, so its name must not appear anywhere in the request.
    EXPECT_EQ(request.body.find("RecsOut"), std::string::npos);

    AnyValue records;
    // Accessors are matched by name: return stands between the two output parameters, and each
    // value still lands in its own variable. "AQI=" decodes to the bytes 1 and 2.
    client.readResponse("AS_GetRecords",
                        envelope(
                            R"(<r:AS_GetRecordsResponse xmlns:r="urn:T_KRX-IRpc">)"
                            R"(<OwnerData xsi:type="xsd:string">novo</OwnerData>)"
                            R"(<return xsi:type="xsd:base64Binary">AQI=</return>)"
                            R"(<RecsOut xsi:type="xsd:int">7</RecsOut></r:AS_GetRecordsResponse>)"),
                        args,
                        result(records));
    EXPECT_EQ(records, AnyValue(AnyValue::Bytes{1, 2}));
    EXPECT_EQ(ownerData, AnyValue("novo"));
    EXPECT_EQ(recsOut, 7);

    // A response without an out parameter leaves every output as it was.
    ownerData = AnyValue(std::int32_t(1));
    recsOut = -1;
    // OwnerData is present and readable here, and just RecsOut is missing. That ownerData still
    // holds 1 afterwards shows that outputs are not assigned one by one while the response is
    // being read.
    EXPECT_THROW(client.readResponse(
                     "AS_GetRecords",
                     envelope(R"(<r:AS_GetRecordsResponse xmlns:r="urn:T_KRX-IRpc">)"
                              R"(<OwnerData xsi:type="xsd:string">novo</OwnerData>)"
                              R"(<return xsi:type="xsd:int">1</return></r:AS_GetRecordsResponse>)"),
                     args,
                     result(records)),
                 SoapMessageError);
    EXPECT_EQ(ownerData, AnyValue(std::int32_t(1)));
    EXPECT_EQ(recsOut, -1);
}

TEST_F(Rpc, ResultWithoutReturnNameIsTheSingleAccessor)
{
    std::uint8_t stored = 0;
    // The accessor is called Resultado, not return, and is accepted because it is the one child of
    // the response element. The value 200 lies above the signed 8-bit maximum of 127 and must be
    // read as a number, not as a character.
    client.readResponse("XmlArmazenado",
                        envelope(R"(<r:XmlArmazenadoResponse xmlns:r="urn:T_KRX-IRpc">)"
                                 R"(<Resultado xsi:type="xsd:unsignedByte">200</Resultado>)"
                                 R"(</r:XmlArmazenadoResponse>)"),
                        {},
                        result(stored));
    EXPECT_EQ(stored, 200);
}

TEST_F(Rpc, Latin1RequestWritesOtherCharactersAsReferences)
{
    SoapClient atm("IAtm", {}, interfaces, types);
    const SoapRequest request = atm.buildRequest("averbaCTe",
                                                 {in("usuario", std::string("joão")),
                                                  in("xmlCTe", std::string("ç € 😀"))});
    EXPECT_EQ(request.contentType, "text/xml; charset=ISO-8859-1");
    EXPECT_EQ(request.soapAction, "\"urn:ATMWebSvr#averbaCTe\"");
    EXPECT_EQ(request.body.rfind(R"(<?xml version="1.0" encoding="ISO-8859-1"?>)", 0), 0u);
    // An ordinary literal is needed because raw strings do not process \xE3. The escape ends after
    // E3 since the following o is no hex digit; a letter from a to f there would be swallowed into
    // it.
    EXPECT_NE(request.body.find("<usuario xsi:type=\"xsd:string\">jo\xE3o</usuario>"),
              std::string::npos);
    // Latin-1 has ç as the single byte E7 but neither the euro sign nor the emoji. Those become
    // decimal references to their code points, U+20AC as 8364 and U+1F600 as 128512.
    EXPECT_NE(request.body.find("<xmlCTe xsi:type=\"xsd:string\">\xE7 &#8364; &#128512;</xmlCTe>"),
              std::string::npos);
    // The XML declaration is 43 characters long and has question marks of its own, so the search
    // starts right after it. A question mark beyond that point would mean a character was replaced
    // instead of written as a reference.
    EXPECT_EQ(request.body.find('?', 43), std::string::npos);

    // A Latin-1 answer reads back as UTF-8 text.
    std::string text;
    // Mixes both ways of carrying a character, raw Latin-1 bytes and a numeric reference, to show
    // that they meet in one UTF-8 string.
    atm.readResponse("averbaCTe",
                     "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>"
                     "<e:Envelope xmlns:e=\"http://schemas.xmlsoap.org/soap/envelope/\"><e:Body>"
                     "<r:averbaCTeResponse xmlns:r=\"urn:ATMWebSvr\"><return>a\xE7\xE3o &#8364;"
                     "</return></r:averbaCTeResponse></e:Body></e:Envelope>",
                     {},
                     result(text));
    EXPECT_EQ(text, "ação €");
}

} // namespace
} // namespace erp::soap::test
