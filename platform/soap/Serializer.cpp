/*
 * Turns C++ values, described at run time by ValueType and RecordInfo, into SOAP XML and back.
 * MessageWriter descends from writeValue through writeRecordContent and back to writeValue for
 * each stored field, and MessageReader mirrors this with readValue and readRecord. The writer's
 * calls share one table of namespace prefixes, which grows as names are qualified, so
 * declareNamespaces belongs after the last value. The reader's calls share an index of id
 * attributes and a budget that shrinks with each element and text read. Failures leave as
 * SoapMessageError, in most cases with a path to the element concerned.
 */
#include "soap/Serializer.h"

#include "soap/SoapError.h"
#include "soap/WireFormat.h"

#include <cxxabi.h>

#include <cstdlib>
#include <limits>
#include <memory>
#include <vector>

namespace erp::soap {

namespace {

using Reason = SoapMessageError::Reason;

// Gives the readable form of a type name, for instance "int" for "i". If the name cannot be
// demangled, the raw name comes back, so an error message still has something to show.
std::string demangle(const char *name)
{
    int status = 0;
    // __cxa_demangle returns memory from malloc, so the pointer must release it with std::free and
    // not with delete.
    std::unique_ptr<char, void (*)(void *)> text(abi::__cxa_demangle(name, nullptr, nullptr, &status),
                                                 std::free);
    return status == 0 && text ? std::string(text.get()) : std::string(name);
}

// Does not return, and callers count on it: after an "if (!value) badValue(...)" they dereference
// the value with no further test. Making this return would turn those dereferences into undefined
// behaviour.
[[noreturn]] void badValue(Reason reason,
                           const std::string &what,
                           const std::string &path,
                           std::string_view text)
{
    // The peer decides the text's length: an error carries only its start.
    const std::string shown = wire::clip(text);
    // The clipped text goes into the message and also into the error's own field, so neither holds
    // the full input.
    throw SoapMessageError(reason, what + " em " + path + ": \"" + shown + "\"", path, shown);
}

// Joins the text and CDATA nodes directly under the element: "ab" followed by a CDATA section
// holding "cd" gives "abcd". Comments and the text inside child elements are left out.
std::string elementText(pugi::xml_node element)
{
    std::string text;
    for (pugi::xml_node child = element.first_child(); child; child = child.next_sibling())
        if (child.type() == pugi::node_pcdata || child.type() == pugi::node_cdata)
            text += child.value();
    return text;
}

// The local name of an attribute whose prefix is bound to `ns`, value or empty.
std::string_view attributeIn(pugi::xml_node element, std::string_view ns, std::string_view local)
{
    for (pugi::xml_attribute a = element.first_attribute(); a; a = a.next_attribute()) {
        const std::string_view name = a.name();
        // An attribute without a prefix belongs to no namespace in XML, even where a default
        // namespace is declared, so it cannot match here.
        const auto colon = name.find(':');
        if (colon == std::string_view::npos || name.substr(colon + 1) != local)
            continue;
        // The prefix is compared by what it is bound to, not by its spelling, so a peer may use
        // "i:nil" as well as "xsi:nil". The view returned points into the XML tree and lives only
        // as long as the attribute does.
        if (lookupNamespace(element, name.substr(0, colon)) == ns)
            return a.value();
    }
    return {};
}

} // namespace

std::string_view localName(std::string_view qualifiedName)
{
    // Cuts at the first colon: "xsd:int" gives "int", and "int" stays as it is. The result is a
    // view into the argument, so the argument must outlive it.
    const auto colon = qualifiedName.find(':');
    return colon == std::string_view::npos ? qualifiedName : qualifiedName.substr(colon + 1);
}

std::string lookupNamespace(pugi::xml_node node, std::string_view prefix)
{
    // The prefix "xml" is bound by the XML standard itself and needs no declaration in the
    // document, so a search for one could fail.
    if (prefix == "xml")
        return "http://www.w3.org/XML/1998/namespace";
    const std::string attribute = prefix.empty() ? std::string("xmlns")
                                                 : "xmlns:" + std::string(prefix);
    // Climbs from the node towards the root, so the nearest declaration wins, as XML scoping
    // requires. The walk ends at the document node, which is not an element.
    for (pugi::xml_node n = node; n && n.type() == pugi::node_element; n = n.parent())
        if (pugi::xml_attribute a = n.attribute(attribute.c_str()))
            return a.value();
    // An undeclared prefix gives an empty string, the same result as a default namespace reset
    // with an empty value.
    return {};
}

std::string namespaceOf(pugi::xml_node node)
{
    const std::string_view name = node.name();
    const auto colon = name.find(':');
    // A name without a prefix is looked up with the empty prefix, which means the default
    // namespace in force at this node.
    return lookupNamespace(node,
                           colon == std::string_view::npos ? std::string_view{}
                                                           : name.substr(0, colon));
}

std::string_view builtinTypeName(Kind kind)
{
    switch (kind) {
    case Kind::String:
        return "string";
    case Kind::Int:
        return "int";
    case Kind::Long:
        return "long";
    case Kind::Double:
        return "double";
    case Kind::Boolean:
        return "boolean";
    case Kind::Short:
        return "short";
    case Kind::UnsignedByte:
        return "unsignedByte";
    case Kind::Decimal:
        return "decimal";
    case Kind::DateTime:
        return "dateTime";
    case Kind::Any:
        return "anyType";
    case Kind::Stream:
        return "base64Binary";
    // These kinds have no XML Schema name of their own and yield an empty view. Callers take the
    // names of enumerations and records from the registry instead.
    case Kind::Enumeration:
    case Kind::Record:
    case Kind::Array:
    case Kind::XmlDocument:
        break;
    }
    return {};
}

std::string displayTypeName(const ValueType &type, const void *storage)
{
    // With storage at hand a record is named by the class of the object it holds, which may be
    // derived from the declared one. A null storage or an empty record falls back to the C++ name
    // of the declared type.
    if (type.kind == Kind::Record && storage)
        if (const Remotable *record = type.record(storage))
            return std::string(record->recordInfo().className);
    return demangle(type.registered.name());
}

// ---------------------------------------------------------------------------------------------
// Writing

MessageWriter::MessageWriter(const RemotableTypeRegistry &types, bool encoded)
    : m_types(types)
    , m_encoded(encoded)
{
    // These four namespaces have fixed prefixes and are not put in m_order, so declareNamespaces
    // does not write them. Their declarations have to reach the root some other way.
    m_prefixes.emplace(std::string(kSoapEnvelopeNs), "SOAP-ENV");
    m_prefixes.emplace(std::string(kSoapEncodingNs), "SOAP-ENC");
    m_prefixes.emplace(std::string(kXsiNs), "xsi");
    m_prefixes.emplace(std::string(kXsdNs), "xsd");
}

std::string MessageWriter::qualify(std::string_view ns, std::string_view local)
{
    // A name in no namespace must be written without a prefix, and no table entry is made for it.
    if (ns.empty())
        return std::string(local);
    auto it = m_prefixes.find(ns);
    if (it == m_prefixes.end()) {
        // Numbers follow the order of first use: the first new namespace becomes "ns1" and the
        // second "ns2". The fixed prefixes do not count, because the number comes from m_order,
        // which must therefore grow in step with the table.
        it = m_prefixes.emplace(std::string(ns), "ns" + std::to_string(m_order.size() + 1)).first;
        m_order.push_back(std::string(ns));
    }
    return it->second + ":" + std::string(local);
}

void MessageWriter::declareNamespaces(pugi::xml_node root) const
{
    // Walks m_order and not the map, so the declarations come out in order of first use. A
    // namespace that is first qualified after this call would be left without a declaration.
    for (const std::string &ns : m_order)
        root.append_attribute(("xmlns:" + m_prefixes.at(ns)).c_str()).set_value(ns.c_str());
}

const TypeEntry &MessageWriter::entryOf(const ValueType &type, const void *storage) const
{
    // Starts from the declared type, then switches to the class of the object actually held. A
    // derived record is thus written under its own registered name, while a null record keeps the
    // declared type as its key.
    std::type_index key = type.registered;
    if (type.kind == Kind::Record)
        if (const Remotable *record = type.record(storage))
            key = typeid(*record);
    const TypeEntry *entry = m_types.find(key);
    if (!entry)
        throw SoapMessageError(Reason::NotRegistered,
                               "Remotable Type " + displayTypeName(type, storage)
                                   + " not registered");
    return *entry;
}

std::string MessageWriter::xsdType(const ValueType &type, const void *storage)
{
    // Enumerations and records are named by their registration, the other kinds by XML Schema.
    // Both ways go through qualify, so asking for a type name can add a namespace to the table.
    if (type.kind == Kind::Enumeration || type.kind == Kind::Record) {
        const TypeEntry &entry = entryOf(type, storage);
        return qualify(entry.ns, entry.xmlName);
    }
    return qualify(kXsdNs, builtinTypeName(type.kind));
}

std::string MessageWriter::arrayItemName(const ValueType &array,
                                         const Remotable *owner,
                                         std::string_view field,
                                         std::string_view fallback) const
{
    // Names are tried from the most specific to the most general: the one registered for this
    // field of the owner, then the fallback given by the caller, then a name that depends on the
    // encoding and the item type.
    if (owner) {
        // An element class shares its record class's registration, which holds the item names.
        std::type_index key = typeid(*owner);
        // Two lookups are needed: the first goes from the C++ class to its XML name, the second
        // from that name to the class registered for it. The item names hang on the latter.
        // readRecord resolves its owner in the same way, and the two must stay in step.
        if (const TypeEntry *entry = m_types.find(key))
            if (const TypeEntry *first = m_types.find(entry->ns, entry->xmlName))
                key = first->type;
        if (auto name = m_types.itemName(key, field))
            return *name;
    }
    if (!fallback.empty())
        return std::string(fallback);
    // In encoded messages the item's type is stated in attributes, so a neutral element name is
    // enough.
    if (m_encoded)
        return "item";
    // A literal message names the item after its type: an array of Int has "int" elements, and an
    // array of records uses the XML name registered for the record.
    const ValueType &item = *array.item;
    if (item.kind == Kind::Record || item.kind == Kind::Enumeration) {
        const TypeEntry *entry = m_types.find(item.registered);
        if (!entry)
            throw SoapMessageError(Reason::NotRegistered,
                                   "Remotable Type " + displayTypeName(item, nullptr)
                                       + " not registered");
        return entry->xmlName;
    }
    return std::string(builtinTypeName(item.kind));
}

void MessageWriter::writeText(pugi::xml_node element, std::string_view text, const std::string &path)
{
    // The check comes before the node is made, so text that XML cannot carry never enters the
    // tree. The error gives the character's position and leaves the last argument, the text, out.
    if (const auto bad = wire::findUnsafeCharacter(text))
        // The text stays out of the error: it may be a password or a whole document.
        throw SoapMessageError(Reason::BadCharacter,
                               "Texto com caractere que o XML não transporta em " + path
                                   + " (posição " + std::to_string(*bad) + ")",
                               path);
    // Empty text adds no node, which leaves an empty element; the reader turns that back into an
    // empty string. The copy into a std::string supplies the terminating null that set_value
    // needs.
    if (!text.empty())
        element.append_child(pugi::node_pcdata).set_value(std::string(text).c_str());
}

void MessageWriter::setNil(pugi::xml_node element)
{
    element.append_attribute(qualify(kXsiNs, "nil").c_str()).set_value("true");
}

void MessageWriter::writeItems(pugi::xml_node container,
                               std::string_view itemName,
                               std::string_view itemNs,
                               const ValueType &array,
                               const void *storage,
                               const std::string &path)
{
    // ValueType::at takes a mutable pointer, although the items are only read here. The cast
    // serves that signature and is no licence to change the value.
    void *mutableStorage = const_cast<void *>(storage);
    const std::size_t count = array.size(storage);
    // Items are written with no flags and no item name, so an array inside an array gets an
    // element of its own and finds its item name afresh. Error paths count from zero: the third
    // item ends in "[2]".
    for (std::size_t i = 0; i < count; ++i)
        writeValue(container,
                   itemName,
                   itemNs,
                   *array.item,
                   array.at(mutableStorage, i),
                   0,
                   {},
                   path + "[" + std::to_string(i) + "]");
}

void MessageWriter::writeValue(pugi::xml_node parent,
                               std::string_view name,
                               std::string_view ns,
                               const ValueType &type,
                               const void *storage,
                               unsigned flags,
                               std::string_view itemName,
                               const std::string &path)
{
    // Arrays are settled before the common element is created, because an unbounded one has no
    // element of its own.
    if (type.kind == Kind::Array) {
        // The array type itself must be registered, as its entry supplies the namespace of the
        // items. An unregistered array type throws here even when it is empty.
        const TypeEntry &entry = entryOf(type, storage);
        const std::string items = itemName.empty() ? arrayItemName(type, nullptr, {}, {})
                                                   : std::string(itemName);
        // Items carry no namespace in encoded messages or under IS_UNQL; otherwise they take that
        // of the array's registration, which can differ from the namespace of the field holding
        // them.
        const std::string itemNs = m_encoded || (flags & IS_UNQL) ? std::string() : entry.ns;
        // An unbounded array puts its items straight into the parent, side by side with the other
        // fields. With no items it leaves no trace in the message, which is why readRecord does
        // not demand such a field.
        if (flags & IS_UNBD) {
            writeItems(parent, items, itemNs, type, storage, path);
            return;
        }
        pugi::xml_node element = parent.append_child(qualify(ns, name).c_str());
        if (m_encoded) {
            const ValueType &item = *type.item;
            std::string itemType;
            if (item.kind == Kind::Record || item.kind == Kind::Enumeration) {
                // Uses the declared item type, not the class of any one item, since a single
                // arrayType has to describe the whole array. A derived record still states its own
                // type on its item element.
                const TypeEntry *itemEntry = m_types.find(item.registered);
                if (!itemEntry)
                    throw SoapMessageError(Reason::NotRegistered,
                                           "Remotable Type " + displayTypeName(item, nullptr)
                                               + " not registered");
                itemType = qualify(itemEntry->ns, itemEntry->xmlName);
            } else {
                itemType = qualify(kXsdNs, builtinTypeName(item.kind));
            }
            element.append_attribute(qualify(kXsiNs, "type").c_str())
                .set_value(qualify(kSoapEncodingNs, "Array").c_str());
            // The attribute joins the item type and the count: three Int items give "xsd:int[3]".
            // The count must agree with the number of items that writeItems produces.
            element.append_attribute(qualify(kSoapEncodingNs, "arrayType").c_str())
                .set_value((itemType + "[" + std::to_string(type.size(storage)) + "]").c_str());
        }
        writeItems(element, items, itemNs, type, storage, path);
        return;
    }

    pugi::xml_node element = parent.append_child(qualify(ns, name).c_str());
    // Adds xsi:type in encoded messages and does nothing in literal ones, where the schema already
    // fixes the type. The nullable kinds call it only when there is a value.
    const auto typed = [&](std::string_view xsdName) {
        if (m_encoded)
            element.append_attribute(qualify(kXsiNs, "type").c_str())
                .set_value(qualify(kXsdNs, xsdName).c_str());
    };
    switch (type.kind) {
    case Kind::String:
        // In literal mode this falls to the other branch, where typed writes nothing, so a text
        // type of its own needs no registration there.
        if (type.registered != typeid(std::string) && m_encoded) {
            // A text type of its own carries its registered name.
            const TypeEntry &entry = entryOf(type, storage);
            element.append_attribute(qualify(kXsiNs, "type").c_str())
                .set_value(qualify(entry.ns, entry.xmlName).c_str());
        } else {
            typed("string");
        }
        writeText(element, *static_cast<const std::string *>(storage), path);
        break;
    case Kind::Int:
        typed("int");
        writeText(element, std::to_string(*static_cast<const std::int32_t *>(storage)), path);
        break;
    case Kind::Long:
        typed("long");
        writeText(element, std::to_string(*static_cast<const std::int64_t *>(storage)), path);
        break;
    case Kind::Short:
        typed("short");
        writeText(element, std::to_string(*static_cast<const std::int16_t *>(storage)), path);
        break;
    case Kind::UnsignedByte:
        typed("unsignedByte");
        // The byte is promoted to int on the way into to_string, so 65 is written as "65" and not
        // as the letter "A".
        writeText(element, std::to_string(*static_cast<const std::uint8_t *>(storage)), path);
        break;
    case Kind::Double:
        typed("double");
        writeText(element, wire::formatDouble(*static_cast<const double *>(storage)), path);
        break;
    case Kind::Boolean:
        typed("boolean");
        writeText(element, wire::formatBoolean(*static_cast<const bool *>(storage)), path);
        break;
    case Kind::Enumeration: {
        const TypeEntry &entry = entryOf(type, storage);
        if (m_encoded)
            element.append_attribute(qualify(kXsiNs, "type").c_str())
                .set_value(qualify(entry.ns, entry.xmlName).c_str());
        const auto literals = type.literals();
        const int ordinal = type.ordinal(storage);
        // The ordinal indexes the list of literals, so it is checked first; the negative test must
        // precede the cast to size_t. With three literals, 0 to 2 pass and 3 throws, with the
        // number itself as the offending text.
        if (ordinal < 0 || std::size_t(ordinal) >= literals.size())
            throw SoapMessageError(Reason::UnknownLiteral,
                                   "Valor fora da enumeração " + entry.xmlName + " em " + path,
                                   path,
                                   std::to_string(ordinal));
        writeText(element, literals[std::size_t(ordinal)], path);
        break;
    }
    case Kind::Decimal:
        // A null pointer becomes a nil element, which keeps it apart from a value whose text is
        // empty. The reader leaves the pointer alone when it meets nil.
        if (const auto &value = *static_cast<const std::unique_ptr<XSDecimal> *>(storage)) {
            typed("decimal");
            writeText(element, value->text(), path);
        } else {
            setNil(element);
        }
        break;
    case Kind::DateTime:
        if (const auto &value = *static_cast<const std::unique_ptr<XSDateTime> *>(storage)) {
            typed("dateTime");
            writeText(element, value->text(), path);
        } else {
            setNil(element);
        }
        break;
    case Kind::Record:
        if (const Remotable *record = type.record(storage)) {
            // Uses the class of the object, not the declared one, so a derived record announces
            // its own type. This and the record's fields depend on the same registration, which
            // writeRecordContent looks up again.
            const TypeEntry &entry = entryOf(type, storage);
            if (m_encoded)
                element.append_attribute(qualify(kXsiNs, "type").c_str())
                    .set_value(qualify(entry.ns, entry.xmlName).c_str());
            writeRecordContent(element, *record, path);
        } else {
            setNil(element);
        }
        break;
    case Kind::Any: {
        const AnyValue &any = *static_cast<const AnyValue *>(storage);
        // Unlike typed, this writes xsi:type in literal messages too: a variant's schema type says
        // nothing about its content, and the reader picks the C++ type from this attribute.
        const auto anyTyped = [&](std::string_view xsdName, const std::string &text) {
            element.append_attribute(qualify(kXsiNs, "type").c_str())
                .set_value(qualify(kXsdNs, xsdName).c_str());
            writeText(element, text, path);
        };
        const auto &v = any.value();
        // Null is tested before the alternatives, so a null variant gets nil and no type. The
        // order of the later tests does not matter, since a variant holds one alternative at a
        // time.
        if (any.isNull())
            setNil(element);
        else if (auto s = std::get_if<std::string>(&v))
            anyTyped("string", *s);
        else if (auto i = std::get_if<std::int32_t>(&v))
            anyTyped("int", std::to_string(*i));
        else if (auto l = std::get_if<std::int64_t>(&v))
            anyTyped("long", std::to_string(*l));
        else if (auto d = std::get_if<double>(&v))
            anyTyped("double", wire::formatDouble(*d));
        else if (auto b = std::get_if<bool>(&v))
            anyTyped("boolean", wire::formatBoolean(*b));
        else if (auto dec = std::get_if<XSDecimal>(&v))
            anyTyped("decimal", dec->text());
        else if (auto dt = std::get_if<XSDateTime>(&v))
            anyTyped("dateTime", dt->text());
        else if (auto bytes = std::get_if<AnyValue::Bytes>(&v))
            anyTyped("base64Binary", wire::encodeBase64(*bytes));
        break;
    }
    case Kind::Stream:
        typed("base64Binary");
        writeText(element,
                  wire::encodeBase64(static_cast<const StreamBody *>(storage)->bytes),
                  path);
        break;
    case Kind::XmlDocument: {
        const auto &document = *static_cast<const XmlDocument *>(storage);
        // A null pointer and a document without a root element both give an empty node here, and
        // both are written as nil.
        const pugi::xml_node root = document ? document->document_element() : pugi::xml_node();
        if (!root) {
            setNil(element);
            break;
        }
        // The document's root stands in as the schema element: its attributes (namespace
        // declarations included) and its content, each node copied through the XML library. A
        // schema root keeps its own name; any other root's declarations must not move the
        // element's name to another namespace, so the element takes a prefix the root leaves free.
        if (localName(root.name()) == "schema" && namespaceOf(root) == kXsdNs) {
            // Here root is the top element of its document, so the declaration that binds its
            // prefix sits on root itself. The attribute loop below copies it, and the new name is
            // bound again.
            element.set_name(root.name());
        } else {
            // Example: the element is named with prefix "xsd" and the root declares "xmlns:xsd"
            // for something else. The loop lengthens the prefix to "xsd_", which is free, and the
            // element becomes "xsd_:schema" with its own declaration.
            std::string prefix(std::string_view(element.name())
                                   .substr(0, std::string_view(element.name()).find(':')));
            // Recorded before the loop, because the loop goes on until the prefix is free and the
            // question could not be answered afterwards.
            const bool taken = bool(root.attribute(("xmlns:" + prefix).c_str()));
            while (root.attribute(("xmlns:" + prefix).c_str()))
                prefix += "_";
            if (taken) {
                element.set_name((prefix + ":schema").c_str());
                element.append_attribute(("xmlns:" + prefix).c_str())
                    .set_value(std::string(kXsdNs).c_str());
            }
        }
        // Attributes are copied after the renaming, so a declaration made above for the new prefix
        // cannot clash with one from the root.
        for (pugi::xml_attribute a = root.first_attribute(); a; a = a.next_attribute())
            element.append_copy(a);
        for (pugi::xml_node child = root.first_child(); child; child = child.next_sibling())
            element.append_copy(child);
        break;
    }
    // Arrays returned before the switch. The case stays so that the switch names every kind.
    case Kind::Array:
        break;
    }
}

void MessageWriter::writeRecordContent(pugi::xml_node element,
                                       const Remotable &record,
                                       const std::string &path)
{
    const RecordInfo &info = record.recordInfo();
    // The lookup uses the object's own class, so the fields of a derived record take the namespace
    // of the derived class's registration.
    const TypeEntry *entry = m_types.find(typeid(record));
    if (!entry)
        throw SoapMessageError(Reason::NotRegistered,
                               "Remotable Type " + std::string(info.className) + " not registered");
    // FieldInfo::member takes a mutable record, as the reader needs it to. On this side the
    // pointer only goes to writeValue, which reads through it.
    auto &mutableRecord = const_cast<Remotable &>(record);
    for (const FieldInfo &f : info.fields) {
        // A field that is not stored gets no element at all. That differs from nil, which says
        // that the field is present and empty.
        if (!f.stored(record))
            continue;
        const std::string fieldPath = path + "/" + std::string(f.name);
        // The namespace comes from the record that holds the field, not from the field's type.
        // Encoded messages and IS_UNQL fields use plain names.
        std::string ns = m_encoded || (f.flags & IS_UNQL) ? std::string() : entry->ns;
        if (f.type->kind == Kind::XmlDocument)
            ns = kXsdNs; // a reference to the schema element of XML Schema
        std::string itemName;
        // Only here are the owner and field name known, so the item name is settled now and passed
        // down. writeValue, given an empty name, could not find one registered for the field.
        if (f.type->kind == Kind::Array)
            itemName = arrayItemName(*f.type, &record, f.name, f.itemName);
        writeValue(element,
                   f.name,
                   ns,
                   *f.type,
                   f.member(mutableRecord),
                   f.flags,
                   itemName,
                   fieldPath);
    }
}

// ---------------------------------------------------------------------------------------------
// Reading

MessageReader::MessageReader(const RemotableTypeRegistry &types,
                             bool encoded,
                             pugi::xml_node body,
                             std::size_t messageBytes)
    : m_types(types)
    , m_encoded(encoded)
    // Without references a message materialises at most about twice its size; the slack keeps
    // tiny messages clear of the bound.
    , m_budget(messageBytes >= std::numeric_limits<std::size_t>::max() / kExpansion
                   ? std::numeric_limits<std::size_t>::max()
                   : kExpansion * messageBytes + 64 * 1024)
{
    // Literal messages have no references, so their index stays empty and resolve returns at once.
    if (!encoded || !body)
        return;
    // Iterative walk: a hostile document's depth must not cost stack.
    for (pugi::xml_node n = body.first_child(); n;) {
        if (n.type() == pugi::node_element)
            if (pugi::xml_attribute id = n.attribute("id"))
                m_ids.emplace(id.value(), n);
        // Moves in document order: first down to a child, else across to a sibling, else up until
        // an ancestor has a sibling. Reaching body ends the walk, so nothing outside it is
        // indexed.
        if (n.first_child()) {
            n = n.first_child();
            continue;
        }
        while (n && n != body && !n.next_sibling())
            n = n.parent();
        if (!n || n == body)
            break;
        n = n.next_sibling();
    }
}

bool MessageReader::isNil(pugi::xml_node element)
{
    // Both spellings are accepted, provided that the attribute is in the XMLSchema-instance
    // namespace. The value must be exactly "true" or "1"; surrounding spaces would make the
    // element count as not nil.
    for (std::string_view local : {"nil", "null"}) {
        const std::string_view value = attributeIn(element, kXsiNs, local);
        if (value == "true" || value == "1")
            return true;
    }
    return false;
}

pugi::xml_node MessageReader::resolve(pugi::xml_node element,
                                      const std::string &path,
                                      int depth) const
{
    if (!m_encoded)
        return element;
    // A reference may lead to an element that is itself a reference. The limit also ends cycles:
    // two elements pointing at each other run out of hops and throw, where an open loop would
    // never finish.
    for (int hops = 0; hops <= kMaxDepth; ++hops) {
        const std::string_view href = element.attribute("href").value();
        if (href.empty())
            return element;
        if (href.front() != '#')
            badValue(Reason::BadValue, "Referência externa não suportada", path, href);
        // The leading "#" is dropped before the lookup: "#id1" finds the element whose id is
        // "id1".
        const auto it = m_ids.find(std::string(href.substr(1)));
        if (it == m_ids.end())
            badValue(Reason::MissingElement, "Referência sem elemento", path, href);
        element = it->second;
    }
    throw SoapMessageError(Reason::TooDeep, "Referências encadeadas demais em " + path, path);
}

void MessageReader::charge(std::size_t cost, const std::string &path)
{
    // The comparison comes before the subtraction because the budget is unsigned and would wrap
    // round to a huge value. A cost equal to what is left still passes and brings the budget to
    // zero.
    if (cost > m_budget)
        throw SoapMessageError(Reason::TooLarge,
                               "A resposta cresce além de " + std::to_string(kExpansion)
                                   + " vezes o seu tamanho por referências em " + path,
                               path);
    m_budget -= cost;
}

bool MessageReader::readValue(pugi::xml_node element,
                              const ValueType &type,
                              void *storage,
                              const std::string &path,
                              int depth,
                              std::string_view itemName)
{
    // References are followed first, so nil, type and content are all read from the target. Each
    // visit is charged anew: a text of 1000 characters referenced from ten places costs ten times
    // 1000, plus the elements.
    element = resolve(element, path, depth);
    charge(kElementCost, path);
    if (isNil(element)) {
        // A nil element is present: its field is stored, empty. Only object fields stay null.
        switch (type.kind) {
        // False tells readRecord not to mark the field as specified. The storage is left
        // untouched, so a pointer that was set before the call keeps its value.
        case Kind::Record:
        case Kind::Decimal:
        case Kind::DateTime:
            return false;
        case Kind::String:
            static_cast<std::string *>(storage)->clear();
            break;
        case Kind::Int:
            *static_cast<std::int32_t *>(storage) = 0;
            break;
        case Kind::Long:
            *static_cast<std::int64_t *>(storage) = 0;
            break;
        case Kind::Short:
            *static_cast<std::int16_t *>(storage) = 0;
            break;
        case Kind::UnsignedByte:
            *static_cast<std::uint8_t *>(storage) = 0;
            break;
        case Kind::Double:
            *static_cast<double *>(storage) = 0;
            break;
        case Kind::Boolean:
            *static_cast<bool *>(storage) = false;
            break;
        case Kind::Enumeration:
            // An enumeration has no empty state, so nil selects the first literal, as empty text
            // does further down.
            type.setOrdinal(storage, 0);
            break;
        case Kind::Array:
            type.clear(storage);
            break;
        case Kind::Any:
            *static_cast<AnyValue *>(storage) = AnyValue();
            break;
        case Kind::Stream:
            static_cast<StreamBody *>(storage)->bytes.clear();
            break;
        case Kind::XmlDocument:
            static_cast<XmlDocument *>(storage)->reset();
            break;
        }
        return true;
    }
    // Hides the free function of the same name so that text read in this method is also charged to
    // the budget. The soap:: qualifier is what reaches the free function from inside the lambda.
    const auto elementText = [&](pugi::xml_node e) {
        std::string text = soap::elementText(e);
        charge(text.size(), path);
        return text;
    };
    // The limits of the target type go into the parser, so the narrowing casts at the call sites
    // cannot lose bits. For a Short, "40000" lies above 32767 and ends in an error instead of
    // wrapping.
    const auto integer = [&](std::int64_t min, std::int64_t max) {
        const std::string text = elementText(element);
        const auto value = wire::parseInteger(text, min, max);
        if (!value)
            badValue(Reason::BadValue, "Número inválido", path, text);
        return *value;
    };
    switch (type.kind) {
    case Kind::String:
        *static_cast<std::string *>(storage) = elementText(element);
        break;
    case Kind::Int:
        *static_cast<std::int32_t *>(storage) = static_cast<std::int32_t>(
            integer(std::numeric_limits<std::int32_t>::min(),
                    std::numeric_limits<std::int32_t>::max()));
        break;
    case Kind::Long:
        *static_cast<std::int64_t *>(storage) = integer(std::numeric_limits<std::int64_t>::min(),
                                                        std::numeric_limits<std::int64_t>::max());
        break;
    case Kind::Short:
        *static_cast<std::int16_t *>(storage) = static_cast<std::int16_t>(
            integer(std::numeric_limits<std::int16_t>::min(),
                    std::numeric_limits<std::int16_t>::max()));
        break;
    case Kind::UnsignedByte:
        *static_cast<std::uint8_t *>(storage) = static_cast<std::uint8_t>(integer(0, 255));
        break;
    case Kind::Double: {
        const std::string text = elementText(element);
        const auto value = wire::parseDouble(text);
        if (!value)
            badValue(Reason::BadValue, "Número inválido", path, text);
        *static_cast<double *>(storage) = *value;
        break;
    }
    case Kind::Boolean: {
        const std::string text = elementText(element);
        const auto value = wire::parseBoolean(text);
        if (!value)
            badValue(Reason::BadValue, "Valor lógico inválido", path, text);
        *static_cast<bool *>(storage) = *value;
        break;
    }
    case Kind::Enumeration: {
        const std::string text = elementText(element);
        const auto literals = type.literals();
        int ordinal = -1;
        // Empty text counts as the first literal and skips the search. Otherwise the first exact
        // match wins: with literals A, B and C, the text "C" gives 2.
        if (text.empty())
            ordinal = 0;
        for (std::size_t i = 0; ordinal < 0 && i < literals.size(); ++i)
            if (literals[i] == text)
                ordinal = int(i);
        if (ordinal < 0) {
            // Never a guessed ordinal: the text names no literal of the enumeration.
            const TypeEntry *entry = m_types.find(type.registered);
            badValue(Reason::UnknownLiteral,
                     "Literal desconhecido da enumeração "
                         + (entry ? entry->xmlName : displayTypeName(type, nullptr)),
                     path,
                     text);
        }
        type.setOrdinal(storage, ordinal);
        break;
    }
    case Kind::Decimal: {
        const std::string text = elementText(element);
        auto value = XSDecimal::parse(text);
        if (!value)
            badValue(Reason::BadValue, "Decimal inválido", path, text);
        *static_cast<std::unique_ptr<XSDecimal> *>(storage) = std::make_unique<XSDecimal>(*value);
        break;
    }
    case Kind::DateTime: {
        const std::string text = elementText(element);
        auto value = XSDateTime::parse(text);
        if (!value)
            badValue(Reason::BadValue, "Data e hora inválida", path, text);
        *static_cast<std::unique_ptr<XSDateTime> *>(storage) = std::make_unique<XSDateTime>(*value);
        break;
    }
    case Kind::Record: {
        if (!type.create || !type.adopt)
            throw SoapMessageError(Reason::BadValue, "Registro sem dono em " + path, path);
        // The record is filled while it still belongs to this block and is handed over only when
        // complete. If reading throws, the half-read record is destroyed and the storage keeps
        // what it had.
        std::unique_ptr<Remotable> record = type.create();
        // Depth grows here and nowhere else, so it counts nested records. A record that refers
        // back to itself is stopped by the limit in readRecord.
        readRecord(element, *record, path, depth + 1);
        type.adopt(storage, std::move(record));
        break;
    }
    case Kind::Array: {
        // Counts elements only, so white space and comments between items do not disturb the
        // numbers in error paths. Items are added to what the array holds; readRecord empties it
        // beforehand.
        std::size_t index = 0;
        for (pugi::xml_node item = element.first_child(); item; item = item.next_sibling()) {
            if (item.type() != pugi::node_element)
                continue;
            // Items are read under their item name; another element is not an item.
            if (!itemName.empty() && localName(item.name()) != itemName)
                throw SoapMessageError(Reason::BadValue,
                                       "Elemento " + std::string(localName(item.name()))
                                           + " onde se esperava um item " + std::string(itemName)
                                           + " em " + path + "/"
                                           + std::string(localName(item.name())),
                                       path + "/" + std::string(localName(item.name())));
            readArrayItem(item, type, storage, path + "[" + std::to_string(index++) + "]", depth);
        }
        break;
    }
    case Kind::Any: {
        auto &any = *static_cast<AnyValue *>(storage);
        const std::string text = elementText(element);
        const std::string_view typeName = attributeIn(element, kXsiNs, "type");
        const std::string_view local = localName(typeName);
        if (!typeName.empty()) {
            // Only the simple types of XML Schema and their SOAP-encoding twins are values.
            const auto colon = typeName.find(':');
            // The prefix inside the attribute's value is resolved by the declarations in force at
            // the element. A type name without a prefix takes the default namespace.
            const std::string typeNs = lookupNamespace(element,
                                                       colon == std::string_view::npos
                                                           ? std::string_view{}
                                                           : typeName.substr(0, colon));
            if (typeNs != kXsdNs && typeNs != kSoapEncodingNs)
                badValue(Reason::BadValue,
                         "Tipo " + std::string(typeName) + " desconhecido para um valor variante",
                         path,
                         typeName);
        }
        // Types whose values fit in 32 bits become int. The next group goes to 64 bits because its
        // values may not: an unsignedInt can reach 4294967295, while an int ends at 2147483647.
        if (local == "int" || local == "short" || local == "byte" || local == "unsignedShort"
            || local == "unsignedByte") {
            any = AnyValue(
                static_cast<std::int32_t>(integer(std::numeric_limits<std::int32_t>::min(),
                                                  std::numeric_limits<std::int32_t>::max())));
        } else if (local == "long" || local == "integer" || local == "unsignedInt"
                   || local == "nonNegativeInteger" || local == "positiveInteger"
                   || local == "negativeInteger" || local == "nonPositiveInteger") {
            any = AnyValue(integer(std::numeric_limits<std::int64_t>::min(),
                                   std::numeric_limits<std::int64_t>::max()));
        } else if (local == "double" || local == "float") {
            const auto value = wire::parseDouble(text);
            if (!value)
                badValue(Reason::BadValue, "Número inválido", path, text);
            any = AnyValue(*value);
        } else if (local == "boolean") {
            const auto value = wire::parseBoolean(text);
            if (!value)
                badValue(Reason::BadValue, "Valor lógico inválido", path, text);
            any = AnyValue(*value);
        } else if (local == "decimal") {
            auto value = XSDecimal::parse(text);
            if (!value)
                badValue(Reason::BadValue, "Decimal inválido", path, text);
            any = AnyValue(*value);
        } else if (local == "dateTime") {
            auto value = XSDateTime::parse(text);
            if (!value)
                badValue(Reason::BadValue, "Data e hora inválida", path, text);
            any = AnyValue(*value);
        } else if (local == "base64Binary" || local == "base64") {
            auto value = wire::decodeBase64(text);
            if (!value)
                badValue(Reason::BadValue, "Base64 inválido", path, text);
            any = AnyValue(std::move(*value));
        } else if (typeName.empty() || local == "string" || local == "anyType") {
            // A variant without a type attribute is kept as text, with no attempt to guess a
            // number or date from its look.
            any = AnyValue(text);
        } else {
            // Being in an accepted namespace is not enough: "xsd:date" passes the check above, has
            // no branch here, and is refused instead of being passed on as a string.
            badValue(Reason::BadValue,
                     "Tipo " + std::string(typeName) + " desconhecido para um valor variante",
                     path,
                     typeName);
        }
        break;
    }
    case Kind::Stream: {
        const std::string text = elementText(element);
        auto value = wire::decodeBase64(text);
        if (!value)
            badValue(Reason::BadValue, "Base64 inválido", path, text);
        static_cast<StreamBody *>(storage)->bytes = std::move(*value);
        break;
    }
    case Kind::XmlDocument: {
        // The copy costs what its nodes and texts cost.
        for (pugi::xml_node n = element; n;) {
            charge(kElementCost + std::char_traits<char>::length(n.value()), path);
            if (n.first_child()) {
                n = n.first_child();
                continue;
            }
            while (n && n != element && !n.next_sibling())
                n = n.parent();
            if (!n || n == element)
                break;
            n = n.next_sibling();
        }
        // The value gets a document of its own, because nodes of the message would die with the
        // message's tree.
        auto document = std::make_shared<pugi::xml_document>();
        pugi::xml_node root = document->append_copy(element);
        // The copy keeps its meaning alone: the namespaces declared above it come along.
        for (pugi::xml_node n = element.parent(); n && n.type() == pugi::node_element;
             n = n.parent())
            for (pugi::xml_attribute a = n.first_attribute(); a; a = a.next_attribute()) {
                const std::string_view name = a.name();
                // Going upwards and skipping names that the copy already has lets the nearest
                // declaration win. If the parent binds "p" to one namespace and the grandparent
                // binds it to another, the copy gets the parent's.
                if ((name == "xmlns" || name.starts_with("xmlns:")) && !root.attribute(a.name()))
                    root.append_copy(a);
            }
        *static_cast<XmlDocument *>(storage) = std::move(document);
        break;
    }
    }
    return true;
}

void MessageReader::readArrayItem(
    pugi::xml_node item, const ValueType &array, void *storage, const std::string &path, int depth)
{
    // The slot is made before the item is read, so a nil record still takes its place in the array
    // and later items keep their positions. The result of readValue is not needed for that reason.
    void *slot = array.append(storage);
    readValue(item, *array.item, slot, path, depth);
}

void MessageReader::readRecord(pugi::xml_node element,
                               Remotable &record,
                               const std::string &path,
                               int depth)
{
    // Checked before any field is touched. Together with the hop limit in resolve, this bounds the
    // recursion for references that form a cycle.
    if (depth > kMaxDepth)
        throw SoapMessageError(Reason::TooDeep,
                               "Registros aninhados além de " + std::to_string(kMaxDepth)
                                   + " níveis em " + path,
                               path);
    const RecordInfo &info = record.recordInfo();
    // Item names are registered on the record class; an element class shares its name.
    std::type_index owner = typeid(record);
    // The same two lookups as in arrayItemName on the writing side, so both look for item names
    // under the same class.
    if (const TypeEntry *entry = m_types.find(owner))
        if (const TypeEntry *first = m_types.find(entry->ns, entry->xmlName))
            owner = first->type;
    // Both lists run parallel to info.fields and are worked out once, before the children are
    // matched. An empty entry in wrappedItems makes readValue accept items of any name.
    std::vector<std::string> unboundedItems(info.fields.size());
    std::vector<std::string> wrappedItems(info.fields.size());
    for (std::size_t i = 0; i < info.fields.size(); ++i) {
        const FieldInfo &f = info.fields[i];
        if (f.type->kind == Kind::Array && (f.flags & IS_UNBD))
            unboundedItems[i] = m_types.itemName(owner, f.name)
                                    .value_or(f.itemName.empty() ? std::string(f.name)
                                                                 : std::string(f.itemName));
        else if (f.type->kind == Kind::Array && !m_encoded)
            // Encoded arrays name their items as they like; literal ones by the registration.
            wrappedItems[i] = m_types.itemName(owner, f.name).value_or(std::string(f.itemName));
    }
    std::vector<bool> seen(info.fields.size(), false);
    std::vector<std::size_t> counts(info.fields.size(), 0);
    // Fields are found by local name, whatever the order or namespace of the elements. If two
    // fields answer to the same name, the first one in info.fields takes the element.
    for (pugi::xml_node child = element.first_child(); child; child = child.next_sibling()) {
        if (child.type() != pugi::node_element)
            continue;
        const std::string_view local = localName(child.name());
        std::size_t index = info.fields.size();
        for (std::size_t i = 0; i < info.fields.size() && index == info.fields.size(); ++i) {
            const FieldInfo &f = info.fields[i];
            // An unbounded array has no element named after the field, so its children are
            // recognised by the item name. Each matching child is one item, and counts supplies
            // its index for the path.
            const bool unbounded = f.type->kind == Kind::Array && (f.flags & IS_UNBD);
            if (unbounded ? unboundedItems[i] == local : f.name == local)
                index = i;
        }
        if (index == info.fields.size())
            continue; // an element this side does not know
        const FieldInfo &f = info.fields[index];
        void *member = f.member(record);
        const std::string fieldPath = path + "/" + std::string(local);
        // Set before the value is read and whatever its outcome, so a nil element satisfies the
        // check for required fields at the end.
        seen[index] = true;
        if (f.type->kind == Kind::Array && (f.flags & IS_UNBD)) {
            readArrayItem(child,
                          *f.type,
                          member,
                          fieldPath + "[" + std::to_string(counts[index]++) + "]",
                          depth);
            f.markSpecified(record);
            continue;
        }
        // Drops items the record had from its construction or from an earlier element of the same
        // name, so a repeated array replaces the first instead of extending it. Unbounded arrays
        // must not be cleared here, as each child adds one item.
        if (f.type->kind == Kind::Array)
            f.type->clear(member);
        // A null object field returns false and stays unmarked, while a nil string or number
        // returns true and counts as specified.
        if (readValue(child, *f.type, member, fieldPath, depth, wrappedItems[index]))
            f.markSpecified(record);
    }
    for (std::size_t i = 0; i < info.fields.size(); ++i) {
        const FieldInfo &f = info.fields[i];
        // Runs after all children are read, since their order is free. Optional fields may be
        // absent, and so may unbounded arrays, because an empty one has no element to show.
        if (!seen[i] && !f.optional() && !(f.flags & IS_UNBD))
            throw SoapMessageError(Reason::MissingElement,
                                   "Elemento obrigatório ausente: " + path + "/"
                                       + std::string(f.name),
                                   path + "/" + std::string(f.name));
    }
}

} // namespace erp::soap
