// RegisterICargas: what the invokable registry holds for the load service's interface, and the
// types its operations name.

#include "ICargas.h"

#include <gtest/gtest.h>

#include <map>
#include <set>

namespace {

using erp::contracts::Operation;
using erp::contracts::OperationParameter;
using erp::soap::InterfaceInfo;
using erp::soap::InvokableRegistry;
using erp::soap::MethodInfo;
using erp::soap::ParamInfo;
using erp::soap::RemotableTypeRegistry;
using Kind = OperationParameter::Kind;

// Registers the load service's interface in the process-wide registries and compares the result
// with the operation table returned by ICargasInterface(). The fixture registers once for the
// suite and gives each test its own InterfaceInfo, looked up by name. Some tests walk the table
// and the registered methods side by side, others check chosen parameters or totals, and the last
// one registers again to show that nothing is added. The totals are fixed numbers, so adding or
// removing an operation or parameter means updating them as well.
const std::string kTarget = "http://tempuri.org/";
// Base of the namespaces in which record and enumeration types are registered; a dotted name is
// appended to it.
const std::string kBase = "http://schemas.datacontract.org/2004/07/";
// Namespace of arrays of simple values such as int, which have no data contract namespace of their
// own.
const std::string kArrays = "http://schemas.microsoft.com/2003/10/Serialization/Arrays";

// Registration happens before the first test of the suite, so any test can also be run alone.
class ICargasRegistration : public ::testing::Test
{
protected:
    static void SetUpTestSuite() { RegisterICargas(); }

    void SetUp() override
    {
        // A failed ASSERT in SetUp keeps googletest from running the test body, so no test works
        // on an empty info.
        auto found = InvokableRegistry::instance().find("ICargas");
        ASSERT_TRUE(found.has_value());
        info = std::move(*found);
    }

    InterfaceInfo info;
    RemotableTypeRegistry &types = RemotableTypeRegistry::instance();
};

TEST_F(ICargasRegistration, InterfaceIsDocumentStyleUnderTheTargetNamespace)
{
    EXPECT_EQ(info.targetNamespace, kTarget);
    EXPECT_EQ(info.encoding, "utf-8");
    EXPECT_TRUE(info.documentation.empty());
    EXPECT_TRUE(info.externalName.empty());
    // The placeholder is replaced by the operation's name in soapAction(), as the last check of
    // this test shows.
    EXPECT_EQ(info.soapActionTemplate, kTarget + "ICargas/%operationName%");
    EXPECT_EQ(info.options, unsigned(erp::soap::ioDocument));
    EXPECT_EQ(info.soapAction("BuscaTiposDeOperacao"), kTarget + "ICargas/BuscaTiposDeOperacao");
}

// Walks both lists by index, so a changed order fails as surely as a missing operation. A method's
// parameter list holds the registered parameters in order, followed by one entry for the result.
// Parameters marked as not registered have no entry and are filtered out before comparing.
TEST_F(ICargasRegistration, OperationsInDeclarationOrderWithTheirParametersAndResult)
{
    const auto operations = ICargasInterface().operations;
    ASSERT_EQ(operations.size(), 101u);
    // Has to stop the test on a mismatch, because the loop indexes info.methods with positions
    // taken from operations.
    ASSERT_EQ(info.methods.size(), operations.size());
    int registrations = 0;
    int parameterInformations = 0;
    for (std::size_t k = 0; k < operations.size(); ++k) {
        const Operation &operation = operations[k];
        const MethodInfo &method = info.methods[k];
        SCOPED_TRACE(std::string(operation.name));
        EXPECT_EQ(method.name, operation.name);
        EXPECT_TRUE(method.externalName.empty());
        EXPECT_EQ(method.returnName, std::string(operation.name) + "Result");
        EXPECT_EQ(method.flags, unsigned(erp::soap::IS_OPTN | erp::soap::IS_NLBL));
        ++registrations;

        std::vector<const OperationParameter *> registered;
        for (const OperationParameter &p : operation.parameters)
            if (p.registered)
                registered.push_back(&p);
        // The extra entry is the result. Stopping here protects both the indexing below and the
        // call to back().
        ASSERT_EQ(method.params.size(), registered.size() + 1);
        for (std::size_t i = 0; i < registered.size(); ++i) {
            EXPECT_EQ(method.params[i].name, registered[i]->name);
            EXPECT_TRUE(method.params[i].externalName.empty());
        }
        const ParamInfo &result = method.params.back();
        EXPECT_EQ(result.name, method.returnName);
        EXPECT_EQ(result.ns, kBase + "DIZ.WebService");
        EXPECT_TRUE(result.itemName.empty());
        EXPECT_EQ(result.flags, unsigned(erp::soap::IS_NLBL));
        // The result type is one registered record of the envelopes' namespace.
        EXPECT_NE(types.find(result.ns, operation.resultType), nullptr);
        registrations += int(method.params.size());
        parameterInformations += int(method.params.size());
    }
    // 101 results plus 86 registered parameters give 187. Adding one registration for each of the
    // 101 methods gives the 288 checked next.
    EXPECT_EQ(parameterInformations, 187);
    EXPECT_EQ(registrations, 288);
}

// Integers have no entry, strings have one without a namespace, and records, arrays and
// enumerations carry the namespace of their type. Enumerations differ from the other two in not
// being nillable. Booleans and decimals fall to the default branch because their registration
// varies from one operation to another; the next test names such cases.
TEST_F(ICargasRegistration, EachParameterKindRegistersByItsRule)
{
    std::map<Kind, int> byKind;
    int parameters = 0;
    for (const Operation &operation : ICargasInterface().operations) {
        const MethodInfo *method = info.method(operation.name);
        ASSERT_NE(method, nullptr);
        for (const OperationParameter &p : operation.parameters) {
            SCOPED_TRACE(std::string(operation.name) + "." + std::string(p.name));
            ++parameters;
            ++byKind[p.kind];
            const ParamInfo *param = method->param(p.name);
            switch (p.kind) {
            case Kind::Int:
                EXPECT_EQ(param, nullptr);
                break;
            case Kind::String:
                ASSERT_NE(param, nullptr);
                EXPECT_TRUE(param->ns.empty());
                EXPECT_EQ(param->flags, unsigned(erp::soap::IS_NLBL));
                break;
            case Kind::Record:
            case Kind::Array:
            case Kind::Enumeration: {
                ASSERT_NE(param, nullptr);
                EXPECT_EQ(param->flags,
                          p.kind == Kind::Enumeration ? 0u : unsigned(erp::soap::IS_NLBL));
                // Its own type's namespace: the type is registered there under its XML name.
                const std::string_view typeName = p.typeName;
                // Takes what follows the last dot, so A.B gives B. Without a dot, rfind returns
                // npos, and adding 1 wraps it to 0, which keeps the whole name.
                const std::string xmlName(typeName.substr(typeName.rfind('.') + 1));
                EXPECT_NE(types.find(param->ns, xmlName), nullptr) << param->ns;
                // An array must name the element that wraps its items. For the other kinds an item
                // name would be meaningless.
                if (p.kind == Kind::Array)
                    EXPECT_FALSE(param->itemName.empty());
                else
                    EXPECT_TRUE(param->itemName.empty());
                break;
            }
            default:
                break;
            }
        }
    }
    EXPECT_EQ(parameters, 157);
    // The counts add up to 157. Strings, records, arrays and the enumeration make 83 of the 86
    // registered parameters, which leaves 3 of the 7 booleans and decimals registered.
    const std::map<Kind, int> expected = {{Kind::Int, 67},
                                          {Kind::String, 33},
                                          {Kind::Boolean, 2},
                                          {Kind::Decimal, 5},
                                          {Kind::Record, 42},
                                          {Kind::Array, 7},
                                          {Kind::Enumeration, 1}};
    EXPECT_EQ(byKind, expected);
}

// Fixes by name the parameters that a rule by kind can't predict, along with examples of array and
// record namespaces. The same parameter name may be registered in one operation and not in
// another: faixaInicial has an entry in AtualizarFaixaTemperatura but none in
// CriarFaixaTemperatura.
TEST_F(ICargasRegistration, TheValueParametersThatDifferFromTheirNeighbours)
{
    struct Case
    {
        const char *operation;
        const char *parameter;
        // When false, the remaining fields are ignored, since there is no entry to compare them
        // with.
        bool registered;
        std::string ns;
        std::string items;
        unsigned flags;
    };
    const Case cases[] = {
        {"AverbarCarga", "forma", true, kBase + "Dominio.Enumeradores", "", 0},
        {"AverbarCarga", "novoValorMercadoria", false, "", "", 0},
        {"AverbarCarga", "numeroOrgemServico", true, "", "", erp::soap::IS_NLBL},
        {"AverbarCarga", "codigoOrdemServico", false, "", "", 0},
        {"AtualizarFaixaTemperatura", "faixaInicial", true, "", "", erp::soap::IS_NLBL},
        {"AtualizarFaixaTemperatura", "faixaFinal", true, "", "", erp::soap::IS_NLBL},
        {"CriarFaixaTemperatura", "faixaInicial", false, "", "", 0},
        {"CriarFaixaTemperatura", "faixaFinal", false, "", "", 0},
        {"BuscarCargasPorTransportadorV2",
         "naoRetornarCargasComplementares",
         true,
         "",
         "",
         erp::soap::IS_NLBL},
        {"InformarSeparacaoMercadoria", "separacaoMercadoriaConfirmada", false, "", "", 0},
        {"AgruparCargas", "ProtocoloCargas", true, kArrays, "int", erp::soap::IS_NLBL},
        {"ConfirmarIntegracaoCargasAgrupadas",
         "ListaProtocoloCarga",
         true,
         kArrays,
         "int",
         erp::soap::IS_NLBL},
        {"VincularCargas",
         "protocolos",
         true,
         kBase + "Dominio.ObjetosDeValor.WebService.Carga",
         "Protocolos",
         erp::soap::IS_NLBL},
        {"AtualizarStatusPreCarga",
         "etapas",
         true,
         kBase + "Dominio.ObjetosDeValor.WebService.GestaoPatio",
         "AtualizacaoStatusEtapa",
         erp::soap::IS_NLBL},
        {"GerarEncaixeRetira",
         "carregamentoIntegracao",
         true,
         kBase + "Dominio.ObjetosDeValor.WebService.Carregamento.EncaixeRetira",
         "",
         erp::soap::IS_NLBL},
        {"GerarCarregamento",
         "carregamento",
         true,
         kBase + "Dominio.ObjetosDeValor.Embarcador.Carga",
         "",
         erp::soap::IS_NLBL},
        {"BuscarDocumentacao",
         "protocolo",
         true,
         kBase + "Dominio.ObjetosDeValor.Embarcador.Documentos",
         "",
         erp::soap::IS_NLBL},
        {"BuscarSituacaoCarga",
         "protocolo",
         true,
         kBase + "Dominio.ObjetosDeValor.WebService.Carga",
         "",
         erp::soap::IS_NLBL},
        {"AdicionarAgrupamentoDeCargas",
         "Agrupador",
         true,
         kBase + "Dominio.ObjetosDeValor.WebService.Carga.Agrupamento",
         "",
         erp::soap::IS_NLBL},
        {"EncerrarCarga", "ObservacaoEncerramento", true, "", "", erp::soap::IS_NLBL},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.operation) + "." + c.parameter);
        const MethodInfo *method = info.method(c.operation);
        ASSERT_NE(method, nullptr);
        const ParamInfo *param = method->param(c.parameter);
        // Requires the presence of the entry to match the table before the pointer is used.
        ASSERT_EQ(param != nullptr, c.registered);
        if (!param)
            continue;
        EXPECT_EQ(param->ns, c.ns);
        EXPECT_EQ(param->itemName, c.items);
        EXPECT_EQ(param->flags, c.flags);
    }
}

// Counts how often a result type is used and which operations take no parameters. The three types
// named here cover 64 of the 101 operations, and the other 26 types share the remaining 37.
TEST_F(ICargasRegistration, ResultsShareOneEnvelopeInstancePerType)
{
    std::map<std::string, int> results;
    std::vector<std::string> withoutParameters;
    for (const Operation &operation : ICargasInterface().operations) {
        ++results[std::string(operation.resultType)];
        if (operation.parameters.empty())
            withoutParameters.emplace_back(operation.name);
    }
    // Has to come before the lookups below: operator[] on a map inserts a missing key, which would
    // raise the size and hide the real cause.
    EXPECT_EQ(results.size(), 29u);
    EXPECT_EQ(results["RetornoOfboolean"], 54);
    EXPECT_EQ(results["RetornoOfint"], 5);
    EXPECT_EQ(results["RetornoOfstring"], 5);
    // Listed in the order of the operation table, as the vectors are compared element by element.
    const std::vector<std::string> expected = {"BuscarCargasPorTransportador",
                                               "BuscarCargasAgrupadasAguardandoIntegracao",
                                               "BuscarCargasCanceladasPorTransportador",
                                               "BuscarCargaPedidoDestinado"};
    EXPECT_EQ(withoutParameters, expected);
    for (const std::string &name : withoutParameters) {
        const MethodInfo *method = info.method(name);
        ASSERT_NE(method, nullptr);
        // Even without parameters a method has one entry, its result.
        ASSERT_EQ(method->params.size(), 1u) << name;
        EXPECT_EQ(method->params[0].name, name + "Result");
    }
}

// Registering must be repeatable, as the registries live as long as the process. The counts are
// taken after the suite's own registration and compared after another run.
TEST_F(ICargasRegistration, ASecondRunChangesNothing)
{
    const std::size_t typeCount = types.typeCount();
    const std::size_t propCount = types.externalPropCount();
    const std::size_t interfaces = InvokableRegistry::instance().interfaceCount();
    RegisterICargas();
    const auto again = InvokableRegistry::instance().find("ICargas");
    ASSERT_TRUE(again.has_value());
    // Guards the index loop below, and would also catch methods being appended a second time to
    // the same interface.
    ASSERT_EQ(again->methods.size(), info.methods.size());
    for (std::size_t k = 0; k < info.methods.size(); ++k)
        EXPECT_EQ(again->methods[k].params.size(), info.methods[k].params.size());
    EXPECT_EQ(types.typeCount(), typeCount);
    EXPECT_EQ(types.externalPropCount(), propCount);
    EXPECT_EQ(InvokableRegistry::instance().interfaceCount(), interfaces);
}

} // namespace
