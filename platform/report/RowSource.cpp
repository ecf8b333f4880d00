/*
 * Keeps records in memory as rows of values addressed by column number, with a hash from
 * lower-cased field names to those numbers. Reading a value and setting a mask both go through
 * indexOf(), which throws for an unknown name.
 */
#include "report/RowSource.h"

#include "core/Error.h"
#include "core/Format.h"

namespace erp::report {

MemoryRowSource::MemoryRowSource(QStringList fieldNames)
    : m_fields(std::move(fieldNames))
{
    for (int i = 0; i < m_fields.size(); ++i)
        m_index.insert(m_fields[i].toLower(), i);
}

void MemoryRowSource::addRow(std::vector<erp::Value> values)
{
    // A short record is padded with default values and a long one is cut, so each row has exactly
    // one value per field.
    values.resize(size_t(m_fields.size()));
    m_rows.push_back(std::move(values));
}

void MemoryRowSource::setDisplayFormat(const QString &field, const QString &mask)
{
    m_masks.insert(indexOf(field), mask);
}

int MemoryRowSource::indexOf(const QString &name) const
{
    const auto it = m_index.constFind(name.toLower());
    if (it == m_index.constEnd())
        throw Error(QStringLiteral("Campo \"%1\" não encontrado.").arg(name));
    return *it;
}

bool MemoryRowSource::hasField(const QString &name) const
{
    return m_index.contains(name.toLower());
}

erp::Value MemoryRowSource::value(const QString &name) const
{
    // Looked up before the end check, so a wrong name throws even when there is no current record.
    const int column = indexOf(name);
    if (eof())
        return {};
    return m_rows[size_t(m_row)][size_t(column)];
}

QString MemoryRowSource::displayText(const QString &name) const
{
    return erp::formatValue(value(name), m_masks.value(indexOf(name)));
}

} // namespace erp::report
