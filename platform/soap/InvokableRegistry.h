#pragma once

#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace erp::soap {

/// Invoke options of an interface.
enum InvokeOption : unsigned {
    /// Document style with literal, wrapped parameters. Without it: RPC style, SOAP encoding.
    ioDocument = 1,
};

/// A registered parameter (or the result, under the return name).
struct ParamInfo
{
    std::string name;
    std::string externalName;
    /// Namespace of the parameter's content (`Namespace` of its external text), empty for none.
    std::string ns;
    /// Item element name of an array parameter (`ArrayItemName`), empty for none.
    std::string itemName;
    unsigned flags = 0;
};

/// A registered operation.
struct MethodInfo
{
    std::string name;
    std::string externalName;
    /// The result element's name (`ReturnName`), empty when none is registered.
    std::string returnName;
    unsigned flags = 0;
    std::vector<ParamInfo> params;

    const ParamInfo *param(std::string_view paramName) const;
};

/// A registered interface.
struct InterfaceInfo
{
    std::string name;
    std::string targetNamespace;
    /// "UTF-8", "utf-8", "ISO-8859-1" or empty (UTF-8).
    std::string encoding;
    std::string documentation;
    std::string externalName;
    /// Template with `%operationName%`; empty sends `""`.
    std::string soapActionTemplate;
    unsigned options = 0;
    std::vector<MethodInfo> methods;

    bool documentStyle() const { return (options & ioDocument) != 0; }
    bool latin1() const;
    const MethodInfo *method(std::string_view methodName) const;
    /// The SOAP action of an operation: the template with the operation's name put in.
    std::string soapAction(std::string_view operation) const;
};

/// The invokable-interface registry. Every call is locked; the first registration of an
/// interface stands; nothing is unregistered.
class InvokableRegistry
{
public:
    InvokableRegistry();
    ~InvokableRegistry();
    InvokableRegistry(const InvokableRegistry &) = delete;
    InvokableRegistry &operator=(const InvokableRegistry &) = delete;

    /// The process's registry, which the contracts fill at load.
    static InvokableRegistry &instance();

    void registerInterface(std::string_view interfaceName,
                           std::string_view targetNamespace,
                           std::string_view encoding,
                           std::string_view documentation = {},
                           std::string_view externalName = {});
    void registerDefaultSoapAction(std::string_view interfaceName, std::string_view actionTemplate);
    void registerInvokeOptions(std::string_view interfaceName, unsigned options);
    /// `externalText` may carry `ReturnName`. Ignored for an unregistered interface.
    void registerMethodInfo(std::string_view interfaceName,
                            std::string_view methodName,
                            std::string_view externalName,
                            std::string_view externalText,
                            unsigned flags = 0);
    /// `externalText` may carry `Namespace` and `ArrayItemName`. Creates the method's entry
    /// when its method information was not registered.
    void registerParamInfo(std::string_view interfaceName,
                           std::string_view methodName,
                           std::string_view paramName,
                           std::string_view externalName,
                           std::string_view externalText,
                           unsigned flags = 0);

    /// A copy of an interface's registration.
    std::optional<InterfaceInfo> find(std::string_view interfaceName) const;
    /// How many interfaces are registered.
    std::size_t interfaceCount() const;
    /// The interfaces' names in the order they were first registered.
    std::vector<std::string> interfaceNames() const;

private:
    InterfaceInfo *interface(std::string_view interfaceName);

    mutable std::mutex m_mutex;
    std::map<std::string, InterfaceInfo, std::less<>> m_interfaces;
    std::vector<std::string> m_order;
};

} // namespace erp::soap
