/*
 * Client and registration for a document-style service with two lookups. Each client method packs
 * its arguments under their wire names and lets the inherited call template do the exchange and
 * build the typed result. The registration supplies the interface, SOAP action and result type
 * names under the same interface name the constructor passes to the base, so the two must stay in
 * step.
 */
#include "partners/InvoiceCareServices1.h"

#include "soap/UnitCounter.h"

namespace erp::contracts::InvoiceCareServices1 {

using namespace erp::soap;

namespace {
UnitCounter counter;
}

// Moves the by-value transport settings into the base, which also receives both registries; this
// class adds no state of its own.
InvoiceCareServicesSoap::InvoiceCareServicesSoap(TransportSettings transport,
                                                 const InvokableRegistry &interfaces,
                                                 const RemotableTypeRegistry &types)
    : SoapClient("InvoiceCareServicesSoap", std::move(transport), interfaces, types)
{}

ObterDadosNFeResult InvoiceCareServicesSoap::ObterDadosNFe(const std::string &userName,
                                                           const std::string &Password,
                                                           const std::string &chaveNFe)
{
    // The strings are the names given to the arguments, so they are part of the contract, and
    // renaming a C++ parameter leaves them alone.
    return call<ObterDadosNFeResult>("ObterDadosNFe",
                                     {in("userName", userName),
                                      in("Password", Password),
                                      in("chaveNFe", chaveNFe)});
}

ObterListagemNFeResult InvoiceCareServicesSoap::ObterListagemNFe(const std::string &userName,
                                                                 const std::string &Password,
                                                                 std::int32_t tipoNfe,
                                                                 const std::string &PeriodoMesAno)
{
    // tipoNfe is handed over as an integer, the others as text; neither the kind nor the period is
    // checked here.
    return call<ObterListagemNFeResult>("ObterListagemNFe",
                                        {in("userName", userName),
                                         in("Password", Password),
                                         in("tipoNfe", tipoNfe),
                                         in("PeriodoMesAno", PeriodoMesAno)});
}

void registerContract(InvokableRegistry &interfaces,
                      RemotableTypeRegistry &types,
                      std::string_view targetNamespace)
{
    interfaces.registerInterface("InvoiceCareServicesSoap", targetNamespace, "utf-8");
    // The operation name follows the namespace directly, with no interface name between them, so
    // the namespace has to bring its own trailing slash.
    interfaces.registerDefaultSoapAction("InvoiceCareServicesSoap",
                                         std::string(targetNamespace) + "%operationName%");
    interfaces.registerInvokeOptions("InvoiceCareServicesSoap", ioDocument);
    // Both results are text aliases with different tags, which makes them distinct C++ types that
    // can each have their own XML name.
    types.registerXSInfo<ObterDadosNFeResult>(targetNamespace, "ObterDadosNFeResult");
    types.registerXSInfo<ObterListagemNFeResult>(targetNamespace, "ObterListagemNFeResult");
}

void initialization()
{
    if (counter.enter())
        registerContract(InvokableRegistry::instance(), RemotableTypeRegistry::instance());
}

void finalization()
{
    counter.leave();
}

} // namespace erp::contracts::InvoiceCareServices1
