/*
 * Works on records purely through their descriptors, reaching flags and owned members by the
 * accessors stored there.
 */
#include "soap/Remotable.h"

namespace erp::soap {

Remotable::~Remotable() = default;

bool FieldInfo::stored(const Remotable &record) const
{
    if (!specified)
        return true;
    // The accessor takes a non-const record because markSpecified writes through it; here the flag
    // is only read.
    return *specified(const_cast<Remotable &>(record));
}

void FieldInfo::markSpecified(Remotable &record) const
{
    if (specified)
        *specified(record) = true;
}

const FieldInfo *RecordInfo::find(std::string_view name) const
{
    for (const FieldInfo &f : fields)
        if (f.name == name)
            return &f;
    return nullptr;
}

void destroyOwned(Remotable &record, const RecordInfo &info)
{
    for (const FieldInfo &f : info.fields) {
        // Arrays of plain values are skipped and left to the vector's own destructor.
        if (f.type->kind != Kind::Array || f.type->item->kind != Kind::Record)
            continue;
        void *array = f.member(record);
        const ValueType &item = *f.type->item;
        const std::size_t count = f.type->size(array);
        // Slots are nulled but stay counted until clear, so the indexes hold throughout the loop.
        for (std::size_t i = 0; i < count; ++i)
            if (item.release)
                item.release(f.type->at(array, i));
        f.type->clear(array);
    }
    for (const FieldInfo &f : info.fields) {
        const Kind kind = f.type->kind;
        // A borrowed record pointer has no release operation and is left alone.
        if ((kind == Kind::Decimal || kind == Kind::DateTime || kind == Kind::Record)
            && f.type->release)
            f.type->release(f.member(record));
    }
}

} // namespace erp::soap
