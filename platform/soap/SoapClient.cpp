/*
 * Turns an operation and its typed arguments into a SOAP 1.1 request, and a reply's bytes back
 * into the output arguments and the result. Requests are built as a pugixml tree, saved as UTF-8
 * and, for a Latin-1 interface, converted last. Replies go the other way: decoded to UTF-8, parsed
 * in place, checked for a fault, matched element by element to the outputs and read into
 * temporaries. The caller's variables are written once every output has been read, so an error
 * before that leaves them as they were. Byte offsets found while decoding stay valid in the parsed
 * text, which lets errors name the element concerned.
 */
#include "soap/SoapClient.h"

#include "soap/Envelope.h"
#include "soap/Serializer.h"
#include "soap/SoapError.h"
#include "soap/WireFormat.h"

#include <algorithm>
#include <cctype>
#include <optional>
#include <sstream>

namespace erp::soap {

namespace {

using Reason = SoapMessageError::Reason;

// Steps over text, comments and processing instructions. Without an element child the result is a
// null node, which pugixml lets callers test or query like any other.
pugi::xml_node firstElement(pugi::xml_node parent)
{
    for (pugi::xml_node n = parent.first_child(); n; n = n.next_sibling())
        if (n.type() == pugi::node_element)
            return n;
    return {};
}

// A peer's text, cut for an error message.
std::string childText(pugi::xml_node parent, std::string_view local)
{
    // The prefix is ignored and the first match wins. child_value() gives the first text or CDATA
    // child, not the text of nested elements.
    for (pugi::xml_node n = parent.first_child(); n; n = n.next_sibling())
        if (n.type() == pugi::node_element && localName(n.name()) == local)
            return wire::clip(n.child_value());
    return {};
}

// Frees a temporary value of a type known only through its descriptor.
struct TemporaryValue
{
    // Borrowed: the descriptor has to outlive this object, because the destructor calls through
    // it.
    const ValueType *type = nullptr;
    // Owned; null once the value has been moved to another TemporaryValue.
    void *value = nullptr;
    // Calls t->newValue at once, so the caller must first make sure it is set, as readResponse
    // does.
    TemporaryValue(const ValueType *t)
        : type(t)
        , value(t->newValue())
    {}
    TemporaryValue(TemporaryValue &&other) noexcept
        : type(other.type)
        , value(other.value)
    {
        // Leaves the source with nothing to free; otherwise both destructors would delete the same
        // value.
        other.value = nullptr;
    }
    TemporaryValue(const TemporaryValue &) = delete;
    // Also runs when reading a later output throws, so the values already created are released
    // during unwinding.
    ~TemporaryValue()
    {
        if (value)
            type->deleteValue(value);
    }
};

// Ascii is separate from Utf8, although its bytes mean the same there, so that decode can refuse
// bytes from 0x80 up in a reply that claims to be US-ASCII.
enum class Charset { Utf8, Latin1, Ascii };

// Compares without regard to case or surrounding blanks. A name outside the lists throws instead
// of falling back to a guess, which could silently garble accented text.
Charset charsetNamed(std::string_view name)
{
    std::string lower(wire::trimBlanks(name));
    // The cast matters: std::tolower is undefined for negative values, which a plain char above
    // 0x7F can be.
    for (char &c : lower)
        c = char(std::tolower(static_cast<unsigned char>(c)));
    // An empty name means that neither the XML declaration nor the content type gave one; UTF-8 is
    // then assumed.
    if (lower.empty() || lower == "utf-8" || lower == "utf8")
        return Charset::Utf8;
    if (lower == "iso-8859-1" || lower == "iso8859-1" || lower == "iso_8859-1" || lower == "latin1"
        || lower == "latin-1" || lower == "l1")
        return Charset::Latin1;
    if (lower == "us-ascii" || lower == "ascii")
        return Charset::Ascii;
    throw SoapMessageError(Reason::BadCharacter,
                           "Codificação da resposta não suportada: " + wire::clip(lower, 40));
}

// The encoding the XML declaration names, if the text has a declaration naming one.
std::optional<std::string_view> declaredEncoding(std::string_view text)
{
    // A declaration counts only at the very start of the text, so a byte order mark has to be
    // removed before this is called.
    if (!text.starts_with("<?xml"))
        return std::nullopt;
    // Limits the search to the declaration, so the word "encoding" further down in the message is
    // not picked up.
    const std::string_view declaration = text.substr(0, text.find("?>"));
    const auto key = declaration.find("encoding");
    if (key == std::string_view::npos)
        return std::nullopt;
    const auto quote = declaration.find_first_of("\"'", key);
    if (quote == std::string_view::npos)
        return std::nullopt;
    // The value ends at the same kind of quote that opened it, since XML allows both kinds.
    const auto end = declaration.find(declaration[quote], quote + 1);
    if (end == std::string_view::npos)
        return std::nullopt;
    // In <?xml version="1.0" encoding="utf-8"?> the quotes are at 29 and 35, so 5 characters are
    // taken. The view points into the caller's text and lives no longer than it.
    return declaration.substr(quote + 1, end - quote - 1);
}

// The gaps are the other control characters, the surrogates 0xD800 to 0xDFFF, and 0xFFFE and
// 0xFFFF. 0x110000 is outside too, which findForbiddenReference relies on for its cap.
bool allowedInXml(unsigned long cp)
{
    return cp == 0x9 || cp == 0xA || cp == 0xD || (cp >= 0x20 && cp <= 0xD7FF)
           || (cp >= 0xE000 && cp <= 0xFFFD) || (cp >= 0x10000 && cp <= 0x10FFFF);
}

// The first character reference to a character XML 1.0 forbids (&#0; and the other control
// characters), outside comments and CDATA sections, where "&#" is no reference.
std::optional<std::size_t> findForbiddenReference(std::string_view text)
{
    // Works on the raw text because the parser replaces references with the characters they stand
    // for, after which their origin can no longer be seen.
    std::size_t pos = 0;
    while ((pos = text.find_first_of("&<", pos)) != std::string_view::npos) {
        if (text[pos] == '<') {
            const std::string_view rest = text.substr(pos);
            std::string_view close;
            if (rest.starts_with("<!--"))
                close = "-->";
            else if (rest.starts_with("<![CDATA["))
                close = "]]>";
            // An ordinary tag is entered one character at a time rather than skipped, so
            // references inside attribute values are checked as well.
            if (close.empty()) {
                ++pos;
                continue;
            }
            const auto end = text.find(close, pos);
            // An unterminated comment or CDATA section takes in the rest of the text, so no
            // reference can follow.
            if (end == std::string_view::npos)
                return std::nullopt;
            pos = end + close.size();
            continue;
        }
        // Named entities such as &amp; are passed over; only numeric references are examined.
        if (pos + 2 >= text.size() || text[pos + 1] != '#') {
            ++pos;
            continue;
        }
        // XML accepts only a lowercase x here. "&#X41;" is therefore read as decimal, finds no
        // digit and is reported.
        const bool hex = text[pos + 2] == 'x';
        std::size_t digit = pos + (hex ? 3 : 2);
        unsigned long cp = 0;
        bool any = false;
        for (; digit < text.size() && text[digit] != ';'; ++digit) {
            const char c = text[digit];
            int value = -1;
            if (c >= '0' && c <= '9')
                value = c - '0';
            else if (hex && c >= 'a' && c <= 'f')
                value = c - 'a' + 10;
            else if (hex && c >= 'A' && c <= 'F')
                value = c - 'A' + 10;
            if (value < 0)
                break;
            any = true;
            // Capped at 0x110000, one past the last code point, so a long run of digits cannot
            // wrap round to an allowed value. Once reached, the cap holds for the remaining
            // digits. "&#11;" gives 1, then 1 * 10 + 1 = 11, which is forbidden.
            cp = std::min<unsigned long>(cp * (hex ? 16 : 10) + value, 0x110000);
        }
        // A reference without digits, such as "&#;", counts as forbidden too.
        if (!any || !allowedInXml(cp))
            return pos;
        // The character that stopped the digits is not consumed, so a '<' or '&' there is still
        // seen by the next search.
        pos = digit;
    }
    return std::nullopt;
}

// A reply as UTF-8, with where its first character outside XML 1.0 or its encoding lies.
struct Decoded
{
    std::string text;
    // Counted in `text`, not in the bytes received: a removed byte order mark is left out, and
    // each Latin-1 byte from 0x80 up that comes earlier adds one.
    std::optional<std::size_t> badOffset;
    std::string problem;
};

// Throws only for an encoding it cannot handle. A bad character is returned in the result instead,
// so that parseEnvelope can first parse the text and find the element it lies in.
Decoded decode(std::string_view text, std::string_view contentType)
{
    // The mark is dropped so that declaredEncoding finds the declaration at offset 0.
    if (text.starts_with("\xEF\xBB\xBF"))
        text.remove_prefix(3);
    else if (text.starts_with("\xFE\xFF") || text.starts_with("\xFF\xFE")
             || text.starts_with(std::string_view("\0\0", 2)))
        throw SoapMessageError(Reason::BadCharacter,
                               "Codificação da resposta não suportada: UTF-16 ou UTF-32");
    const auto declared = declaredEncoding(text);
    // The encoding in the XML declaration takes precedence; the content type's charset is used
    // only when there is none.
    const Charset charset = charsetNamed(declared ? *declared : wire::charsetOf(contentType));
    Decoded decoded;
    if (charset == Charset::Latin1) {
        decoded.text.reserve(text.size() + text.size() / 8);
        for (const char c : text) {
            const auto byte = static_cast<unsigned char>(c);
            if (byte < 0x80) {
                decoded.text += c;
            } else {
                // Latin-1 bytes equal their code points, so two UTF-8 bytes are enough. 0xE9 (é)
                // becomes 0xC0 | 3 = 0xC3 and 0x80 | 0x29 = 0xA9.
                decoded.text += char(0xC0 | (byte >> 6));
                decoded.text += char(0x80 | (byte & 0x3F));
            }
        }
    } else {
        decoded.text.assign(text);
    }
    if (charset == Charset::Ascii) {
        const auto high = std::find_if(decoded.text.begin(), decoded.text.end(), [](char c) {
            return static_cast<unsigned char>(c) >= 0x80;
        });
        if (high != decoded.text.end()) {
            decoded.badOffset = std::size_t(high - decoded.text.begin());
            decoded.problem = "Texto fora da codificação US-ASCII da resposta";
            return decoded;
        }
    }
    if (const auto bad = wire::findUnsafeCharacter(decoded.text)) {
        decoded.badOffset = bad;
        decoded.problem = charset == Charset::Utf8 ? "Texto inválido em UTF-8 ou caractere que o "
                                                     "XML 1.0 proíbe"
                                                   : "Caractere que o XML 1.0 proíbe";
    } else if (const auto reference = findForbiddenReference(decoded.text)) {
        // Reached only when the text itself passed, so a bad raw character is reported in
        // preference to a bad reference, even one that comes earlier.
        decoded.badOffset = reference;
        decoded.problem = "Referência a caractere que o XML 1.0 proíbe";
    }
    return decoded;
}

// The "/"-separated local names of the element holding `offset`, from the result or parameter
// down, as the reader names its paths; the response wrapper and what is above it are left out.
std::string pathAt(const pugi::xml_document &document, std::size_t offset)
{
    // Nodes are visited in document order, so the last one starting at or before the offset is the
    // innermost or nearest preceding one.
    pugi::xml_node best;
    // Iterative walk: a hostile document's depth must not cost stack.
    for (pugi::xml_node n = document.first_child(); n;) {
        // Negative when pugixml has no offset for the node; such nodes are passed over.
        const std::ptrdiff_t at = n.offset_debug();
        if (at >= 0 && std::size_t(at) <= offset)
            best = n;
        if (n.first_child()) {
            n = n.first_child();
            continue;
        }
        // Climbs to the nearest ancestor with a following sibling. Past the document node `n` is
        // null, which ends the walk.
        while (n && !n.next_sibling())
            n = n.parent();
        if (n)
            n = n.next_sibling();
    }
    // A text, CDATA or comment node has no name of its own; its element stands for it.
    if (best && best.type() != pugi::node_element)
        best = best.parent();
    std::vector<std::string_view> names;
    // Names are collected from the inside out, so the wrapper ends up last and can be popped. For
    // Body/GetResponse/item/code the list is code, item, GetResponse, and the path becomes
    // "item/code". A single name is kept, so an offset in the wrapper itself still gives a path.
    for (pugi::xml_node n = best; n && n.type() == pugi::node_element; n = n.parent()) {
        if (localName(n.name()) == "Body" && namespaceOf(n) == kSoapEnvelopeNs)
            break;
        names.push_back(localName(n.name()));
    }
    if (names.size() > 1)
        names.pop_back(); // the response wrapper
    std::string path;
    for (auto it = names.rbegin(); it != names.rend(); ++it)
        path += (path.empty() ? "" : "/") + std::string(*it);
    return path;
}

} // namespace

// Checks run in a fixed order: characters, well-formedness, DOCTYPE and single root, then envelope
// and body. The nodes of the returned document point into its own text, which must not be changed
// or freed while they are in use.
ParsedEnvelope parseEnvelope(std::string_view text, std::string_view contentType)
{
    Decoded decoded = decode(text, contentType);
    ParsedEnvelope parsed;
    parsed.text = std::move(decoded.text);
    // On the heap even when short, so that moving the envelope keeps the texts where they are.
    parsed.text.reserve(64);
    // Held by pointer so that `body`, a handle into the tree, stays valid when the envelope is
    // moved.
    parsed.document = std::make_unique<pugi::xml_document>();
    // Parsed in place, without a second copy of a large message. The text is UTF-8 now: no
    // conversion, so node offsets are offsets in it.
    const pugi::xml_parse_result result
        = parsed.document->load_buffer_inplace(parsed.text.data(),
                                               parsed.text.size(),
                                               pugi::parse_default | pugi::parse_doctype,
                                               pugi::encoding_utf8);
    // Comes before the parser's own error, because a bad character may be what made the parse fail
    // and is the more useful message.
    if (decoded.badOffset) {
        // After a failed parse the tree may be incomplete, so only the offset is reported.
        const std::string path = result ? pathAt(*parsed.document, *decoded.badOffset)
                                        : std::string();
        throw SoapMessageError(Reason::BadCharacter,
                               decoded.problem + (path.empty() ? std::string() : " em " + path)
                                   + " (posição " + std::to_string(*decoded.badOffset) + ")",
                               path,
                               {},
                               std::ptrdiff_t(*decoded.badOffset));
    }
    if (!result)
        throw SoapMessageError(Reason::Malformed,
                               std::string("XML mal formado na posição ")
                                   + std::to_string(result.offset) + ": " + result.description(),
                               {},
                               {},
                               result.offset);
    pugi::xml_node root;
    for (pugi::xml_node n = parsed.document->first_child(); n; n = n.next_sibling()) {
        // Visible only because parse_doctype is set above; by default pugixml drops the DOCTYPE
        // without a trace. Refusing it rules out messages that depend on entity definitions.
        if (n.type() == pugi::node_doctype)
            throw SoapMessageError(Reason::Doctype, "Mensagem SOAP com DOCTYPE recusada");
        if (n.type() == pugi::node_element) {
            // pugixml accepts several top-level elements, which XML does not, so the count is
            // checked here.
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

// Returns normally when the first element of the body is not a SOAP 1.1 Fault. Has to run before
// that element is taken for the response wrapper.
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
        // The size is tested before each child, so one child is printed whole however long it is.
        // With children of 3000 bytes, two are printed and the third is not; clip then shortens
        // the result.
        for (pugi::xml_node d = n.first_child(); d && out.tellp() < 4096; d = d.next_sibling())
            d.print(out, "", pugi::format_raw);
        detail = wire::clip(out.str());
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

// Returns a copy, looked up again on each call. Callers keep it in a local for as long as they use
// the MethodInfo obtained from it.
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
    // Null for an operation the interface does not describe; names are then used as given and
    // flags are 0.
    const MethodInfo *method = info.method(operation);
    // Document style means literal content; otherwise the message uses SOAP encoding, with type
    // information and unqualified parameters.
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
    // qualify may hand out a new prefix here, whose declaration is added to the envelope only at
    // the end.
    pugi::xml_node wrapper = body.append_child(
        writer.qualify(info.targetNamespace, operationName).c_str());
    if (encoded)
        wrapper.append_attribute("SOAP-ENV:encodingStyle")
            .set_value(std::string(kSoapEncodingNs).c_str());

    for (const Arg &arg : args) {
        // Pure outputs have nothing to send; InOut arguments are written here and read again by
        // readResponse.
        if (arg.direction == ParamDirection::Out || arg.direction == ParamDirection::Result)
            continue;
        const ParamInfo *param = method ? method->param(arg.name) : nullptr;
        const std::string name = param && !param->externalName.empty() ? param->externalName
                                                                       : arg.name;
        const unsigned flags = param ? param->flags : 0;
        // Parameters of an encoded call carry no namespace. Literal ones belong to the target
        // namespace unless IS_UNQL is set.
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
    // Must follow the last qualify or writeValue: a prefix first used after this would be missing
    // its declaration.
    writer.declareNamespaces(envelope);

    std::ostringstream out;
    // format_no_declaration only stops pugixml from adding a declaration of its own; the one built
    // above is a node and is still written.
    doc.save(out, "", pugi::format_raw | pugi::format_no_declaration, pugi::encoding_utf8);
    // XML parsers turn a raw carriage return into a line feed; as a reference it arrives intact.
    // Only text holds one: names never do and the raw format adds no line breaks.
    std::string text = out.str();
    // The replacement contains no carriage return, so searching again from the same position moves
    // on.
    for (auto pos = text.find('\r'); pos != std::string::npos; pos = text.find('\r', pos))
        text.replace(pos, 1, "&#13;");
    SoapRequest request;
    // The conversion comes last because the tree and the saved text are UTF-8. The charset in
    // contentType is chosen by the same latin1() test and must agree with these bytes.
    request.body = info.latin1() ? wire::toLatin1Xml(text) : std::move(text);
    // SOAP 1.1 wants the action as a quoted string, so the quotes are part of the header value.
    request.soapAction = "\"" + info.soapAction(operation) + "\"";
    request.contentType = std::string("text/xml; charset=")
                          + (info.latin1() ? "ISO-8859-1" : "utf-8");
    return request;
}

void SoapClient::readResponse(std::string_view operation,
                              std::string_view text,
                              const std::vector<Arg> &args,
                              const Arg &result,
                              std::string_view contentType) const
{
    const InterfaceInfo info = interfaceInfo();
    const MethodInfo *method = info.method(operation);
    // Owns the tree that `wrapper`, `children` and `outputs` refer to, so it has to live until the
    // values are read.
    const ParsedEnvelope parsed = parseEnvelope(text, contentType);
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
        // Matches by local name, whatever the prefix; of several elements with one name the first
        // is taken.
        for (pugi::xml_node n : children)
            if (localName(n.name()) == name)
                return n;
        return {};
    };

    // Outputs in argument order, with the result last. The elements are all located before
    // anything is read, so a missing one is reported before any value is created.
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
    // A null type means the caller expects no result.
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
                // pugixml compares nodes by identity, so two elements with equal names remain
                // distinct.
                for (auto &[arg, node] : outputs)
                    isOutput = isOutput || node == n;
                if (!isOutput)
                    candidates.push_back(n);
            }
            if (candidates.size() == 1)
                element = candidates.front();
            // Runs only when there were no candidates or several. With candidates "status" and
            // "Return", the second is taken, as case is ignored.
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

    // The size of the reply as received is what the reader measures expansion through references
    // against.
    MessageReader reader(m_types, !info.documentStyle(), parsed.body, text.size());
    std::vector<TemporaryValue> values;
    values.reserve(outputs.size());
    for (auto &[arg, element] : outputs) {
        // Checked before the TemporaryValue is built, as its constructor calls newValue without a
        // test.
        if (!arg->type->newValue)
            throw SoapError("O parâmetro " + arg->name + " não pode receber valores");
        values.emplace_back(arg->type);
        // A literal array parameter's items are read under its registered item name.
        const ParamInfo *param = method ? method->param(localName(element.name())) : nullptr;
        // The return value is not needed: for a nil record, decimal or dateTime the temporary
        // stays as newValue made it, and that is what the caller receives.
        reader.readValue(element,
                         *arg->type,
                         values.back().value,
                         std::string(localName(element.name())),
                         0,
                         param && info.documentStyle() ? std::string_view(param->itemName)
                                                       : std::string_view());
    }
    // Each output has one temporary at the same index. The moved-from temporaries are still freed
    // by their destructors.
    for (std::size_t i = 0; i < outputs.size(); ++i)
        outputs[i].first->type->moveValue(outputs[i].first->value, values[i].value);
}

} // namespace erp::soap
