#pragma once

// What the generated interfaces of the transport-management system's services share: their
// namespaces, the table form of their operations, which the registration walks and which tests
// walk to reach every operation and parameter, and that registration.

#include "common/DataContract.h"
#include "soap/InvokableRegistry.h"
#include "soap/XSTypes.h"

#include "common/ServiceNamespace.h"
#include <cstdint>
#include <memory>
#include <span>
#include <string>

#include <string_view>

namespace erp::contracts {

/// The namespaces of the load, NF-e, CT-e and MDF-e services, which are the same for all four.
struct ServiceNamespaces
{
    /// The target namespace of the interfaces (WCF's default service namespace); ends in "/".
    std::string target{kDefaultServiceNamespace};
    /// The namespaces of the data-contract types.
    NamespaceUris types;
};

/// One parameter of an operation, as the operations model gives it.
struct OperationParameter
{
    enum class Kind : std::uint8_t {
        Int,
        String,
        Boolean,
        Decimal,
        DateTime,
        Record,
        Array,
        Enumeration,
        /// `StreamBody`, in the message namespace.
        Stream,
    };

    std::string_view name;
    Kind kind;
    /// The type's name in the contract: the XML Schema name of a simple type, else its name in the contract.
    std::string_view typeName;
    /// Whether the parameter has a parameter information; without one it travels as a plain
    /// element of the target namespace.
    bool registered;
    /// The CLR namespace of a record, array or enumeration; empty for the serialization arrays.
    std::string_view clrNamespace;
    /// Array parameters: the item element name.
    std::string_view itemName;
    /// The element flags registered (nillable or none).
    unsigned flags;

    /// The namespace URI of the parameter's content; empty for a simple type.
    std::string uri(const NamespaceUris &uris) const;
    /// The external text of its parameter information: `[Namespace="…", ArrayItemName="…"]`,
    /// either setting alone, or empty.
    std::string externalText(const NamespaceUris &uris) const;
};

/// One operation of an interface.
struct Operation
{
    std::string_view name;
    /// The XML name of the `Retorno` instance it returns, in DIZ.WebService.
    std::string_view resultType;
    std::span<const OperationParameter> parameters;

    /// The element that carries the result: the operation's name followed by "Result".
    std::string returnName() const { return std::string(name) + "Result"; }
};

/// An interface and its operations in declaration order.
struct InterfaceDescription
{
    std::string_view name;
    std::span<const Operation> operations;
};

/// Registers an interface of the four services: the interface with the target namespace and
/// "utf-8", the default SOAP action `<target><interface>/%operationName%`, document style; then,
/// operation by operation, its method information (return name, optional and nillable), the
/// information of each registered parameter in order and its result information (nillable, in
/// DIZ.WebService). A second run changes nothing.
void registerInterface(const InterfaceDescription &description,
                       const ServiceNamespaces &namespaces,
                       soap::InvokableRegistry &registry = soap::InvokableRegistry::instance());

/// A decimal argument as the runtime writes it: a copy, or null (sent as nil) for none.
inline std::unique_ptr<soap::XSDecimal> decimalArgument(const soap::XSDecimal *value)
{
    return value ? std::make_unique<soap::XSDecimal>(*value) : nullptr;
}

/// A dateTime argument as the runtime writes it: a copy, or null (sent as nil) for none.
inline std::unique_ptr<soap::XSDateTime> dateTimeArgument(const soap::XSDateTime *value)
{
    return value ? std::make_unique<soap::XSDateTime>(*value) : nullptr;
}

} // namespace erp::contracts
