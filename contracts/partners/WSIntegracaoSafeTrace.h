#pragma once

// The meat-traceability service: one operation taking an XML document as text.

#include "soap/InvokableRegistry.h"
#include "soap/SoapClient.h"
#include "soap/TypeRegistry.h"

#include <string>
#include <string_view>

namespace erp::contracts::WSIntegracaoSafeTrace {

/// The service's own target namespace (configuration; an http URI ending with a slash).
inline constexpr std::string_view kTargetNamespace = "http://ws.safetrace.invalid/";

class LeitorCarnesWS : public erp::soap::SoapClient
{
public:
    explicit LeitorCarnesWS(
        erp::soap::TransportSettings transport = {},
        const erp::soap::InvokableRegistry &interfaces = erp::soap::InvokableRegistry::instance(),
        const erp::soap::RemotableTypeRegistry &types = erp::soap::RemotableTypeRegistry::instance());

    /// `xml` travels as text: the document is escaped, never put in the message as markup.
    std::string xml(const std::string &xml,
                    const std::string &codigoEmpresa,
                    const std::string &senha);
};

/// The contract's registrations, into the given registries.
void registerContract(erp::soap::InvokableRegistry &interfaces,
                      std::string_view targetNamespace = kTargetNamespace);

/// The unit's initialization at module load (once; later entries do nothing) and finalization.
/// `targetNamespace` is the installation's, when it sets one.
void initialization(std::string_view targetNamespace = kTargetNamespace);
void finalization();

} // namespace erp::contracts::WSIntegracaoSafeTrace
