#pragma once

// What every generated data contract shares: the namespace URIs its types are registered under
// and the table form of its registration, which the contract's registration function walks and
// which tests walk to reach every type.

#include "soap/TypeRegistry.h"

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <typeindex>

namespace erp::contracts {

/// Namespace URIs of the data-contract types. The service's own values are the defaults.
struct NamespaceUris
{
    /// Followed directly by a type's CLR namespace.
    std::string dataContractBase = "http://schemas.datacontract.org/2004/07/";
    /// The namespace of `ArrayOfstring`, `ArrayOfint` and `ArrayOfanyType`.
    std::string serializationArrays = "http://schemas.microsoft.com/2003/10/Serialization/Arrays";
    /// The namespace of `StreamBody`, the body of the upload operations.
    std::string message = "http://schemas.microsoft.com/Message";
};

/// The CLR namespace a registration gives for the message namespace.
inline constexpr std::string_view kMessageNamespace = "message";

/// One call to the remotable-type registry.
struct TypeRegistration
{
    enum class Role : std::uint8_t { Record, Element, Array, Enumeration, ItemName };

    int step;
    Role role;
    /// The type registered; for an item name, the record whose field it annotates.
    std::type_index type;
    /// The CLR namespace; empty for the serialization arrays.
    std::string_view clrNamespace;
    std::string_view internalName;
    /// Empty where the internal name is the XML name.
    std::string_view externalName;
    /// Item names: the array field and its annotation text.
    std::string_view field;
    std::string_view text;
    void (*apply)(soap::RemotableTypeRegistry &registry,
                  const TypeRegistration &entry,
                  std::string_view uri);

    /// The name the type is known by on the wire.
    std::string_view xmlName() const { return externalName.empty() ? internalName : externalName; }
    /// The namespace URI the entry registers under.
    std::string uri(const NamespaceUris &uris) const
    {
        if (clrNamespace == kMessageNamespace)
            return uris.message;
        return clrNamespace.empty() ? uris.serializationArrays
                                    : uris.dataContractBase + std::string(clrNamespace);
    }
};

template<class R>
void applyXSClass(soap::RemotableTypeRegistry &registry,
                  const TypeRegistration &entry,
                  std::string_view uri)
{
    registry.registerXSClass<R>(uri, entry.internalName, entry.externalName);
}

template<class T>
void applyXSInfo(soap::RemotableTypeRegistry &registry,
                 const TypeRegistration &entry,
                 std::string_view uri)
{
    registry.registerXSInfo<T>(uri, entry.internalName, entry.externalName);
}

template<class R>
void applyItemName(soap::RemotableTypeRegistry &registry,
                   const TypeRegistration &entry,
                   std::string_view)
{
    registry.registerExternalPropName<R>(entry.field, entry.text);
}

/// Makes each call of `table` in order.
inline void registerTypes(
    std::span<const TypeRegistration> table,
    const NamespaceUris &uris,
    soap::RemotableTypeRegistry &registry = soap::RemotableTypeRegistry::instance())
{
    for (const TypeRegistration &entry : table)
        entry.apply(registry, entry, entry.uri(uris));
}

} // namespace erp::contracts
