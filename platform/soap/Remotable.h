#pragma once

// The record model of the SOAP runtime. A data-contract record is a class derived from `Remotable`
// with one member per element, in wire order, and one static descriptor that tells the writer and
// the reader each element's name, kind, flags and how to reach its member. A record owns its
// decimals, dateTimes, nested records and the records of its arrays through `std::unique_ptr`; its
// destructor frees them in the contract's order (record arrays first, elements first to last, then
// the object fields, each in field order) through `destroyOwned`, not in C++'s reverse order.
//
// What a record class looks like (generated code has this shape; tests/platform/soap has one too):
//
//     enum class TipoConta : std::uint8_t { Corrente, Poupanca };
//     inline std::span<const std::string_view> enumLiterals(TipoConta)   // found by ADL
//     {
//         static constexpr std::string_view literals[] = {"Corrente", "Poupança"};
//         return literals;
//     }
//
//     class Conta : public erp::soap::Remotable
//     {
//     public:
//         Conta() = default;
//         ~Conta() override { erp::soap::destroyOwned(*this, staticRecordInfo()); } // owners only
//         static const erp::soap::RecordInfo &staticRecordInfo();
//         const erp::soap::RecordInfo &recordInfo() const override { return staticRecordInfo(); }
//
//         const std::string &Numero() const { return FNumero; }              // getter
//         void setNumero(std::string value)                                  // setter: any value
//         {                                                                  // marks specified
//             FNumero = std::move(value);
//             FNumero_Specified = true;
//         }
//         bool Numero_Specified() const { return FNumero_Specified; }        // stored test
//
//         erp::soap::XSDecimal *Saldo() const { return FSaldo.get(); }
//         std::unique_ptr<erp::soap::XSDecimal> setSaldo(std::unique_ptr<erp::soap::XSDecimal> value)
//         {                                     // hands the previous object back to the caller
//             std::swap(FSaldo, value);
//             FSaldo_Specified = true;
//             return value;
//         }
//         const std::vector<std::unique_ptr<Conta>> &Filhas() const { return FFilhas; }
//         std::vector<std::unique_ptr<Conta>> setFilhas(std::vector<std::unique_ptr<Conta>> value);
//
//         std::string FNumero;                  // value members F<Name>, zero/empty/null when new
//         bool FNumero_Specified = false;       // only for optional (IS_OPTN) elements
//         std::unique_ptr<erp::soap::XSDecimal> FSaldo;
//         bool FSaldo_Specified = false;
//         TipoConta FTipo{};                    // a plain element: no flag, no setter
//         std::vector<std::unique_ptr<Conta>> FFilhas;
//         bool FFilhas_Specified = false;
//     };
//     class ContaElement : public Conta {};    // element class: no members of its own
//
//     const erp::soap::RecordInfo &Conta::staticRecordInfo()
//     {
//         using namespace erp::soap;
//         static const RecordInfo info = makeRecordInfo<Conta>("Conta", {
//             field<&Conta::FFilhas, &Conta::FFilhas_Specified>("Filhas", IS_OPTN | IS_NLBL),
//             field<&Conta::FNumero, &Conta::FNumero_Specified>("Numero", IS_OPTN | IS_NLBL),
//             field<&Conta::FSaldo, &Conta::FSaldo_Specified>("Saldo", IS_OPTN),
//             field<&Conta::FTipo>("Tipo"),
//         });
//         return info;
//     }
//
//     // registration, once at load:
//     auto &types = erp::soap::RemotableTypeRegistry::instance();
//     types.registerXSClass<Conta>(ns, "Conta", "Conta");
//     types.registerExternalPropName<Conta>("Filhas", R"([ArrayItemName="Conta"])");
//     types.registerXSClass<ContaElement>(ns, "ContaElement", "Conta");
//     types.registerXSInfo<std::vector<std::unique_ptr<Conta>>>(ns, "ArrayOfConta");
//     types.registerXSInfo<TipoConta>(ns, "TipoConta");
//
// Kinds by member type: std::string, std::int32_t, std::int64_t, double, bool, std::int16_t,
// std::uint8_t, an enumeration (one byte, ordinal of the literal, `enumLiterals` by ADL),
// std::unique_ptr<XSDecimal>, std::unique_ptr<XSDateTime>, std::unique_ptr<R> for a record R,
// std::vector<std::unique_ptr<R>>, std::vector of a value kind, AnyValue, StreamBody,
// XmlDocument (a shared document: the record holds a reference, never the document alone),
// DistinctArray (a second array type over the same items) and NamedText (a text type of its own).

#include "soap/XSTypes.h"

#include <cstddef>
#include <initializer_list>
#include <memory>
#include <span>
#include <string_view>
#include <type_traits>
#include <typeindex>
#include <vector>

namespace pugi {
class xml_document;
}

namespace erp::soap {

/// An XML document a record shares with other holders: assigning takes a reference of its own and
/// gives up the one held before; destroying the record gives up its reference, nothing more.
using XmlDocument = std::shared_ptr<pugi::xml_document>;

/// A second array type over the same items, told apart from `std::vector<Item>` (and from other
/// tags) by `Tag`, so that a contract can register two array types under one XML name.
template<class Item, class Tag>
class DistinctArray : public std::vector<Item>
{
public:
    using std::vector<Item>::vector;
};

/// A text type of its own: a plain string in memory, registered under an XML type name of its
/// own (`registerXSInfo`), told apart from other texts by `Tag`.
template<class Tag>
class NamedText : public std::string
{
public:
    using std::string::string;
    NamedText() = default;
    NamedText(std::string text)
        : std::string(std::move(text))
    {}
};

/// Element flags, bits as the contracts register them.
enum FieldFlag : unsigned {
    IS_OPTN = 1,   ///< optional: written only when specified
    IS_UNBD = 2,   ///< unbounded array: items straight inside the parent, no wrapper
    IS_NLBL = 4,   ///< nillable (what the schema allows; written alike)
    IS_UNQL = 8,   ///< unqualified: the element has no namespace
    IS_ATTR = 16,  ///< attribute (no contract uses it)
    IS_TEXT = 32,  ///< text content (no contract uses it)
    IS_ANY = 64,   ///< any (no contract uses it)
    IS_REF = 128,  ///< reference to a global element of another schema
    IS_QUAL = 256, ///< qualified attribute (no contract uses it)
};

/// What a member holds; decides its wire form.
enum class Kind : std::uint8_t {
    String,
    Int,
    Long,
    Double,
    Boolean,
    Short,
    UnsignedByte,
    Enumeration,
    Decimal,
    DateTime,
    Record,
    Array,
    Any,
    Stream,
    /// A shared XML document, written and read as the `schema` element of XML Schema.
    XmlDocument,
};

class Remotable;
struct RecordInfo;

/// How the runtime reaches one C++ type of value through an untyped pointer to its storage.
/// One static instance per type (`valueType<T>()`); the kind says which operations are set.
struct ValueType
{
    Kind kind;
    /// The storage type (`std::unique_ptr<R>`, `std::vector<...>`, an enumeration, `std::string`…).
    std::type_index storage;
    /// The type the type registry knows: R for a record, the enumeration, the vector for an array.
    std::type_index registered;
    /// Arrays: how each item is held.
    const ValueType *item = nullptr;

    /// Records: a new, empty record of the declared type.
    std::unique_ptr<Remotable> (*create)() = nullptr;
    /// Records: the object held (not owned by the caller), or null.
    const Remotable *(*record)(const void *storage) = nullptr;
    /// Records, decimals, dateTimes: frees the held object and leaves null.
    void (*release)(void *storage) = nullptr;
    /// Records: takes ownership of an object made by `create` (freeing any held before).
    void (*adopt)(void *storage, std::unique_ptr<Remotable> object) = nullptr;

    /// Arrays: number of items, an item's storage, a new default item at the end, empty it.
    std::size_t (*size)(const void *storage) = nullptr;
    void *(*at)(void *storage, std::size_t index) = nullptr;
    void *(*append)(void *storage) = nullptr;
    void (*clear)(void *storage) = nullptr;

    /// Enumerations: the literals in ordinal order; reading and writing the ordinal.
    std::span<const std::string_view> (*literals)() = nullptr;
    int (*ordinal)(const void *storage) = nullptr;
    void (*setOrdinal)(void *storage, int ordinal) = nullptr;

    /// Every type: a new default value on the heap, its deletion, and moving one into another;
    /// a call reads its outputs into such temporaries and hands them over only when all are read.
    void *(*newValue)() = nullptr;
    void (*deleteValue)(void *storage) = nullptr;
    void (*moveValue)(void *to, void *from) = nullptr;
};

template<class T>
const ValueType &valueType();

/// One element of a record type, in wire order.
struct FieldInfo
{
    std::string_view name;
    unsigned flags = 0;
    const ValueType *type = nullptr;
    /// Item element name of an array when none is registered (registered names win).
    std::string_view itemName;
    /// The member's storage inside a record of the descriptor's type.
    void *(*member)(Remotable &record) = nullptr;
    /// The specified flag; null for a plain element (always written, stored test always true).
    bool *(*specified)(Remotable &record) = nullptr;

    bool optional() const { return (flags & IS_OPTN) != 0; }
    /// The stored test.
    bool stored(const Remotable &record) const;
    /// The setter's mark: the element counts as specified from now on.
    void markSpecified(Remotable &record) const;
};

/// The static descriptor of one record type.
struct RecordInfo
{
    std::string_view className;
    std::vector<FieldInfo> fields;

    const FieldInfo *find(std::string_view name) const;
};

/// Base of every data-contract record. Not copyable: every owned object has one owner.
class Remotable
{
public:
    Remotable() = default;
    virtual ~Remotable();
    Remotable(const Remotable &) = delete;
    Remotable &operator=(const Remotable &) = delete;

    /// The descriptor of the record's type (an element class answers its record type's).
    virtual const RecordInfo &recordInfo() const = 0;
};

/// Frees what `record` owns in the contract's order: each array of records in field order, its
/// elements first to last (slot nulled, then freed) and the array emptied; then each decimal,
/// dateTime and record field in field order (field nulled, then freed). Call it from the
/// destructor of the record type that `info` describes.
void destroyOwned(Remotable &record, const RecordInfo &info);

namespace detail {

template<class M>
struct MemberTraits;
template<class C, class T>
struct MemberTraits<T C::*>
{
    using Class = C;
    using Type = T;
};

template<class T>
struct IsUniquePtr : std::false_type
{};
template<class T>
struct IsUniquePtr<std::unique_ptr<T>> : std::true_type
{
    using Element = T;
};
template<class T>
struct IsVector : std::false_type
{};
template<class T>
struct IsVector<std::vector<T>> : std::true_type
{
    using Element = T;
};
template<class T, class Tag>
struct IsVector<DistinctArray<T, Tag>> : std::true_type
{
    using Element = T;
};
template<class T>
struct IsNamedText : std::false_type
{};
template<class Tag>
struct IsNamedText<NamedText<Tag>> : std::true_type
{};

template<class T>
struct AlwaysFalse : std::false_type
{};

template<class T>
const ValueType &makeValueType()
{
    if constexpr (std::is_same_v<T, std::string> || IsNamedText<T>::value) {
        static_assert(sizeof(T) == sizeof(std::string), "a text type holds the text alone");
        static const ValueType t{Kind::String, typeid(T), typeid(T)};
        return t;
    } else if constexpr (std::is_same_v<T, XmlDocument>) {
        static const ValueType t{Kind::XmlDocument, typeid(T), typeid(T)};
        return t;
    } else if constexpr (std::is_same_v<T, std::int32_t>) {
        static const ValueType t{Kind::Int, typeid(T), typeid(T)};
        return t;
    } else if constexpr (std::is_same_v<T, std::int64_t>) {
        static const ValueType t{Kind::Long, typeid(T), typeid(T)};
        return t;
    } else if constexpr (std::is_same_v<T, double>) {
        static const ValueType t{Kind::Double, typeid(T), typeid(T)};
        return t;
    } else if constexpr (std::is_same_v<T, bool>) {
        static const ValueType t{Kind::Boolean, typeid(T), typeid(T)};
        return t;
    } else if constexpr (std::is_same_v<T, std::int16_t>) {
        static const ValueType t{Kind::Short, typeid(T), typeid(T)};
        return t;
    } else if constexpr (std::is_same_v<T, std::uint8_t>) {
        static const ValueType t{Kind::UnsignedByte, typeid(T), typeid(T)};
        return t;
    } else if constexpr (std::is_same_v<T, AnyValue>) {
        static const ValueType t{Kind::Any, typeid(T), typeid(T)};
        return t;
    } else if constexpr (std::is_same_v<T, StreamBody>) {
        static const ValueType t{Kind::Stream, typeid(T), typeid(T)};
        return t;
    } else if constexpr (std::is_enum_v<T>) {
        static const ValueType t{
            .kind = Kind::Enumeration,
            .storage = typeid(T),
            .registered = typeid(T),
            .literals = [] { return std::span<const std::string_view>(enumLiterals(T{})); },
            .ordinal = [](const void *s) { return int(*static_cast<const T *>(s)); },
            .setOrdinal = [](void *s, int o) { *static_cast<T *>(s) = static_cast<T>(o); },
        };
        return t;
    } else if constexpr (std::is_same_v<T, std::unique_ptr<XSDecimal>>) {
        static const ValueType t{.kind = Kind::Decimal,
                                 .storage = typeid(T),
                                 .registered = typeid(XSDecimal),
                                 .release = [](void *s) { static_cast<T *>(s)->reset(); }};
        return t;
    } else if constexpr (std::is_same_v<T, std::unique_ptr<XSDateTime>>) {
        static const ValueType t{.kind = Kind::DateTime,
                                 .storage = typeid(T),
                                 .registered = typeid(XSDateTime),
                                 .release = [](void *s) { static_cast<T *>(s)->reset(); }};
        return t;
    } else if constexpr (IsUniquePtr<T>::value) {
        using R = typename IsUniquePtr<T>::Element;
        static_assert(std::is_base_of_v<Remotable, R>, "an owned member must be a record");
        static const ValueType t{
            .kind = Kind::Record,
            .storage = typeid(T),
            .registered = typeid(R),
            .create = []() -> std::unique_ptr<Remotable> { return std::make_unique<R>(); },
            .record = [](const void *s) -> const Remotable * {
                return static_cast<const T *>(s)->get();
            },
            .release =
                [](void *s) {
                    // The slot is null before the object goes, as the contract's order demands.
                    T old = std::move(*static_cast<T *>(s));
                    old.reset();
                },
            .adopt =
                [](void *s, std::unique_ptr<Remotable> object) {
                    *static_cast<T *>(s) = T(static_cast<R *>(object.release()));
                },
        };
        return t;
    } else if constexpr (std::is_pointer_v<T>) {
        // A borrowed record: a call's input parameter passed as a plain pointer. Never freed.
        using R = std::remove_const_t<std::remove_pointer_t<T>>;
        static_assert(std::is_base_of_v<Remotable, R>, "a pointer value must be a record");
        static const ValueType t{
            .kind = Kind::Record,
            .storage = typeid(T),
            .registered = typeid(R),
            .record = [](const void *s) -> const Remotable * { return *static_cast<const T *>(s); },
        };
        return t;
    } else if constexpr (IsVector<T>::value) {
        using I = typename IsVector<T>::Element;
        static const ValueType t{
            .kind = Kind::Array,
            .storage = typeid(T),
            .registered = typeid(T),
            .item = &valueType<I>(),
            .size = [](const void *s) { return static_cast<const T *>(s)->size(); },
            .at = [](void *s, std::size_t i) -> void * { return &(*static_cast<T *>(s))[i]; },
            .append = [](void *s) -> void * { return &static_cast<T *>(s)->emplace_back(); },
            .clear = [](void *s) { static_cast<T *>(s)->clear(); },
        };
        return t;
    } else {
        static_assert(AlwaysFalse<T>::value, "no SOAP kind for this member type");
    }
}

} // namespace detail

/// The value descriptor of a C++ type.
template<class T>
const ValueType &valueType()
{
    using V = std::remove_cv_t<T>;
    static const ValueType t = [] {
        ValueType v = detail::makeValueType<V>();
        if constexpr (std::is_default_constructible_v<V> && std::is_move_assignable_v<V>) {
            v.newValue = []() -> void * { return new V(); };
            v.deleteValue = [](void *s) { delete static_cast<V *>(s); };
            v.moveValue = [](void *to, void *from) {
                *static_cast<V *>(to) = std::move(*static_cast<V *>(from));
            };
        }
        return v;
    }();
    return t;
}

/// The descriptor of one element, from its member (and, for an optional one, its specified flag).
template<auto Member, auto Specified = nullptr>
FieldInfo field(std::string_view name, unsigned flags = 0, std::string_view itemName = {})
{
    using Traits = detail::MemberTraits<decltype(Member)>;
    using C = typename Traits::Class;
    FieldInfo f;
    f.name = name;
    f.flags = flags;
    f.type = &valueType<typename Traits::Type>();
    f.itemName = itemName;
    f.member = [](Remotable &r) -> void * { return &(static_cast<C &>(r).*Member); };
    if constexpr (!std::is_null_pointer_v<decltype(Specified)>)
        f.specified = [](Remotable &r) -> bool * { return &(static_cast<C &>(r).*Specified); };
    return f;
}

/// The descriptor of record type R from its elements in wire order.
template<class R>
RecordInfo makeRecordInfo(std::string_view className, std::initializer_list<FieldInfo> fields)
{
    static_assert(std::is_base_of_v<Remotable, R>);
    return RecordInfo{className, std::vector<FieldInfo>(fields)};
}

} // namespace erp::soap
