#include "soap/SoapClient.h"

#include "soap/Envelope.h"
#include "soap/Serializer.h"
#include "soap/SoapError.h"
#include "soap/WireFormat.h"

#include <cctype>
#include <sstream>

namespace erp::soap {

namespace {

using Reason = SoapMessageError::Reason;

pugi::xml_node firstElement(pugi::xml_node parent)
{
    for (pugi::xml_node n = parent.first_child(); n; n = n.next_sibling())
        if (n.type() == pugi::node_element)
            return n;
    return {};
}

std::string childText(pugi::xml_node parent, std::string_view local)
{
    for (pugi::xml_node n = parent.first_child(); n; n = n.next_sibling())
        if (n.type() == pugi::node_element && localName(n.name()) == local)
            return n.child_value();
    return {};
}

// Frees a temporary value of a type known only through its descriptor.
struct TemporaryValue
{
    const ValueType *type = nullptr;
    void *value = nullptr;
    TemporaryValue(const ValueType *t)
        : type(t)
        , value(t->newValue())
    {}
    TemporaryValue(TemporaryValue &&other) noexcept
        : type(other.type)
        , value(other.value)
    {
        other.value = nullptr;
    }
    TemporaryValue(const TemporaryValue &) = delete;
    ~TemporaryValue()
    {
        if (value)
            type->deleteValue(value);
    }
};

} // namespace

ParsedEnvelope parseEnvelope(std::string_view text)
{
    ParsedEnvelope parsed;
    parsed.document = std::make_unique<pugi::xml_document>();
    const pugi::xml_parse_result result = parsed.document->load_buffer(text.data(),
                                                                       text.size(),
                                                                       pugi::parse_default
                                                                           | pugi::parse_doctype,
                                                                       pugi::encoding_auto);
    if (!result)
        throw SoapMessageError(Reason::Malformed,
                               std::string("XML mal formado na posição ")
                                   + std::to_string(result.offset) + ": " + result.description(),
                               {},
                               {},
                               result.offset);
    pugi::xml_node root;
    for (pugi::xml_node n = parsed.document->first_child(); n; n = n.next_sibling()) {
        if (n.type() == pugi::node_doctype)
            throw SoapMessageError(Reason::Doctype, "Mensagem SOAP com DOCTYPE recusada");
        if (n.type() == pugi::node_element) {
            if (root)
                throw SoapMessageError(Reason::Malformed,
                                       "XML mal formado: mais de um elemento raiz");
            root = n;
        }
    }
    if (!root || localName(root.name()) != "Envelope" || namespaceOf(root) != kSoapEnvelopeNs)
        throw SoapMessageError(Reason::NoEnvelope, "A resposta não é um envelope SOAP 1.1");
    for (pugi::xml_node n = root.first_child(); n; n = n.next_sibling())
        if (n.type() == pugi::node_element && localName(n.name()) == "Body"
            && namespaceOf(n) == kSoapEnvelopeNs)
            parsed.body = n;
    if (!parsed.body)
        throw SoapMessageError(Reason::NoEnvelope, "O envelope SOAP não tem corpo");
    return parsed;
}

void throwIfFault(pugi::xml_node body)
{
    const pugi::xml_node fault = firstElement(body);
    if (!fault || localName(fault.name()) != "Fault" || namespaceOf(fault) != kSoapEnvelopeNs)
        return;
    std::string detail;
    for (pugi::xml_node n = fault.first_child(); n; n = n.next_sibling()) {
        if (n.type() != pugi::node_element || localName(n.name()) != "detail")
            continue;
        std::ostringstream out;
        for (pugi::xml_node d = n.first_child(); d; d = d.next_sibling())
            d.print(out, "", pugi::format_raw);
        detail = out.str();
    }
    throw SoapFault(childText(fault, "faultcode"),
                    childText(fault, "faultstring"),
                    childText(fault, "faultactor"),
                    detail);
}

SoapClient::SoapClient(std::string interfaceName,
                       TransportSettings transport,
                       const InvokableRegistry &interfaces,
                       const RemotableTypeRegistry &types)
    : m_interfaceName(std::move(interfaceName))
    , m_transport(std::move(transport))
    , m_interfaces(interfaces)
    , m_types(types)
{}

InterfaceInfo SoapClient::interfaceInfo() const
{
    auto info = m_interfaces.find(m_interfaceName);
    if (!info)
        throw SoapError("Interface " + m_interfaceName + " não registrada");
    return *info;
}

SoapRequest SoapClient::buildRequest(std::string_view operation, const std::vector<Arg> &args) const
{
    const InterfaceInfo info = interfaceInfo();
    const MethodInfo *method = info.method(operation);
    const bool encoded = !info.documentStyle();
    MessageWriter writer(m_types, encoded);

    pugi::xml_document doc;
    pugi::xml_node declaration = doc.append_child(pugi::node_declaration);
    declaration.append_attribute("version").set_value("1.0");
    declaration.append_attribute("encoding")
        .set_value(info.encoding.empty() ? "utf-8" : info.encoding.c_str());
    pugi::xml_node envelope = doc.append_child("SOAP-ENV:Envelope");
    envelope.append_attribute("xmlns:SOAP-ENV").set_value(std::string(kSoapEnvelopeNs).c_str());
    envelope.append_attribute("xmlns:xsd").set_value(std::string(kXsdNs).c_str());
    envelope.append_attribute("xmlns:xsi").set_value(std::string(kXsiNs).c_str());
    if (encoded)
        envelope.append_attribute("xmlns:SOAP-ENC").set_value(std::string(kSoapEncodingNs).c_str());
    pugi::xml_node body = envelope.append_child("SOAP-ENV:Body");
    const std::string operationName = method && !method->externalName.empty()
                                          ? method->externalName
                                          : std::string(operation);
    pugi::xml_node wrapper = body.append_child(
        writer.qualify(info.targetNamespace, operationName).c_str());
    if (encoded)
        wrapper.append_attribute("SOAP-ENV:encodingStyle")
            .set_value(std::string(kSoapEncodingNs).c_str());

    for (const Arg &arg : args) {
        if (arg.direction == ParamDirection::Out || arg.direction == ParamDirection::Result)
            continue;
        const ParamInfo *param = method ? method->param(arg.name) : nullptr;
        const std::string name = param && !param->externalName.empty() ? param->externalName
                                                                       : arg.name;
        const unsigned flags = param ? param->flags : 0;
        const std::string ns = encoded || (flags & IS_UNQL) ? std::string() : info.targetNamespace;
        if (!arg.value) {
            // An input without a value.
            wrapper.append_child(writer.qualify(ns, name).c_str())
                .append_attribute(writer.qualify(kXsiNs, "nil").c_str())
                .set_value("true");
            continue;
        }
        writer.writeValue(wrapper,
                          name,
                          ns,
                          *arg.type,
                          arg.value,
                          flags,
                          param ? param->itemName : std::string(),
                          name);
    }
    writer.declareNamespaces(envelope);

    std::ostringstream out;
    doc.save(out, "", pugi::format_raw | pugi::format_no_declaration, pugi::encoding_utf8);
    // XML parsers turn a raw carriage return into a line feed; as a reference it arrives intact.
    // Only text holds one: names never do and the raw format adds no line breaks.
    std::string text = out.str();
    for (auto pos = text.find('\r'); pos != std::string::npos; pos = text.find('\r', pos))
        text.replace(pos, 1, "&#13;");
    SoapRequest request;
    request.body = info.latin1() ? wire::toLatin1Xml(text) : std::move(text);
    request.soapAction = "\"" + info.soapAction(operation) + "\"";
    request.contentType = std::string("text/xml; charset=")
                          + (info.latin1() ? "ISO-8859-1" : "utf-8");
    return request;
}

void SoapClient::readResponse(std::string_view operation,
                              std::string_view text,
                              const std::vector<Arg> &args,
                              const Arg &result) const
{
    const InterfaceInfo info = interfaceInfo();
    const MethodInfo *method = info.method(operation);
    const ParsedEnvelope parsed = parseEnvelope(text);
    throwIfFault(parsed.body);
    const pugi::xml_node wrapper = firstElement(parsed.body);
    if (!wrapper)
        throw SoapMessageError(Reason::NoResult,
                               "A resposta de " + std::string(operation) + " não tem conteúdo");

    std::vector<pugi::xml_node> children;
    for (pugi::xml_node n = wrapper.first_child(); n; n = n.next_sibling())
        if (n.type() == pugi::node_element)
            children.push_back(n);
    const auto findChild = [&](std::string_view name) -> pugi::xml_node {
        for (pugi::xml_node n : children)
            if (localName(n.name()) == name)
                return n;
        return {};
    };

    std::vector<std::pair<const Arg *, pugi::xml_node>> outputs;
    for (const Arg &arg : args) {
        if (arg.direction != ParamDirection::InOut && arg.direction != ParamDirection::Out)
            continue;
        const ParamInfo *param = method ? method->param(arg.name) : nullptr;
        const std::string name = param && !param->externalName.empty() ? param->externalName
                                                                       : arg.name;
        const pugi::xml_node element = findChild(name);
        if (!element)
            throw SoapMessageError(Reason::MissingElement,
                                   "A resposta de " + std::string(operation)
                                       + " não traz o parâmetro " + name,
                                   name);
        outputs.emplace_back(&arg, element);
    }
    if (result.type) {
        pugi::xml_node element;
        if (method && !method->returnName.empty()) {
            element = findChild(method->returnName);
        } else {
            // No return name: the one accessor that is not an output parameter, else the one
            // called return or result.
            std::vector<pugi::xml_node> candidates;
            for (pugi::xml_node n : children) {
                bool isOutput = false;
                for (auto &[arg, node] : outputs)
                    isOutput = isOutput || node == n;
                if (!isOutput)
                    candidates.push_back(n);
            }
            if (candidates.size() == 1)
                element = candidates.front();
            for (std::size_t i = 0; !element && i < candidates.size(); ++i)
                if (wire::equalsIgnoringCase(localName(candidates[i].name()), "return")
                    || wire::equalsIgnoringCase(localName(candidates[i].name()), "result"))
                    element = candidates[i];
        }
        if (!element)
            throw SoapMessageError(Reason::NoResult,
                                   "A resposta de " + std::string(operation)
                                       + " não traz o resultado");
        outputs.emplace_back(&result, element);
    }

    MessageReader reader(m_types, !info.documentStyle(), parsed.body);
    std::vector<TemporaryValue> values;
    values.reserve(outputs.size());
    for (auto &[arg, element] : outputs) {
        if (!arg->type->newValue)
            throw SoapError("O parâmetro " + arg->name + " não pode receber valores");
        values.emplace_back(arg->type);
        reader.readValue(element,
                         *arg->type,
                         values.back().value,
                         std::string(localName(element.name())),
                         0);
    }
    for (std::size_t i = 0; i < outputs.size(); ++i)
        outputs[i].first->type->moveValue(outputs[i].first->value, values[i].value);
}

} // namespace erp::soap
