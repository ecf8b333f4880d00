/*
 * Sends one document-style operation with three text parts and returns the reply as text.
 * initialization puts the contract into the shared registry on the counter's first entry, and a
 * client built with the default registry relies on that. The interface name given to the base
 * class must equal the one used in the registrations.
 */
#include "partners/WSIntegracaoSafeTrace.h"

#include "soap/UnitCounter.h"

namespace erp::contracts::WSIntegracaoSafeTrace {

using namespace erp::soap;

namespace {
UnitCounter counter;
}

LeitorCarnesWS::LeitorCarnesWS(TransportSettings transport,
                               const InvokableRegistry &interfaces,
                               const RemotableTypeRegistry &types)
    : SoapClient("LeitorCarnesWS", std::move(transport), interfaces, types)
{}

std::string LeitorCarnesWS::xml(const std::string &xml,
                                const std::string &codigoEmpresa,
                                const std::string &senha)
{
    // The strings are the names on the wire; renaming a C++ parameter must leave them as they are.
    return call<std::string>("xml",
                             {in("xml", xml),
                              in("codigoEmpresa", codigoEmpresa),
                              in("senha", senha)});
}

void registerContract(InvokableRegistry &interfaces, std::string_view targetNamespace)
{
    interfaces.registerInterface("LeitorCarnesWS", targetNamespace, "UTF-8");
    interfaces.registerDefaultSoapAction("LeitorCarnesWS", "");
    interfaces.registerInvokeOptions("LeitorCarnesWS", ioDocument);
}

void initialization(std::string_view targetNamespace)
{
    if (counter.enter())
        registerContract(InvokableRegistry::instance(), targetNamespace);
}

void finalization()
{
    counter.leave();
}

} // namespace erp::contracts::WSIntegracaoSafeTrace
