#pragma once

#include "soap/Remotable.h"

#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <typeindex>
#include <utility>
#include <vector>

namespace erp::soap {

/// The settings of an external text: `[Key="v"]` or `[Key="v", Key2="w"]`, in order. Anything
/// else gives no settings. The one parser of these texts.
std::vector<std::pair<std::string, std::string>> parseExternalText(std::string_view text);
/// The value of `key` in an external text, if present.
std::optional<std::string> externalSetting(std::string_view text, std::string_view key);

/// Whether a record is written as one element or may be shared through `href`/`id`.
enum class MultiRefOption : std::uint8_t { Default, Off, On };

/// What the registry keeps of one registered type. Entries never change once made.
struct TypeEntry
{
    std::type_index type;
    std::string ns;
    std::string internalName;
    /// The external name when one was given, else the internal name.
    std::string xmlName;
    bool scalar = false;
    MultiRefOption multiRef = MultiRefOption::Default;
    /// Records: how a value of the type is held (`std::unique_ptr<R>`); null for other kinds.
    const ValueType *recordType = nullptr;
};

/// The remotable-type registry: namespace and XML name of every record, element class,
/// enumeration and array type, and the external names of record fields. Every call is locked;
/// nothing is ever unregistered, and a second registration of a type changes nothing.
class RemotableTypeRegistry
{
public:
    RemotableTypeRegistry();
    ~RemotableTypeRegistry();
    RemotableTypeRegistry(const RemotableTypeRegistry &) = delete;
    RemotableTypeRegistry &operator=(const RemotableTypeRegistry &) = delete;

    /// The process's registry, which the contracts fill at load.
    static RemotableTypeRegistry &instance();

    /// Registers record (or element) class R under (namespace, XML name).
    template<class R>
    void registerXSClass(std::string_view ns,
                         std::string_view internalName,
                         std::string_view externalName = {},
                         bool scalar = false,
                         MultiRefOption multiRef = MultiRefOption::Default)
    {
        static_assert(std::is_base_of_v<Remotable, R>, "registerXSClass takes a record class");
        add(TypeEntry{typeid(R),
                      std::string(ns),
                      std::string(internalName),
                      std::string(externalName.empty() ? internalName : externalName),
                      scalar,
                      multiRef,
                      &valueType<std::unique_ptr<R>>()});
    }

    /// Registers an enumeration, an array (`std::vector<...>`), `StreamBody` or a named text type.
    template<class T>
    void registerXSInfo(std::string_view ns,
                        std::string_view internalName,
                        std::string_view externalName = {})
    {
        add(TypeEntry{typeid(T),
                      std::string(ns),
                      std::string(internalName),
                      std::string(externalName.empty() ? internalName : externalName)});
    }

    /// Registers an external text (`[ArrayItemName="X"]`) for field `field` of record type R.
    /// Dropped when R is not registered yet.
    template<class R>
    void registerExternalPropName(std::string_view field, std::string_view text)
    {
        addExternalPropName(typeid(R), field, text);
    }

    /// The entry of a C++ type, if registered. The pointer stays valid for the registry's life.
    const TypeEntry *find(std::type_index type) const;
    /// The earliest registration of (namespace, XML name), if any.
    const TypeEntry *find(std::string_view ns, std::string_view xmlName) const;
    /// The earliest registration of an XML name in any namespace (RPC peers that qualify loosely).
    const TypeEntry *findByXmlName(std::string_view xmlName) const;
    /// A setting of the external text registered for a field of a record type.
    std::optional<std::string> externalProp(std::type_index record,
                                            std::string_view field,
                                            std::string_view key) const;
    /// The item element name registered for an array field (`ArrayItemName`), if any.
    std::optional<std::string> itemName(std::type_index record, std::string_view field) const
    {
        return externalProp(record, field, "ArrayItemName");
    }

    /// How many types are registered (element classes included).
    std::size_t typeCount() const;
    /// How many external texts of record fields are registered.
    std::size_t externalPropCount() const;

private:
    void add(TypeEntry entry);
    void addExternalPropName(std::type_index record, std::string_view field, std::string_view text);

    mutable std::mutex m_mutex;
    std::vector<std::unique_ptr<TypeEntry>> m_entries; // registration order
    std::map<std::type_index, const TypeEntry *> m_byType;
    std::map<std::pair<std::type_index, std::string>, std::string, std::less<>> m_externalProps;
};

} // namespace erp::soap
