#pragma once

// Conversions between libpq's text forms and the module's values; internal to the dataset layer.

#include "core/Value.h"
#include "db/Query.h"

#include <QByteArray>

#include <vector>

typedef unsigned int Oid;

namespace erp::db::pg {

/// The field type for a column's type oid.
FieldType fieldTypeFor(Oid type);

/// A non-null value in libpq's text form converted by the field type.
Value fromText(const char *text, int length, FieldType type);

/// Parameter arrays for PQexecParams, owning the text they point into.
class EncodedParams
{
public:
    /// With `typed`, numbers and text carry their own type instead of leaving the server to infer
    /// one from the context (used when the context does not tell, as in ":p IS NULL").
    EncodedParams(const std::vector<Value> &values, bool typed);

    int count() const { return static_cast<int>(m_values.size()); }
    const Oid *types() const { return m_types.data(); }
    const char *const *values() const { return m_values.data(); }
    const int *lengths() const { return m_lengths.data(); }
    const int *formats() const { return m_formats.data(); }

private:
    std::vector<QByteArray> m_storage;
    std::vector<Oid> m_types;
    std::vector<const char *> m_values;
    std::vector<int> m_lengths;
    std::vector<int> m_formats;
};

/// A real as the shortest text that reads back to the same value, always with '.'.
QByteArray realText(double value);
/// A date-time as ISO text without a time zone (its own wall-clock time).
QByteArray dateTimeText(const QDateTime &value);
/// The values as the text of a PostgreSQL array, bound as one parameter and cast by the statement
/// (`CAST(:KEYS AS numeric[])`): numbers as they are, texts and dates quoted, nulls as NULL.
QString arrayLiteral(const std::vector<Value> &values);

} // namespace erp::db::pg
