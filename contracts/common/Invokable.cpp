/*
 * Turns the static table of a service interface into entries in the SOAP registry.
 * registerInterface records the settings that hold for the whole interface, then walks the
 * operations. For each parameter marked as registered it takes the bracketed text from
 * externalText, which in turn gets the namespace from uri. No state is kept here, so the entries
 * depend only on the description and namespaces passed in.
 */
#include "common/Invokable.h"

#include "soap/Remotable.h"

namespace erp::contracts {

namespace {

/// The CLR namespace of the envelopes `Retorno` and `Paginacao`.
constexpr std::string_view kEnvelopeNamespace = "DIZ.WebService";

std::string setting(std::string_view key, std::string_view value)
{
    return std::string(key) + "=\"" + std::string(value) + "\"";
}

} // namespace

// An empty clrNamespace selects the shared namespace of the serialization arrays. Otherwise the
// name is appended to dataContractBase with no separator added. Simple kinds give an empty string,
// which externalText takes as no Namespace setting.
std::string OperationParameter::uri(const NamespaceUris &uris) const
{
    switch (kind) {
    case Kind::Record:
    case Kind::Array:
    case Kind::Enumeration:
        return clrNamespace.empty() ? uris.serializationArrays
                                    : uris.dataContractBase + std::string(clrNamespace);
    case Kind::Stream:
        return uris.message;
    default:
        return {};
    }
}

std::string OperationParameter::externalText(const NamespaceUris &uris) const
{
    std::string settings;
    if (const std::string ns = uri(uris); !ns.empty())
        settings = setting("Namespace", ns);
    // The comma is written only after a Namespace setting; an item name on its own gives
    // [ArrayItemName="item"].
    if (!itemName.empty())
        settings += (settings.empty() ? "" : ", ") + setting("ArrayItemName", itemName);
    return settings.empty() ? settings : "[" + settings + "]";
}

void registerInterface(const InterfaceDescription &description,
                       const ServiceNamespaces &namespaces,
                       soap::InvokableRegistry &registry)
{
    const std::string_view name = description.name;
    registry.registerInterface(name, namespaces.target, "utf-8");
    registry.registerDefaultSoapAction(name,
                                       namespaces.target + std::string(name) + "/%operationName%");
    registry.registerInvokeOptions(name, soap::ioDocument);
    // Built once, because the loop below gives every operation's result the same namespace.
    const std::string resultText = "["
                                   + setting("Namespace",
                                             namespaces.types.dataContractBase
                                                 + std::string(kEnvelopeNamespace))
                                   + "]";
    for (const Operation &operation : description.operations) {
        const std::string returnName = operation.returnName();
        registry.registerMethodInfo(name,
                                    operation.name,
                                    {},
                                    "[" + setting("ReturnName", returnName) + "]",
                                    soap::IS_OPTN | soap::IS_NLBL);
        for (const OperationParameter &parameter : operation.parameters)
            if (parameter.registered)
                registry.registerParamInfo(name,
                                           operation.name,
                                           parameter.name,
                                           {},
                                           parameter.externalText(namespaces.types),
                                           parameter.flags);
        // The result is registered like a parameter, under the name already given as ReturnName:
        // an operation Listar uses ListarResult in both places.
        registry.registerParamInfo(name, operation.name, returnName, {}, resultText, soap::IS_NLBL);
    }
}

} // namespace erp::contracts
