// Records in a service's own namespace: a shared XML document member, two array types and two
// record classes under one XML name, a text type of its own, and what a variant refuses.

#include "TestRecords.h"

#include "soap/SoapClient.h"
#include "soap/SoapError.h"
#include "support/SoapBody.h"

#include <gtest/gtest.h>
#include <pugixml.hpp>

#include <sstream>

namespace erp::soap::test {
namespace {

// Shared by the registered types and the ISoap interface, so document-style requests need a single
// prefix, ns1, for operation and data alike. The response texts below repeat it as their default
// namespace.
constexpr std::string_view kTns = "http://servico.test/app/Service.asmx";

// Holds its schema through a shared document, so a copy of the pointer stays usable after the
// record is gone. The field is registered with IS_REF and is written as xsd:schema, not under the
// service's namespace.
class Conjunto : public Remotable
{
public:
    static const RecordInfo &staticRecordInfo()
    {
        // A function-local static is built once, on the first call, and the virtual recordInfo()
        // hands the same table to code that holds a base reference.
        static const RecordInfo info
            = makeRecordInfo<Conjunto>("Conjunto",
                                       {
                                           field<&Conjunto::schema>("schema", IS_REF),
                                       });
        return info;
    }
    const RecordInfo &recordInfo() const override { return staticRecordInfo(); }
    XmlDocument schema;
};
/// The second class under the XML name "Conjunto".
class Conjunto2 : public Conjunto
{};

// Puts three kinds of field side by side. In a fresh Linha, Codigo is left out because its flag is
// false, Sequencia is written as 0 because it has no flag, and the null Peso is written with
// xsi:nil because it is registered with IS_NLBL.
class Linha : public Remotable
{
public:
    static const RecordInfo &staticRecordInfo()
    {
        static const RecordInfo info
            = makeRecordInfo<Linha>("Linha",
                                    {
                                        field<&Linha::FCodigo, &Linha::FCodigo_Specified>("Codigo",
                                                                                          IS_OPTN),
                                        field<&Linha::FSequencia>("Sequencia"),
                                        field<&Linha::FPeso>("Peso", IS_NLBL),
                                    });
        return info;
    }
    const RecordInfo &recordInfo() const override { return staticRecordInfo(); }
    std::string FCodigo;
    bool FCodigo_Specified = false;
    std::int16_t FSequencia = 0;
    std::unique_ptr<XSDecimal> FPeso;
};
using ArrayOfLinha = std::vector<std::unique_ptr<Linha>>;
// A tag used just as a template argument. A second alias for the same vector would be the same
// type with the same typeid and could not have a registry entry of its own; the tag makes
// ArrayOfLinha2 a separate type.
struct SegundaDeclaracao;
using ArrayOfLinha2 = DistinctArray<std::unique_ptr<Linha>, SegundaDeclaracao>;

class Viagem : public Remotable
{
public:
    // The body runs while the fields still exist, ahead of the implicit member destruction, so the
    // order in which owned objects go follows the field table and not the reverse of declaration.
    ~Viagem() override { destroyOwned(*this, staticRecordInfo()); }
    static const RecordInfo &staticRecordInfo()
    {
        static const RecordInfo info = makeRecordInfo<Viagem>(
            "Viagem",
            {
                field<&Viagem::FLinhas, &Viagem::FLinhas_Specified>("Linhas", IS_OPTN),
                field<&Viagem::FConjunto, &Viagem::FConjunto_Specified>("Conjunto", IS_OPTN),
            });
        return info;
    }
    const RecordInfo &recordInfo() const override { return staticRecordInfo(); }
    ArrayOfLinha FLinhas;
    bool FLinhas_Specified = false;
    std::unique_ptr<Conjunto> FConjunto;
    bool FConjunto_Specified = false;
};

// Plays the same role for text: the tag gives Dados a type identity of its own, so it can be
// registered under its own XML name while it is still used like a string.
struct DadosTag;
using Dados = NamedText<DadosTag>;

class ServiceRecords : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Order matters in this block. Conjunto comes before Conjunto2 and ArrayOfLinha before
        // ArrayOfLinha2, because the first type registered under an XML name is the one a lookup
        // by that name returns.
        types.registerXSClass<Conjunto>(kTns, "Conjunto");
        types.registerXSClass<Conjunto2>(kTns, "Conjunto2", "Conjunto");
        // The internal name gets the suffix 1 while the XML name stays ArrayOfLinha, the same XML
        // name the next registration uses.
        types.registerXSInfo<ArrayOfLinha>(kTns, "ArrayOfLinha1", "ArrayOfLinha");
        types.registerXSInfo<ArrayOfLinha2>(kTns, "ArrayOfLinha");
        types.registerXSClass<Linha>(kTns, "Linha");
        types.registerXSClass<Viagem>(kTns, "Viagem");
        types.registerXSInfo<Dados>(kTns, "Dados");
        interfaces.registerInterface("ISoap", kTns, "utf-8");
        interfaces.registerDefaultSoapAction("ISoap", std::string(kTns) + "/%operationName%");
        interfaces.registerInvokeOptions("ISoap", ioDocument);
        // Registered without invoke options, unlike ISoap, so clients of this interface use RPC
        // style and write xsi:type.
        interfaces.registerInterface("IRpc", "urn:Rpc", "utf-8");
    }

    static std::string response(const std::string &content)
    {
        return R"(<soap:Envelope xmlns:soap="http://schemas.xmlsoap.org/soap/envelope/" )"
               R"(xmlns:xsi="http://www.w3.org/2001/XMLSchema-instance" )"
               R"(xmlns:xsd="http://www.w3.org/2001/XMLSchema"><soap:Body>)"
               + content + "</soap:Body></soap:Envelope>";
    }

    RemotableTypeRegistry types;
    InvokableRegistry interfaces;
    SoapClient client{"ISoap", {}, interfaces, types};
};

TEST_F(ServiceRecords, TwoDeclarationsUnderOneNameStayApartAndTheFirstAnswersTheName)
{
    ASSERT_NE(types.find(typeid(ArrayOfLinha)), nullptr);
    ASSERT_NE(types.find(typeid(ArrayOfLinha2)), nullptr);
    // Lookup by typeid still finds the second declaration, while lookup by namespace and name
    // below answers with the first.
    EXPECT_EQ(types.find(typeid(ArrayOfLinha2))->xmlName, "ArrayOfLinha");
    EXPECT_EQ(types.find(kTns, "ArrayOfLinha")->type, std::type_index(typeid(ArrayOfLinha)));
    EXPECT_EQ(types.find(kTns, "Conjunto")->type, std::type_index(typeid(Conjunto)));
    EXPECT_EQ(types.find(typeid(Conjunto2))->internalName, "Conjunto2");
    EXPECT_EQ(types.find(typeid(Conjunto2))->xmlName, "Conjunto");
}

TEST_F(ServiceRecords, PlainMembersAlwaysWrittenAndUnregisteredItemsNamedByTheirType)
{
    Viagem viagem;
    viagem.FLinhas.push_back(std::make_unique<Linha>());
    // Filling the vector directly does not touch the flag, so it is set by hand. FConjunto keeps a
    // false flag and is absent from the expected text.
    viagem.FLinhas_Specified = true;
    // No item name is registered for Linhas, so its entries take the XML name of their type,
    // Linha.
    const std::string body = erp::test::soapBodyOf(
        client.buildRequest("Enviar", {in("Viagem", &viagem)}).body);
    EXPECT_EQ(body,
              R"(<ns1:Enviar><ns1:Viagem><ns1:Linhas><ns1:Linha><ns1:Sequencia>0</ns1:Sequencia>)"
              R"(<ns1:Peso xsi:nil="true"/></ns1:Linha></ns1:Linhas></ns1:Viagem></ns1:Enviar>)");
}

TEST_F(ServiceRecords, SchemaDocumentIsSharedAndWrittenAsTheSchemaElement)
{
    auto viagem = std::make_unique<Viagem>();
    viagem->FConjunto = std::make_unique<Conjunto>();
    viagem->FConjunto_Specified = true;
    // The record exists but its document pointer is null, so the schema element is still written,
    // with xsi:nil.
    std::string body = erp::test::soapBodyOf(
        client.buildRequest("Enviar", {in("Viagem", viagem.get())}).body);
    EXPECT_NE(body.find(R"(<ns1:Conjunto><xsd:schema xsi:nil="true"/></ns1:Conjunto>)"),
              std::string::npos)
        << body;

    auto document = std::make_shared<pugi::xml_document>();
    // The space before the closing slash is deliberate noise: the document is serialised again
    // from its tree, so the expected text has none.
    ASSERT_TRUE(document->load_string(
        R"(<xs:schema xmlns:xs="http://www.w3.org/2001/XMLSchema" id="NovoConjunto">)"
        R"(<xs:element name="Tabela" /></xs:schema>)"));
    viagem->FConjunto->schema = document;
    body = erp::test::soapBodyOf(client.buildRequest("Enviar", {in("Viagem", viagem.get())}).body);
    EXPECT_NE(body.find(R"(<xs:schema xmlns:xs="http://www.w3.org/2001/XMLSchema" )"
                        R"(id="NovoConjunto"><xs:element name="Tabela"/></xs:schema>)"),
              std::string::npos)
        << body;

    // A document whose root is no schema stands in under the element's own name, and none of
    // its declarations moves that name to another namespace.
    auto other = std::make_shared<pugi::xml_document>();
    ASSERT_TRUE(
        other->load_string(R"(<xsd:dados xmlns:xsd="urn:outro"><xsd:v>1</xsd:v></xsd:dados>)"));
    viagem->FConjunto->schema = other;
    body = erp::test::soapBodyOf(client.buildRequest("Enviar", {in("Viagem", viagem.get())}).body);
    // The root dados is replaced by schema while its child v is kept. The document already binds
    // xsd to urn:outro, and v depends on that binding, so the schema element takes the free prefix
    // xsd_ for the XML Schema namespace.
    EXPECT_NE(body.find(
                  R"(<ns1:Conjunto><xsd_:schema xmlns:xsd_="http://www.w3.org/2001/XMLSchema" )"
                  R"(xmlns:xsd="urn:outro"><xsd:v>1</xsd:v></xsd_:schema>)"),
              std::string::npos)
        << body;
    viagem->FConjunto->schema = document;

    // The two owners are the local variable and the record. Building the requests left no further
    // reference behind, and other is no longer held by the record.
    EXPECT_EQ(document.use_count(), 2);
    viagem.reset();
    EXPECT_EQ(document.use_count(), 1); // the record gave up its reference, nothing more
    EXPECT_TRUE(document->document_element());
}

TEST_F(ServiceRecords, SchemaDocumentReadBackOutlivesTheRecord)
{
    std::unique_ptr<Conjunto2> conjunto;
    // Reads into the second class under the XML name, which inherits its field table from
    // Conjunto. The element outro follows the schema, matches no field and does not make the
    // reading fail.
    client.readResponse(
        "Editar",
        response(R"(<EditarResponse xmlns="http://servico.test/app/Service.asmx">)"
                 R"(<EditarResult><xs:schema xmlns:xs="http://www.w3.org/2001/XMLSchema" id="D">)"
                 R"(<xs:element name="T" /></xs:schema><outro>x</outro></EditarResult>)"
                 R"(</EditarResponse>)"),
        {},
        result(conjunto));
    ASSERT_TRUE(conjunto && conjunto->schema);
    // Copies the shared pointer before the record goes; root and its attributes below are views
    // into this document and need it alive.
    XmlDocument kept = conjunto->schema;
    conjunto.reset();
    const pugi::xml_node root = kept->document_element();
    EXPECT_STREQ(root.name(), "xs:schema");
    EXPECT_STREQ(root.attribute("id").value(), "D");
    EXPECT_STREQ(root.first_child().attribute("name").value(), "T");

    // A prefix declared above the schema element travels with the copy.
    client.readResponse("Editar",
                        response(R"(<EditarResponse xmlns="http://servico.test/app/Service.asmx">)"
                                 R"(<EditarResult><xsd:schema id="E"/></EditarResult>)"
                                 R"(</EditarResponse>)"),
                        {},
                        result(conjunto));
    ASSERT_TRUE(conjunto && conjunto->schema);
    EXPECT_STREQ(conjunto->schema->document_element().attribute("xmlns:xsd").value(),
                 "http://www.w3.org/2001/XMLSchema");
}

TEST_F(ServiceRecords, TextTypeResultAndItsEncodedName)
{
    Dados dados;
    // The payload is XML sent as escaped text, so reading undoes the escaping and yields the
    // literal string, not a parsed element.
    client.readResponse("Obter",
                        response(R"(<ObterResponse xmlns="http://servico.test/app/Service.asmx">)"
                                 R"(<ObterResult>&lt;NFe/&gt;</ObterResult></ObterResponse>)"),
                        {},
                        result(dados));
    EXPECT_EQ(dados, "<NFe/>");

    SoapClient rpc("IRpc", {}, interfaces, types);
    const std::string body = erp::test::soapBodyOf(
        rpc.buildRequest("Enviar", {in("dados", Dados("a<b"))}).body);
    EXPECT_NE(body.find(R"(<dados xsi:type="ns2:Dados">a&lt;b</dados>)"), std::string::npos)
        << body;
}

TEST_F(ServiceRecords, VariantOfAnUnknownTypeIsRefused)
{
    SoapClient rpc("IRpc", {}, interfaces, types);
    // Two ways of being unknown: a real XML Schema type that the variant does not take, and a name
    // from a namespace where nothing is registered. Both have to fail instead of falling back to
    // text.
    for (const char *accessor : {R"(<return xsi:type="xsd:QName">x:y</return>)",
                                 R"(<return xmlns:o="urn:outro" xsi:type="o:Coisa">1</return>)"}) {
        SCOPED_TRACE(accessor);
        AnyValue value("antes");
        try {
            rpc.readResponse("AS_DataRequest",
                             response(std::string(R"(<r:AS_DataRequestResponse xmlns:r="urn:Rpc">)")
                                      + accessor + "</r:AS_DataRequestResponse>"),
                             {},
                             result(value));
            ADD_FAILURE() << "no error";
        } catch (const SoapMessageError &e) {
            EXPECT_EQ(e.reason(), SoapMessageError::Reason::BadValue);
            EXPECT_EQ(e.path(), "return");
        }
        // The refused response must leave the previous content in place.
        EXPECT_EQ(value, AnyValue("antes"));
    }
}

TEST_F(ServiceRecords, TextXmlCannotCarryIsRefusedWithoutRepeatingIt)
{
    try {
        // XML 1.0 does not allow the control character 1 even as a reference, so the text cannot
        // be escaped and the request is refused. The hex escape stops at g, which is no hex digit.
        client.buildRequest("Autenticar",
                            {in("Login", std::string("u")),
                             in("Senha", std::string("se\x01gredo"))});
        ADD_FAILURE() << "no error";
    } catch (const SoapMessageError &e) {
        EXPECT_EQ(e.reason(), SoapMessageError::Reason::BadCharacter);
        // The error names the parameter so that the caller can find it, but neither the message
        // nor text() may carry the value, which could be a password as it is here.
        EXPECT_EQ(e.path(), "Senha");
        EXPECT_EQ(std::string(e.what()).find("gredo"), std::string::npos);
        EXPECT_TRUE(e.text().empty());
    }
}

} // namespace
} // namespace erp::soap::test
