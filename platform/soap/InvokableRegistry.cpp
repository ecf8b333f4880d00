/*
 * Builds a table of interfaces, their operations and parameters, and hands out copies of it.
 * Registration has an order: the interface comes first, because details for an unknown one are
 * dropped, and a method's information comes before its parameters, because a parameter creates a
 * bare method entry that later method information will not overwrite. One mutex guards the map and
 * the order list together. Readers work on their copy without the lock, so they do not see later
 * registrations.
 */
#include "soap/InvokableRegistry.h"

#include "soap/TypeRegistry.h"
#include "soap/WireFormat.h"

namespace erp::soap {

// Matches the exact, case-sensitive name. The pointer leads into the vector, so adding a parameter
// may invalidate it.
const ParamInfo *MethodInfo::param(std::string_view paramName) const
{
    for (const ParamInfo &p : params)
        if (p.name == paramName)
            return &p;
    return nullptr;
}

// An empty encoding gives false, which leaves the interface on UTF-8.
bool InterfaceInfo::latin1() const
{
    return wire::equalsIgnoringCase(encoding, "ISO-8859-1");
}

const MethodInfo *InterfaceInfo::method(std::string_view methodName) const
{
    for (const MethodInfo &m : methods)
        if (m.name == methodName)
            return &m;
    return nullptr;
}

std::string InterfaceInfo::soapAction(std::string_view operation) const
{
    static constexpr std::string_view placeholder = "%operationName%";
    std::string action = soapActionTemplate;
    // The search resumes behind the inserted name, so a name containing the placeholder cannot
    // loop forever. With "urn:x#%operationName%" and "Ping", the match at 6 gives "urn:x#Ping" and
    // the search goes on at 10.
    for (auto pos = action.find(placeholder); pos != std::string::npos;
         pos = action.find(placeholder, pos + operation.size()))
        action.replace(pos, placeholder.size(), operation);
    return action;
}

InvokableRegistry::InvokableRegistry() = default;
InvokableRegistry::~InvokableRegistry() = default;

InvokableRegistry &InvokableRegistry::instance()
{
    // Built on first use, so static initialisers in other files can register whatever order they
    // run in.
    static InvokableRegistry registry;
    return registry;
}

// Takes no lock itself: callers must already hold m_mutex, which is not recursive. The pointer
// survives later insertions because map nodes do not move.
InterfaceInfo *InvokableRegistry::interface(std::string_view interfaceName)
{
    const auto it = m_interfaces.find(interfaceName);
    return it == m_interfaces.end() ? nullptr : &it->second;
}

void InvokableRegistry::registerInterface(std::string_view interfaceName,
                                          std::string_view targetNamespace,
                                          std::string_view encoding,
                                          std::string_view documentation,
                                          std::string_view externalName)
{
    std::lock_guard lock(m_mutex);
    if (interface(interfaceName))
        return;
    InterfaceInfo info;
    info.name = interfaceName;
    info.targetNamespace = targetNamespace;
    info.encoding = encoding;
    info.documentation = documentation;
    info.externalName = externalName;
    m_order.push_back(info.name);
    // The pair copies its key before it moves the value, so info.name is still intact when read.
    m_interfaces.emplace(info.name, std::move(info));
}

// Unlike the interface's own registration, a repeated call replaces the earlier template.
void InvokableRegistry::registerDefaultSoapAction(std::string_view interfaceName,
                                                  std::string_view actionTemplate)
{
    std::lock_guard lock(m_mutex);
    if (InterfaceInfo *info = interface(interfaceName))
        info->soapActionTemplate = actionTemplate;
}

// The whole option set is replaced, not merged with earlier bits.
void InvokableRegistry::registerInvokeOptions(std::string_view interfaceName, unsigned options)
{
    std::lock_guard lock(m_mutex);
    if (InterfaceInfo *info = interface(interfaceName))
        info->options = options;
}

void InvokableRegistry::registerMethodInfo(std::string_view interfaceName,
                                           std::string_view methodName,
                                           std::string_view externalName,
                                           std::string_view externalText,
                                           unsigned flags)
{
    std::lock_guard lock(m_mutex);
    InterfaceInfo *info = interface(interfaceName);
    if (!info || info->method(methodName))
        return;
    MethodInfo method;
    method.name = methodName;
    method.externalName = externalName;
    method.returnName = externalSetting(externalText, "ReturnName").value_or(std::string());
    method.flags = flags;
    info->methods.push_back(std::move(method));
}

void InvokableRegistry::registerParamInfo(std::string_view interfaceName,
                                          std::string_view methodName,
                                          std::string_view paramName,
                                          std::string_view externalName,
                                          std::string_view externalText,
                                          unsigned flags)
{
    std::lock_guard lock(m_mutex);
    InterfaceInfo *info = interface(interfaceName);
    if (!info)
        return;
    // The cast is sound because info points to a non-const object; it only undoes the const of the
    // lookup.
    auto *method = const_cast<MethodInfo *>(info->method(methodName));
    if (!method) {
        info->methods.push_back(MethodInfo{std::string(methodName), {}, {}, 0, {}});
        // Taken after push_back, which may have moved the other entries.
        method = &info->methods.back();
    }
    // A repeated parameter name keeps its first registration.
    if (method->param(paramName))
        return;
    ParamInfo param;
    param.name = paramName;
    param.externalName = externalName;
    param.ns = externalSetting(externalText, "Namespace").value_or(std::string());
    param.itemName = externalSetting(externalText, "ArrayItemName").value_or(std::string());
    param.flags = flags;
    method->params.push_back(std::move(param));
}

std::optional<InterfaceInfo> InvokableRegistry::find(std::string_view interfaceName) const
{
    std::lock_guard lock(m_mutex);
    const auto it = m_interfaces.find(interfaceName);
    if (it == m_interfaces.end())
        return std::nullopt;
    return it->second;
}

std::vector<std::string> InvokableRegistry::interfaceNames() const
{
    std::lock_guard lock(m_mutex);
    // The map is sorted by name, so registration order has to come from this list.
    return m_order;
}

std::size_t InvokableRegistry::interfaceCount() const
{
    std::lock_guard lock(m_mutex);
    return m_interfaces.size();
}

} // namespace erp::soap
