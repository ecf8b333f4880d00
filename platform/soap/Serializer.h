#pragma once

#include "soap/Remotable.h"
#include "soap/TypeRegistry.h"

#include <pugixml.hpp>

#include <limits>
#include <map>
#include <string>
#include <string_view>
#include <unordered_map>

namespace erp::soap {

inline constexpr std::string_view kSoapEnvelopeNs = "http://schemas.xmlsoap.org/soap/envelope/";
inline constexpr std::string_view kSoapEncodingNs = "http://schemas.xmlsoap.org/soap/encoding/";
inline constexpr std::string_view kXsiNs = "http://www.w3.org/2001/XMLSchema-instance";
inline constexpr std::string_view kXsdNs = "http://www.w3.org/2001/XMLSchema";

/// The local part of an element's or attribute's name.
std::string_view localName(std::string_view qualifiedName);
/// The namespace URI an element's prefix (or the default namespace) is bound to.
std::string namespaceOf(pugi::xml_node node);
/// The namespace URI a prefix is bound to at `node`.
std::string lookupNamespace(pugi::xml_node node, std::string_view prefix);

/// Writes values as elements of one message. Namespaces get the prefixes ns1, ns2 … in order of
/// first use; `declareNamespaces` puts their declarations on the message's root at the end.
class MessageWriter
{
public:
    MessageWriter(const RemotableTypeRegistry &types, bool encoded);

    /// The qualified name of `local` in namespace `ns` (unqualified when `ns` is empty).
    std::string qualify(std::string_view ns, std::string_view local);
    void declareNamespaces(pugi::xml_node root) const;

    /// Writes one value as element `name` (in `ns`; empty: unqualified) under `parent`. `flags`
    /// and `itemName` are the element's; `owner` and `field` find a registered item name.
    /// An unbounded array writes its items straight under `parent`.
    void writeValue(pugi::xml_node parent,
                    std::string_view name,
                    std::string_view ns,
                    const ValueType &type,
                    const void *storage,
                    unsigned flags,
                    std::string_view itemName,
                    const std::string &path);

    /// Writes the fields of a record into `element`.
    void writeRecordContent(pugi::xml_node element,
                            const Remotable &record,
                            const std::string &path);

private:
    const TypeEntry &entryOf(const ValueType &type, const void *storage) const;
    std::string xsdType(const ValueType &type, const void *storage);
    std::string arrayItemName(const ValueType &array,
                              const Remotable *owner,
                              std::string_view field,
                              std::string_view fallback) const;
    void writeText(pugi::xml_node element, std::string_view text, const std::string &path);
    void setNil(pugi::xml_node element);
    void writeItems(pugi::xml_node container,
                    std::string_view itemName,
                    std::string_view itemNs,
                    const ValueType &array,
                    const void *storage,
                    const std::string &path);

    const RemotableTypeRegistry &m_types;
    bool m_encoded;
    std::map<std::string, std::string, std::less<>> m_prefixes;
    std::vector<std::string> m_order;
};

/// Reads values from the elements of one message. Encoded messages resolve `href` references
/// to the elements of the body that carry the matching `id`. What the reader materialises is
/// counted: a message may not grow past `kExpansion` times its size through references.
class MessageReader
{
public:
    static constexpr int kMaxDepth = 64;
    static constexpr std::size_t kExpansion = 4;
    /// What one element costs against the bound, besides its text.
    static constexpr std::size_t kElementCost = 8;

    /// Without `messageBytes` (a document built here, not a peer's message) nothing is counted.
    MessageReader(const RemotableTypeRegistry &types,
                  bool encoded,
                  pugi::xml_node body,
                  std::size_t messageBytes = std::numeric_limits<std::size_t>::max());

    /// Reads `element` into `storage`. A nil element of a record, decimal or dateTime stores
    /// nothing and returns false; of any other kind it stores the empty value. The items of an
    /// array must be named `itemName` when one is given.
    bool readValue(pugi::xml_node element,
                   const ValueType &type,
                   void *storage,
                   const std::string &path,
                   int depth,
                   std::string_view itemName = {});

private:
    void charge(std::size_t cost, const std::string &path);
    pugi::xml_node resolve(pugi::xml_node element, const std::string &path, int depth) const;
    void readRecord(pugi::xml_node element, Remotable &record, const std::string &path, int depth);
    void readArrayItem(pugi::xml_node item,
                       const ValueType &array,
                       void *storage,
                       const std::string &path,
                       int depth);
    static bool isNil(pugi::xml_node element);

    const RemotableTypeRegistry &m_types;
    bool m_encoded;
    std::unordered_map<std::string, pugi::xml_node> m_ids;
    std::size_t m_budget;
};

/// The built-in XML Schema name of a simple kind ("string", "int" …), empty for others.
std::string_view builtinTypeName(Kind kind);
/// The name of a C++ type for messages.
std::string displayTypeName(const ValueType &type, const void *storage);

} // namespace erp::soap
