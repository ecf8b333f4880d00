// Every registered record type, reached through the registration table and the registry: filled
// from its descriptor, written, read back and compared value by value and flag by flag.

#include "LoadServiceTypes.h"
#include "soap/Serializer.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

using erp::contracts::TypeRegistration;
using namespace erp::soap;

/// One value of any registered type, freed through its own descriptor.
struct Holder
{
    // The storage starts as whatever the descriptor makes for a new value. The holder keeps a
    // reference to the descriptor, so the descriptor has to outlive it.
    explicit Holder(const ValueType &t)
        : type(t)
        , storage(t.newValue())
    {}
    // The storage is a void pointer that delete could not destroy properly, so the descriptor that
    // made the value also has to free it.
    ~Holder() { type.deleteValue(storage); }
    // A copy would own the same storage and free it a second time.
    Holder(const Holder &) = delete;
    Holder &operator=(const Holder &) = delete;

    const ValueType &type;
    void *storage;
};

// Declared ahead because fillValue and fillRecord call each other for nested records.
void fillRecord(Remotable &record, int depth, int seed);

/// Gives a value a content that differs from the initial one; false when it stays unset
/// (a record or an array of records below the nesting depth).
bool fillValue(const ValueType &t, void *s, int depth, int seed)
{
    // The kind alone tells which C++ type lies behind the pointer. The casts are unchecked, so the
    // storage must have been made by this same descriptor.
    switch (t.kind) {
    // The text mixes accented letters with characters that XML must escape, so both encoding and
    // escaping are exercised. Seed 0 gives "Açaí & <0>".
    case Kind::String:
        *static_cast<std::string *>(s) = "Açaí & <" + std::to_string(seed) + ">";
        return true;
    case Kind::Int:
        *static_cast<std::int32_t *>(s) = -100000 - seed;
        return true;
    // The value is above 2147483647, so a path that narrows it to 32 bits would change it and fail
    // the comparison.
    case Kind::Long:
        *static_cast<std::int64_t *>(s) = 3000000000LL + seed;
        return true;
    // A quarter plus a small whole number is exact in binary, which lets the read value be
    // compared with plain equality.
    case Kind::Double:
        *static_cast<double *>(s) = 0.25 + seed;
        return true;
    case Kind::Boolean:
        *static_cast<bool *>(s) = true;
        return true;
    case Kind::Enumeration:
        // Counts back from the last literal and alternates with the seed: with five literals, seed
        // 0 gives ordinal 4 and seed 1 gives ordinal 3.
        t.setOrdinal(s, static_cast<int>(t.literals().size()) - 1 - seed % 2);
        return true;
    // The seed is appended as further decimals, so seed 1 gives "-1234567.891".
    case Kind::Decimal:
        *static_cast<std::unique_ptr<XSDecimal> *>(s) = std::make_unique<XSDecimal>(
            "-1234567.89" + std::to_string(seed));
        return true;
    // The remainder keeps the seconds at two digits: seed 13 gives "2024-02-29T23:59:03". The date
    // is a leap day.
    case Kind::DateTime:
        *static_cast<std::unique_ptr<XSDateTime> *>(s) = std::make_unique<XSDateTime>(
            "2024-02-29T23:59:0" + std::to_string(seed % 10));
        return true;
    case Kind::Any:
        *static_cast<AnyValue *>(s) = AnyValue(std::string("livre ") + std::to_string(seed));
        return true;
    case Kind::Record: {
        // Ends the recursion, which a record type that contains itself would otherwise never
        // leave. The false result tells fillRecord not to mark the field.
        if (depth == 0)
            return false;
        // The nested record is filled while still held here, then handed to the storage, which
        // owns it from then on. The raised seed makes its values differ from those of the
        // enclosing record.
        std::unique_ptr<Remotable> nested = t.create();
        fillRecord(*nested, depth - 1, seed + 1);
        t.adopt(s, std::move(nested));
        return true;
    }
    case Kind::Array:
        // The depth limit applies to records alone: an array of simple values is filled even at
        // depth 0.
        if (t.item->kind == Kind::Record && depth == 0)
            return false;
        // Two items with neighbouring seeds make a swapped or repeated item visible wherever the
        // content follows the seed. The array itself uses up no depth; a record item does that
        // when it is filled.
        for (int k = 0; k < 2; ++k)
            fillValue(*t.item, t.append(s), depth, seed + k);
        return true;
    default:
        // Reported without ending the test, so the remaining fields are still filled and one run
        // shows each unsupported kind it meets.
        ADD_FAILURE() << "no contract field has kind " << static_cast<int>(t.kind);
        return false;
    }
}

// Works from the descriptor alone, so a field added to a record is covered with no change here.
// All fields of one record share the seed.
void fillRecord(Remotable &record, int depth, int seed)
{
    for (const FieldInfo &field : record.recordInfo().fields) {
        // The value goes straight into the member and not through a setter, so an optional field
        // has to be marked separately. One left unset by the depth limit stays unmarked.
        if (fillValue(*field.type, field.member(record), depth, seed) && field.optional())
            field.markSpecified(record);
    }
}

// Declared ahead because expectSameValue and expectSameRecord call each other.
void expectSameRecord(const Remotable &a, const Remotable &b, const std::string &path);

/// Two owned decimals or dateTimes: both null, or both held with the same text.
template<class T>
void expectSameObject(const void *a, const void *b)
{
    const auto &x = *static_cast<const std::unique_ptr<T> *>(a);
    const auto &y = *static_cast<const std::unique_ptr<T> *>(b);
    // A fatal assertion returns from this helper, so past this point the two pointers are both
    // null or both set and y can be dereferenced whenever x can.
    ASSERT_EQ(x == nullptr, y == nullptr);
    if (x) {
        EXPECT_EQ(x->text(), y->text());
    }
}

void expectSameValue(const ValueType &t, const void *a, const void *b, const std::string &path)
{
    // Adds the path to failures raised in this call and in the calls below it, for example
    // "/Itens[1]" after the type name for the second item of an array.
    SCOPED_TRACE(path);
    switch (t.kind) {
    case Kind::String:
        EXPECT_EQ(*static_cast<const std::string *>(a), *static_cast<const std::string *>(b));
        break;
    case Kind::Int:
        EXPECT_EQ(*static_cast<const std::int32_t *>(a), *static_cast<const std::int32_t *>(b));
        break;
    case Kind::Long:
        EXPECT_EQ(*static_cast<const std::int64_t *>(a), *static_cast<const std::int64_t *>(b));
        break;
    case Kind::Double:
        EXPECT_EQ(*static_cast<const double *>(a), *static_cast<const double *>(b));
        break;
    case Kind::Boolean:
        EXPECT_EQ(*static_cast<const bool *>(a), *static_cast<const bool *>(b));
        break;
    case Kind::Enumeration:
        EXPECT_EQ(t.ordinal(a), t.ordinal(b));
        break;
    case Kind::Decimal:
        expectSameObject<XSDecimal>(a, b);
        break;
    case Kind::DateTime:
        expectSameObject<XSDateTime>(a, b);
        break;
    case Kind::Any:
        EXPECT_EQ(*static_cast<const AnyValue *>(a), *static_cast<const AnyValue *>(b));
        break;
    case Kind::Record: {
        const Remotable *x = t.record(a);
        const Remotable *y = t.record(b);
        // Stops when just one side is null, which would otherwise dereference a null record below.
        // Two nulls count as equal.
        ASSERT_EQ(x == nullptr, y == nullptr);
        if (x)
            expectSameRecord(*x, *y, path);
        break;
    }
    case Kind::Array: {
        // The item accessor is given non-const storage here; the comparison itself only reads
        // through it.
        auto *ma = const_cast<void *>(a);
        auto *mb = const_cast<void *>(b);
        // Checked before the loop because the index runs over the first array and would pass the
        // end of a shorter second one.
        ASSERT_EQ(t.size(a), t.size(b));
        for (std::size_t i = 0; i < t.size(a); ++i)
            expectSameValue(*t.item, t.at(ma, i), t.at(mb, i), path + "[" + std::to_string(i) + "]");
        break;
    }
    default:
        ADD_FAILURE();
    }
}

void expectSameRecord(const Remotable &a, const Remotable &b, const std::string &path)
{
    // Constness is dropped to reach the members through the descriptor; nothing is written to
    // either record.
    auto &ma = const_cast<Remotable &>(a);
    auto &mb = const_cast<Remotable &>(b);
    // Compares addresses, not contents: both records must share one descriptor, since its field
    // accessors are then applied to both.
    ASSERT_EQ(&a.recordInfo(), &b.recordInfo());
    for (const FieldInfo &field : a.recordInfo().fields) {
        const std::string at = path + "/" + std::string(field.name);
        // Catches an optional field whose value matches but whose presence flag was lost or
        // gained. The path is streamed here because the trace for this field begins only in
        // expectSameValue.
        EXPECT_EQ(field.stored(a), field.stored(b)) << at;
        expectSameValue(*field.type, field.member(ma), field.member(mb), at);
    }
}

/// The record entries of the registration table, with the registry's descriptor of each.
std::vector<std::pair<const TypeRegistration *, const TypeEntry *>> registeredRecords()
{
    // Has to run before the lookups below, which search the registry it fills. It is called by
    // more than one test in the process, so repeating it must be harmless.
    RegisterLoadServiceTypes();
    std::vector<std::pair<const TypeRegistration *, const TypeEntry *>> records;
    // A type in the table that the registry does not know is kept with a null entry, so that the
    // test can report it by name.
    for (const TypeRegistration &entry : LoadServiceRegistrations())
        if (entry.role == TypeRegistration::Role::Record)
            records.emplace_back(&entry, RemotableTypeRegistry::instance().find(entry.type));
    return records;
}

// The namespace handed to the writer for the element that holds the probed value.
const char *const kProbeNs = "http://tempuri.org/";

/// The element the probe values are written under, with the prefixes a SOAP envelope declares.
pugi::xml_node probeRoot(pugi::xml_document &doc)
{
    // The reader is given this same node, so prefixes bound here are in scope for the attributes
    // of the elements below it.
    pugi::xml_node root = doc.append_child("Probe");
    root.append_attribute("xmlns:xsi").set_value(std::string(kXsiNs).c_str());
    root.append_attribute("xmlns:xsd").set_value(std::string(kXsdNs).c_str());
    return root;
}

// Each record goes through its own document and holders, so nothing carries over from one type to
// the next. A fatal assertion in the loop ends the whole test, not just the current type.
TEST(LoadServiceRoundTrip, EveryRecordTypeReadsBackAsWritten)
{
    const auto records = registeredRecords();
    // Pins the size of the table, which also keeps the loop from passing over an empty list.
    // Adding or removing a record type means changing this number.
    ASSERT_EQ(records.size(), 234u);
    for (auto [entry, registered] : records) {
        SCOPED_TRACE(std::string(entry->internalName));
        ASSERT_NE(registered, nullptr);
        const ValueType &type = *registered->recordType;

        Holder written(type);
        std::unique_ptr<Remotable> record = type.create();
        // Depth 1 fills the record and the records directly inside it; those inside them stay
        // unset. The nested ones get seed 1 while the outer one has seed 0.
        fillRecord(*record, 1, 0);
        type.adopt(written.storage, std::move(record));

        pugi::xml_document doc;
        pugi::xml_node root = probeRoot(doc);
        MessageWriter writer(RemotableTypeRegistry::instance(), false);
        writer.writeValue(root, "valor", kProbeNs, type, written.storage, 0, {}, "valor");
        // Done once the value is written and before anything is read, since the reader works on
        // this same tree and not on serialized text.
        writer.declareNamespaces(root);
        // The element carries every field of the filled record: each optional field was set.
        EXPECT_EQ(std::distance(root.first_child().children().begin(),
                                root.first_child().children().end()),
                  static_cast<std::ptrdiff_t>(
                      type.record(written.storage)->recordInfo().fields.size()));

        // A fresh value, so whatever it holds afterwards came from the XML.
        Holder read(type);
        MessageReader reader(RemotableTypeRegistry::instance(), false, root);
        reader.readValue(root.first_child(), type, read.storage, "valor", 0);
        // Checked first because the comparison dereferences the record.
        ASSERT_NE(type.record(read.storage), nullptr);
        expectSameRecord(*type.record(written.storage),
                         *type.record(read.storage),
                         std::string(entry->internalName));
    }
}

TEST(LoadServiceRoundTrip, AnEmptyRecordWritesNoChild)
{
    int booking = 0;
    for (auto [entry, registered] : registeredRecords()) {
        SCOPED_TRACE(std::string(entry->internalName));
        const ValueType &type = *registered->recordType;
        Holder empty(type);
        // The record is present but untouched, which differs from a null record: the element is
        // written and its children are what counts.
        type.adopt(empty.storage, type.create());

        pugi::xml_document doc;
        pugi::xml_node root = probeRoot(doc);
        MessageWriter writer(RemotableTypeRegistry::instance(), false);
        writer.writeValue(root, "valor", kProbeNs, type, empty.storage, 0, {}, "valor");
        const auto &fields = type.record(empty.storage)->recordInfo().fields;
        const auto children = std::distance(root.first_child().children().begin(),
                                            root.first_child().children().end());
        // The first field stands for the whole record: if it is not optional, all fields are
        // expected on the wire. A record without fields takes the other branch and has no child
        // either way.
        if (!fields.empty() && !fields.front().optional()) {
            // A booking record writes every field, set or not.
            ++booking;
            EXPECT_EQ(children, static_cast<std::ptrdiff_t>(fields.size()));
        } else {
            EXPECT_EQ(children, 0);
        }
    }
    // Pins how many types take the first branch, so a record that moves from one behaviour to the
    // other is noticed even though its own branch still passes.
    EXPECT_EQ(booking, 10);
}

} // namespace
