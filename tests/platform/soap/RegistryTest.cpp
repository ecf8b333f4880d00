/*
 * Tests the registrations that the soap layer looks things up in: XML names for C++ types, and
 * actions, return names and parameters for service interfaces. Bracketed setting texts are parsed
 * on their own first, then passed through the registries, where they end up as item, return and
 * namespace names. Each test builds its own registry, so nothing carries over between tests, but
 * within a test the order of registrations matters because the first one for a type, name or
 * interface stands.
 */
#include "TestRecords.h"

#include "soap/InvokableRegistry.h"
#include "soap/TypeRegistry.h"

#include <gtest/gtest.h>

namespace erp::soap::test {
namespace {

TEST(ExternalText, ParsesOneOrTwoSettingsAndNothingElse)
{
    using Settings = std::vector<std::pair<std::string, std::string>>;
    struct Case
    {
        const char *name;
        const char *text;
        Settings expected;
    };
    // A malformed text gives an empty list, never a partial one: in the trailing text case the
    // bracketed part is well formed, yet its setting is dropped too. An empty value is different,
    // as it still yields a pair with its name.
    const Case cases[] = {
        {"item name", R"([ArrayItemName="Canhoto"])", {{"ArrayItemName", "Canhoto"}}},
        {"namespace and item",
         R"([Namespace="http://x/2003/10/Arrays", ArrayItemName="int"])",
         {{"Namespace", "http://x/2003/10/Arrays"}, {"ArrayItemName", "int"}}},
        {"return name",
         R"([ReturnName="BuscarCanhotoResult"])",
         {{"ReturnName", "BuscarCanhotoResult"}}},
        {"empty value", R"([Namespace=""])", {{"Namespace", ""}}},
        {"no brackets", R"(ArrayItemName="x")", {}},
        {"unclosed quote", R"([ArrayItemName="x])", {}},
        {"no quotes", R"([ArrayItemName=x])", {}},
        {"trailing text", R"([ArrayItemName="x"] y)", {}},
        {"empty", "", {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(parseExternalText(c.text), c.expected);
    }
    // Lookup goes by setting name, not position, so the second of two settings is found; a name
    // that is not there gives an empty result.
    EXPECT_EQ(externalSetting(R"([Namespace="n", ArrayItemName="i"])", "ArrayItemName"), "i");
    EXPECT_FALSE(externalSetting(R"([Namespace="n"])", "ArrayItemName"));
}

TEST(TypeRegistry, FirstRegistrationWinsAndRecordComesBeforeItsElement)
{
    RemotableTypeRegistry types;
    types.registerXSClass<Tudo>(kNsA, "Tudo", "Tudo");
    // Both types carry the XML name "Tudo" in one namespace. The record has to be registered
    // first, because a lookup by name answers with the earlier of the two; the element stays
    // reachable through its typeid.
    types.registerXSClass<TudoElement>(kNsA, "TudoElement", "Tudo");
    // Another service registering the same type again changes nothing.
    types.registerXSClass<Tudo>(kNsB, "Tudo", "OutroNome");

    const TypeEntry *tudo = types.find(typeid(Tudo));
    ASSERT_TRUE(tudo);
    EXPECT_EQ(tudo->ns, kNsA);
    EXPECT_EQ(tudo->xmlName, "Tudo");
    // The ignored registration leaves no alias behind: its namespace and name find nothing.
    EXPECT_FALSE(types.find(kNsB, "OutroNome"));
    ASSERT_TRUE(types.find(kNsA, "Tudo"));
    EXPECT_EQ(types.find(kNsA, "Tudo")->type, std::type_index(typeid(Tudo)));

    const TypeEntry *element = types.find(typeid(TudoElement));
    ASSERT_TRUE(element);
    EXPECT_EQ(element->ns, kNsA);
    EXPECT_EQ(element->xmlName, "Tudo");
    EXPECT_EQ(element->internalName, "TudoElement");
}

TEST(TypeRegistry, SameXmlNameInTwoNamespacesStaysApart)
{
    RemotableTypeRegistry types;
    registerTestTypes(types);
    const TypeEntry *inA = types.find(kNsA, "Pedido");
    const TypeEntry *inB = types.find(kNsB, "Pedido");
    ASSERT_TRUE(inA && inB);
    EXPECT_EQ(inA->type, std::type_index(typeid(a::Pedido)));
    EXPECT_EQ(inB->type, std::type_index(typeid(b::Pedido)));
    EXPECT_EQ(inB->internalName, "PedidoB");
    // Lookup by name uses the XML name "Pedido"; the internal name "PedidoB" is stored in the
    // entry but is no key.
    EXPECT_FALSE(types.find(kNsB, "PedidoB"));
}

TEST(TypeRegistry, ItemNameOfAnUnregisteredTypeIsDropped)
{
    RemotableTypeRegistry types;
    // Dono is not registered yet, so this item name is lost, and registering the class afterwards
    // does not bring it back. The same call is repeated below, after the class, and then takes
    // effect.
    types.registerExternalPropName<Dono>("Itens", R"([ArrayItemName="Observado"])");
    types.registerXSClass<Dono>(kNsA, "Dono", "Dono");
    EXPECT_FALSE(types.itemName(typeid(Dono), "Itens"));

    types.registerExternalPropName<Dono>("Itens", R"([ArrayItemName="Observado"])");
    EXPECT_EQ(types.itemName(typeid(Dono), "Itens"), "Observado");
}

TEST(InvokableRegistry, ActionReturnNameAndParameters)
{
    InvokableRegistry interfaces;
    interfaces.registerInterface("ICargas", "http://tempuri.test/", "utf-8");
    interfaces.registerDefaultSoapAction("ICargas", "http://tempuri.test/ICargas/%operationName%");
    interfaces.registerInvokeOptions("ICargas", ioDocument);
    interfaces.registerMethodInfo("ICargas",
                                  "BuscarCanhoto",
                                  "",
                                  R"([ReturnName="BuscarCanhotoResult"])",
                                  IS_OPTN | IS_NLBL);
    interfaces.registerParamInfo("ICargas",
                                 "BuscarCanhoto",
                                 "protocolo",
                                 "",
                                 R"([Namespace="http://dc/Carga", ArrayItemName="Protocolo"])",
                                 IS_NLBL);
    // The first registration stands.
    interfaces.registerInterface("ICargas", "http://other.test/", "ISO-8859-1");
    // IKRX gets neither a default action nor invoke options, which shows the defaults: an empty
    // action and no document style.
    interfaces.registerInterface("IKRX", "urn:U_KRX-IKRX", "utf-8");

    const auto cargas = interfaces.find("ICargas");
    ASSERT_TRUE(cargas);
    EXPECT_EQ(cargas->targetNamespace, "http://tempuri.test/");
    EXPECT_TRUE(cargas->documentStyle());
    EXPECT_EQ(cargas->soapAction("BuscarCanhoto"), "http://tempuri.test/ICargas/BuscarCanhoto");
    const MethodInfo *method = cargas->method("BuscarCanhoto");
    ASSERT_TRUE(method);
    EXPECT_EQ(method->returnName, "BuscarCanhotoResult");
    ASSERT_TRUE(method->param("protocolo"));
    EXPECT_EQ(method->param("protocolo")->ns, "http://dc/Carga");
    EXPECT_EQ(method->param("protocolo")->itemName, "Protocolo");
    // The parameter keeps its own flags; the IS_OPTN given to the method does not spread to it.
    EXPECT_EQ(method->param("protocolo")->flags, unsigned(IS_NLBL));

    const auto krx = interfaces.find("IKRX");
    ASSERT_TRUE(krx);
    EXPECT_FALSE(krx->documentStyle());
    EXPECT_EQ(krx->soapAction("X"), "");
    EXPECT_FALSE(interfaces.find("INada"));
}

} // namespace
} // namespace erp::soap::test
