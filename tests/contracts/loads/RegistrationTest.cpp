// RegisterLoadServiceTypes: the calls it makes, step by step, and what the registry answers after.

#include "LoadServiceTypes.h"

#include <gtest/gtest.h>

#include <array>
#include <map>
#include <set>

namespace {

using erp::contracts::TypeRegistration;
using erp::soap::RemotableTypeRegistry;
using erp::soap::TypeEntry;
using Role = TypeRegistration::Role;

// Ends in a slash, so an entry's clrNamespace can be appended directly.
const std::string kBase = "http://schemas.datacontract.org/2004/07/";

class LoadServiceRegistration : public ::testing::Test
{
protected:
    // Runs once before the tests of this suite, which then only read the registry, apart from
    // ASecondRunChangesNothing, which repeats the registration on purpose.
    static void SetUpTestSuite() { RegisterLoadServiceTypes(); }

    // A reference to the single shared registry, not a copy: what one test adds to it stays
    // visible to the tests after it.
    RemotableTypeRegistry &types = RemotableTypeRegistry::instance();
};

TEST_F(LoadServiceRegistration, MakesEachStepsCallsInOrder)
{
    // Per step, in the order of the roles: record types, element types, arrays, enumerations,
    // item names.
    const std::map<int, std::array<int, 5>> expected = {
        {1, {5, 5, 42, 48, 0}},
        {2, {52, 45, 3, 0, 16}},
        {3, {50, 50, 0, 0, 22}},
        {4, {28, 28, 2, 42, 9}},
        {5, {41, 33, 25, 1, 30}},
        {6, {46, 42, 12, 0, 33}},
        {7, {12, 31, 5, 0, 7}},
    };
    // operator[] creates a missing step with its five counters at zero, so they can be incremented
    // without setup.
    std::map<int, std::array<int, 5>> counted;
    int lastStep = 1;
    int xsClass = 0, xsInfo = 0, propNames = 0;
    for (const TypeRegistration &entry : LoadServiceRegistrations()) {
        // Steps may repeat but not go back. Starting from 1 also rejects a step below 1.
        EXPECT_GE(entry.step, lastStep) << entry.internalName;
        lastStep = entry.step;
        // The role's numeric value is the index, so the columns above depend on the order of the
        // Role enumerators. Reordering them shifts the counts, and a sixth role would write past
        // the array.
        ++counted[entry.step][static_cast<int>(entry.role)];
        xsClass += entry.role == Role::Record || entry.role == Role::Element;
        xsInfo += entry.role == Role::Array || entry.role == Role::Enumeration;
        propNames += entry.role == Role::ItemName;
    }
    EXPECT_EQ(counted, expected);
    // The totals repeat the table in another cut: 234 records plus 234 element types give 468, and
    // 89 arrays plus 91 enumerations give 180. A change to the list has to be carried into both.
    EXPECT_EQ(xsClass, 468);
    EXPECT_EQ(xsInfo, 180);
    EXPECT_EQ(propNames, 117);
}

TEST_F(LoadServiceRegistration, RecordsComeBeforeTheirItemNamesAndElementTypes)
{
    // Filled while the list is walked, so at each entry it holds just the records listed before
    // it. That is what turns the membership checks below into order checks.
    std::set<std::type_index> records;
    std::map<std::type_index, int> items;
    for (const TypeRegistration &entry : LoadServiceRegistrations()) {
        SCOPED_TRACE(std::string(entry.internalName));
        switch (entry.role) {
        case Role::Record:
            records.insert(entry.type);
            break;
        case Role::ItemName:
            // The entry's type is the record that owns the field, so that record has to be listed
            // first.
            EXPECT_TRUE(records.count(entry.type));
            break;
        case Role::Element: {
            // The element type derives from its record, which is registered already.
            const TypeEntry *element = types.find(entry.type);
            ASSERT_NE(element, nullptr);
            // The pair of namespace and XML name is shared by the element type and its record, and
            // a lookup by that pair gives the record. This is how the test gets from one to the
            // other without knowing the C++ base class.
            const TypeEntry *record = types.find(element->ns, element->xmlName);
            ASSERT_NE(record, nullptr);
            EXPECT_NE(record->type, entry.type);
            EXPECT_TRUE(records.count(record->type));
            break;
        }
        default:
            break;
        }
    }
}

TEST_F(LoadServiceRegistration, EveryTypeIsKnownUnderItsNamespaceAndXmlName)
{
    int externalNames = 0;
    for (const TypeRegistration &entry : LoadServiceRegistrations()) {
        // An item name describes a field of a record and adds no type of its own, so there is
        // nothing to look up by name here.
        if (entry.role == Role::ItemName)
            continue;
        SCOPED_TRACE(std::string(entry.internalName));
        const TypeEntry *found = types.find(entry.type);
        ASSERT_NE(found, nullptr);
        // An empty clrNamespace stands for the serialization arrays namespace, which does not
        // start with kBase.
        const std::string ns = entry.clrNamespace.empty()
                                   ? "http://schemas.microsoft.com/2003/10/Serialization/Arrays"
                                   : kBase + std::string(entry.clrNamespace);
        EXPECT_EQ(found->ns, ns);
        EXPECT_EQ(found->xmlName, entry.xmlName());
        // A lookup of the pair yields the record type, never its element type.
        const TypeEntry *byName = types.find(ns, entry.xmlName());
        ASSERT_NE(byName, nullptr);
        if (entry.role == Role::Element)
            EXPECT_NE(byName->type, entry.type);
        else
            EXPECT_EQ(byName->type, entry.type);
        // The comparison adds 0 or 1. Records are left out of the count even if they have an
        // external name, so that the sum of 33 covers the other roles alone.
        externalNames += entry.role != Role::Record && !entry.externalName.empty();
    }
    EXPECT_EQ(externalNames, 19 + 13 + 1);
}

TEST_F(LoadServiceRegistration, ItemNamesAreTheItemTypesXmlNames)
{
    for (const TypeRegistration &entry : LoadServiceRegistrations()) {
        if (entry.role != Role::ItemName)
            continue;
        const auto name = types.itemName(entry.type, entry.field);
        ASSERT_TRUE(name.has_value()) << entry.internalName << "." << entry.field;
        // The registered text is the whole attribute, for example
        // [ArrayItemName="ModeloVeicular"], while the registry returns the bare name; wrapping the
        // name again makes the two comparable.
        EXPECT_EQ("[ArrayItemName=\"" + *name + "\"]", entry.text);
    }
    // Two names that could not be guessed from the field: ModelosVeiculares holds ModeloVeicular
    // items, and DiasRestricaoEntrega holds DiaSemana items. A missing name gives an empty
    // optional, which is unequal to the text and fails.
    const auto modelos
        = types.itemName(typeid(Dominio::ObjetosDeValor::Embarcador::Pessoas::GrupoPessoa),
                         "ModelosVeiculares");
    EXPECT_EQ(modelos, "ModeloVeicular");
    EXPECT_EQ(types.itemName(typeid(Dominio::ObjetosDeValor::WebService::Carga::CargaIntegracao),
                             "DiasRestricaoEntrega"),
              "DiaSemana");
}

TEST_F(LoadServiceRegistration, ASecondRunChangesNothing)
{
    // Keeps both the address and a copy of each entry. The address shows whether an entry was
    // replaced or moved, the copy whether it was changed in place.
    std::vector<std::pair<const TypeEntry *, TypeEntry>> before;
    for (const TypeRegistration &entry : LoadServiceRegistrations())
        if (entry.role != Role::ItemName)
            before.emplace_back(types.find(entry.type), *types.find(entry.type));
    RegisterLoadServiceTypes();
    for (auto &[pointer, copy] : before) {
        const TypeEntry *now = types.find(copy.type);
        // The entry must stay at the same address, so that pointers obtained from find() before
        // the second run still refer to it.
        ASSERT_EQ(now, pointer) << copy.internalName;
        EXPECT_EQ(now->ns, copy.ns);
        EXPECT_EQ(now->internalName, copy.internalName);
        EXPECT_EQ(now->xmlName, copy.xmlName);
        EXPECT_EQ(types.find(copy.ns, copy.xmlName), types.find(copy.ns, copy.xmlName));
    }
}

TEST_F(LoadServiceRegistration, SharedLocalNamesAreToldApartByNamespace)
{
    using AlteracaoPedido = Dominio::ObjetosDeValor::WebService::Pedido::AlteracaoPedido;
    const std::string pedidoNs = kBase + "Dominio.ObjetosDeValor.WebService.Pedido";
    // Record and element type share the name AlteracaoPedido in one namespace. By name the record
    // is found; the element type is reached through its typeid and still reports the same pair.
    const TypeEntry *record = types.find(pedidoNs, "AlteracaoPedido");
    ASSERT_NE(record, nullptr);
    EXPECT_EQ(record->type, std::type_index(typeid(AlteracaoPedido)));
    const TypeEntry *element = types.find(
        typeid(Dominio::ObjetosDeValor::WebService::Pedido::AlteracaoPedidoElement));
    ASSERT_NE(element, nullptr);
    EXPECT_EQ(element->ns, pedidoNs);
    EXPECT_EQ(element->xmlName, "AlteracaoPedido");

    // Both arrays have the local name ArrayOfPedido, in the namespaces Carga and Carga.Resumo. A
    // registry keyed on the local name alone would give one type for both.
    const TypeEntry *carga = types.find(kBase + "Dominio.ObjetosDeValor.WebService.Carga",
                                        "ArrayOfPedido");
    const TypeEntry *resumo = types.find(kBase + "Dominio.ObjetosDeValor.WebService.Carga.Resumo",
                                         "ArrayOfPedido");
    ASSERT_NE(carga, nullptr);
    ASSERT_NE(resumo, nullptr);
    EXPECT_NE(carga->type, resumo->type);
    EXPECT_EQ(carga->type,
              std::type_index(typeid(Dominio::ObjetosDeValor::WebService::Carga::ArrayOfPedido)));
    EXPECT_EQ(resumo->type,
              std::type_index(
                  typeid(Dominio::ObjetosDeValor::WebService::Carga::Resumo::ArrayOfPedido)));

    using Unidade = Dominio::Enumeradores::UnidadeMedida;
    const TypeEntry *unidade = types.find(typeid(Unidade));
    ASSERT_NE(unidade, nullptr);
    EXPECT_EQ(unidade->xmlName, "UnidadeMedida");
    // The internal name may differ from the XML name, so messages for the service must be built
    // from xmlName.
    EXPECT_NE(unidade->internalName, "UnidadeMedida");
}

} // namespace
