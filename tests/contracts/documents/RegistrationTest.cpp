// The NF-e, CT-e and MDF-e units' registrations: each alone into empty registries, then the whole
// sequence after the load service, where shared types keep their first registration.

#include "Registries.h"

#include <gtest/gtest.h>

#include <map>
#include <set>
#include <tuple>

namespace {

using erp::contracts::InterfaceDescription;
using erp::contracts::NamespaceUris;
using erp::contracts::OperationParameter;
using erp::contracts::ServiceNamespaces;
using erp::contracts::TypeRegistration;
using erp::soap::InvokableRegistry;
using erp::soap::RemotableTypeRegistry;
using Role = TypeRegistration::Role;
namespace documents = erp::contracts::documents;

// Target namespace of the three services and front part of their SOAP action templates.
const std::string kTarget = "http://tempuri.org/";
const std::string kBase = "http://schemas.datacontract.org/2004/07/";

// One row per service unit, so that the tests can run the same checks over all of them in a loop.
struct Unit
{
    const char *name;
    void (*registerUnit)(const ServiceNamespaces &, InvokableRegistry &, RemotableTypeRegistry &);
    const InterfaceDescription &(*interface)();
    std::span<const TypeRegistration> (*types)();
};

// The name is more than a label: it is the key for finding the interface in the registry and a
// part of the expected SOAP action.
const Unit kUnits[] = {
    {"INFe", &documents::registerNFe, &INFeInterface, &INFeTypeRegistrations},
    {"ICTe", &documents::registerCTe, &ICTeInterface, &ICTeTypeRegistrations},
    {"IMDFe", &documents::registerMDFe, &IMDFeInterface, &IMDFeTypeRegistrations},
};

// What a unit registers, reduced to counts. The defaulted comparison covers every field, so a
// single check compares the whole set.
struct Figures
{
    int methods = 0;
    int parameters = 0;                             // registered ones, the result included
    std::map<int, std::tuple<int, int>> procedures; // types, registrations
    int records = 0, enums = 0, arrays = 0, items = 0;

    friend bool operator==(const Figures &, const Figures &) = default;
};

// Counts methods and parameters from the registry, but the types from the unit's own table. An
// interface that was not registered gives all zeros, which then differ from the expected figures.
Figures figuresOf(const Unit &unit, const InvokableRegistry &interfaces)
{
    Figures f;
    const auto info = interfaces.find(unit.name);
    if (!info)
        return f;
    for (const auto &method : info->methods) {
        ++f.methods;
        f.parameters += int(method.params.size());
    }
    for (const TypeRegistration &entry : unit.types()) {
        // The first entry of a step creates its pair with both counts at zero; the names refer to
        // the pair in the map, so the increments are kept.
        auto &[types, registrations] = f.procedures[entry.step];
        ++registrations;
        // The comparison adds 1 for a record, an array or an enumeration and 0 for other roles. An
        // item name therefore raises registrations but not types.
        types += entry.role == Role::Record || entry.role == Role::Array
                 || entry.role == Role::Enumeration;
        f.records += entry.role == Role::Record;
        f.enums += entry.role == Role::Enumeration;
        f.arrays += entry.role == Role::Array;
        f.items += entry.role == Role::ItemName;
    }
    return f;
}

// Pins the size of each unit. The figures tie together: for INFe the types per procedure, 70 + 66
// + 31, make 167, as do 87 records, 50 enumerations and 30 arrays. A type added to a unit changes
// both sides. Parameters include one result per method, so the 110 of ICTe are 68 inputs and 42
// results.
TEST(DocumentUnits, EachAloneIntoEmptyRegistriesGivesItsFigures)
{
    // methods, registered parameters with the results, types and registrations per procedure,
    // records, enumerations, arrays (StreamBody among them), item names
    const std::map<std::string, Figures> expected = {
        {"INFe", {34, 82, {{1, {70, 107}}, {2, {66, 106}}, {3, {31, 73}}}, 87, 50, 30, 32}},
        {"ICTe",
         {42,
          68 + 42,
          {{1, {83, 108}}, {2, {68, 109}}, {3, {59, 127}}, {4, {20, 58}}},
          119,
          62,
          49,
          53}},
        {"IMDFe", {11, 17 + 11, {{1, {96, 164}}}, 47, 32, 17, 21}},
    };
    for (const Unit &unit : kUnits) {
        SCOPED_TRACE(unit.name);
        // New registries for each unit, so that a type shared with another unit cannot already be
        // there under that unit's registration.
        InvokableRegistry interfaces;
        RemotableTypeRegistry types;
        unit.registerUnit({}, interfaces, types);
        EXPECT_EQ(figuresOf(unit, interfaces), expected.at(unit.name));
        // Every entry took: the type answers under its namespace and name, a record's item names
        // are known.
        for (const TypeRegistration &entry : unit.types()) {
            SCOPED_TRACE(std::string(entry.internalName));
            // An item name has no type name of its own to look up; it is found by the owning type
            // and the field, so the checks below do not apply to it.
            if (entry.role == Role::ItemName) {
                EXPECT_TRUE(types.itemName(entry.type, entry.field).has_value());
                continue;
            }
            const auto *found = types.find(entry.type);
            ASSERT_NE(found, nullptr);
            EXPECT_EQ(found->ns, entry.uri(NamespaceUris{}));
            EXPECT_EQ(found->xmlName, entry.xmlName());
        }
    }
}

// Checks the settings common to the three interfaces, then a few parameters that depart from them.
TEST(DocumentUnits, InterfacesAreDocumentStyleWithTheirActionTemplates)
{
    InvokableRegistry interfaces;
    RemotableTypeRegistry types;
    for (const Unit &unit : kUnits)
        unit.registerUnit({}, interfaces, types);
    for (const Unit &unit : kUnits) {
        SCOPED_TRACE(unit.name);
        const auto info = interfaces.find(unit.name);
        ASSERT_TRUE(info);
        EXPECT_EQ(info->targetNamespace, kTarget);
        EXPECT_EQ(info->encoding, "utf-8");
        EXPECT_EQ(info->soapActionTemplate, kTarget + unit.name + "/%operationName%");
        EXPECT_EQ(info->options, unsigned(erp::soap::ioDocument));
        for (const auto &method : info->methods) {
            EXPECT_EQ(method.returnName, method.name + "Result");
            EXPECT_EQ(method.flags, unsigned(erp::soap::IS_OPTN | erp::soap::IS_NLBL));
            // The result is registered as the last parameter and bears the method's name plus
            // Result, such as AnularCTeResult.
            const auto &result = method.params.back();
            EXPECT_EQ(result.name, method.returnName);
            EXPECT_EQ(result.ns, kBase + "DIZ.WebService");
            EXPECT_EQ(result.flags, unsigned(erp::soap::IS_NLBL));
        }
    }
    // The parameters whose registration stands out.
    const auto nfe = interfaces.find("INFe");
    // The stream parameter has a namespace of its own and no flags, whereas the results above are
    // all nullable.
    const auto *upload = nfe->method("EnviarStreamImagemCanhoto")->param("imagem");
    ASSERT_NE(upload, nullptr);
    EXPECT_EQ(upload->ns, "http://schemas.microsoft.com/Message");
    EXPECT_EQ(upload->flags, 0u);
    const auto *delivered = nfe->method("EnviarImagemCanhoto")->param("dataEntregaNotaCliente");
    ASSERT_NE(delivered, nullptr);
    EXPECT_EQ(delivered->flags, unsigned(erp::soap::IS_NLBL));
    // A null pointer means that the registration has no entry for this parameter, as with
    // dataEvento further down.
    EXPECT_EQ(nfe->method("EnvioNFeColeta")->param("taraContainer"), nullptr);
    const auto *keys = nfe->method("EnvioNFeColeta")->param("listaChaves");
    // A list of plain strings uses the serializer's array namespace, and its items are elements
    // named string.
    ASSERT_NE(keys, nullptr);
    EXPECT_EQ(keys->ns, "http://schemas.microsoft.com/2003/10/Serialization/Arrays");
    EXPECT_EQ(keys->itemName, "string");
    const auto mdfe = interfaces.find("IMDFe");
    EXPECT_EQ(mdfe->method("AtualizarSituacaoMDFeAquaviario")->param("dataEvento"), nullptr);
    const auto *status = mdfe->method("AtualizarSituacaoMDFeAquaviario")->param("statusMDFe");
    ASSERT_NE(status, nullptr);
    EXPECT_EQ(status->ns, kBase + "Dominio.Enumeradores");
    EXPECT_EQ(status->flags, 0u);
}

// Holds registries filled with the whole sequence, so these tests see the outcome when units share
// types. The references come after the object they bind to.
class FullSequence : public ::testing::Test
{
protected:
    erp::contracts::test::DocumentRegistries registries;
    InvokableRegistry &interfaces = registries.interfaces;
    RemotableTypeRegistry &types = registries.types;
};

// Looks up in the other direction, from namespace and name to the class. If two record classes
// claimed the same pair, one of them would get the other's type back and fail here.
TEST_F(FullSequence, EveryRecordNameLooksUpToItsRecordClass)
{
    for (const Unit &unit : kUnits)
        for (const TypeRegistration &entry : unit.types()) {
            if (entry.role != Role::Record)
                continue;
            const std::string ns = entry.uri(NamespaceUris{});
            const auto *found = types.find(ns, entry.xmlName());
            ASSERT_NE(found, nullptr) << entry.xmlName();
            EXPECT_EQ(found->type, entry.type) << ns << " " << entry.xmlName();
        }
}

TEST_F(FullSequence, ClashingNamesAreToldApartByNamespace)
{
    namespace D = Dominio::ObjetosDeValor;
    const std::string v = kBase + "Dominio.ObjetosDeValor";
    // The rows come in pairs with the same name and different namespaces, for example Motorista in
    // the base namespace and in the one for Carga. A lookup that ignored the namespace would
    // return one class for both rows and fail on one of them.
    const std::vector<std::tuple<std::string, std::string, std::type_index>> cases = {
        {v + ".Embarcador.NFe", "NotaFiscal", typeid(D::Embarcador::NFe::NotaFiscal)},
        {v + ".WebService.Carga", "NotaFiscal", typeid(D::WebService::Carga::NotaFiscal)},
        {v + ".Embarcador.CTe", "CTe", typeid(D::Embarcador::CTe::CTe)},
        {v + ".WebService.CTe", "CTe", typeid(D::WebService::CTe::CTe)},
        {v + ".Embarcador.CTe", "CTeComplementar", typeid(D::Embarcador::CTe::CTeComplementar)},
        {v + ".WebService.CTe", "CTeComplementar", typeid(D::WebService::CTe::CTeComplementar)},
        {v + ".Embarcador.CTe", "Observacao", typeid(D::Embarcador::CTe::Observacao)},
        {v + ".CTe", "Observacao", typeid(D::CTe::Observacao)},
        {v + ".Embarcador.ConfiguracaoContabil",
         "CentroResultado",
         typeid(D::Embarcador::ConfiguracaoContabil::CentroResultado)},
        {v + ".Embarcador.Financeiro",
         "CentroResultado",
         typeid(D::Embarcador::Financeiro::CentroResultado)},
        {v + ".Embarcador.Carga", "Motorista", typeid(D::Embarcador::Carga::Motorista)},
        {v, "Motorista", typeid(D::Motorista)},
        {v + ".Embarcador.CTe", "ArrayOfCTe", typeid(D::Embarcador::CTe::ArrayOfCTe)},
        {v + ".WebService.CTe", "ArrayOfCTe", typeid(D::WebService::CTe::ArrayOfCTe)},
        {v + ".Embarcador.CTe", "ArrayOfObservacao", typeid(D::Embarcador::CTe::ArrayOfObservacao)},
        {v + ".CTe", "ArrayOfObservacao", typeid(D::CTe::ArrayOfObservacao)},
        {v + ".Embarcador.Carga",
         "ArrayOfMotorista",
         typeid(D::Embarcador::Carga::ArrayOfMotorista)},
        {v, "ArrayOfMotorista", typeid(D::ArrayOfMotorista)},
        {kBase + "Dominio.Enumeradores",
         "UnidadeMedida",
         typeid(Dominio::Enumeradores::UnidadeMedida)},
        {v + ".Embarcador.CTe", "UnidadeMedida", typeid(D::Embarcador::CTe::UnidadeMedida)},
        {v, "Empresa", typeid(D::Empresa)},
        {v + ".Embarcador.Pessoas", "Empresa", typeid(D::Embarcador::Pessoas::Empresa)},
        {v + ".MDFe", "ValePedagio", typeid(D::MDFe::ValePedagio)},
        {v + ".WebService.Carga", "ValePedagio", typeid(D::WebService::Carga::ValePedagio)},
        {v + ".MDFe", "ArrayOfValePedagio", typeid(D::MDFe::ArrayOfValePedagio)},
        {v + ".WebService.Carga",
         "ArrayOfValePedagio",
         typeid(D::WebService::Carga::ArrayOfValePedagio)},
    };
    for (const auto &[ns, name, type] : cases) {
        const auto *found = types.find(ns, name);
        ASSERT_NE(found, nullptr) << ns << " " << name;
        EXPECT_EQ(found->type, type) << ns << " " << name;
    }
}

// Registers the three units again into filled registries and expects the same method count and the
// same type names as before.
TEST_F(FullSequence, ASecondRegistrationChangesNothing)
{
    const auto before = interfaces.find("ICTe");
    // Keeps the names as text built before the second run, so a later change inside the registry
    // cannot alter the values compared with.
    std::map<std::type_index, std::string> names;
    for (const Unit &unit : kUnits)
        for (const TypeRegistration &entry : unit.types())
            if (entry.role != Role::ItemName)
                names[entry.type] = types.find(entry.type)->ns + " "
                                    + types.find(entry.type)->xmlName;
    for (const Unit &unit : kUnits)
        unit.registerUnit({}, interfaces, types);
    // A registration that appended instead of skipping would raise the count here, for ICTe from
    // 42 to 84.
    EXPECT_EQ(interfaces.find("ICTe")->methods.size(), before->methods.size());
    for (const auto &[type, name] : names)
        EXPECT_EQ(types.find(type)->ns + " " + types.find(type)->xmlName, name);
}

// Works on the process-wide registry, unlike the tests above, and its registrations remain there
// afterwards.
TEST(DocumentUnits, InitializationRegistersOnceAndFinalizationOnlyCounts)
{
    namespace c = erp::contracts;
    c::nfe::initialization();
    c::cte::initialization();
    c::mdfe::initialization();
    const auto methods = InvokableRegistry::instance().find("ICTe")->methods.size();
    c::cte::initialization();
    // Each initialization lowers the count by one, so two give -2, and the two finalizations below
    // bring it back to 0. The numbers hold only if the unit's count was 0 when the test began.
    EXPECT_EQ(c::cte::initializationCount(), -2);
    EXPECT_EQ(InvokableRegistry::instance().find("ICTe")->methods.size(), methods);
    c::cte::finalization();
    c::cte::finalization();
    EXPECT_EQ(c::cte::initializationCount(), 0);
    // The interface is still found at count 0, since finalization takes nothing out of the
    // registry.
    EXPECT_TRUE(InvokableRegistry::instance().find("ICTe").has_value());
    // Matches the initializations of these two units at the top of the test, so that their counts
    // are balanced as well.
    c::nfe::finalization();
    c::mdfe::finalization();
}

} // namespace
