/*
 * Lets a report walk a live dataset and leaves it as it was found. The constructor notes the
 * current record and detaches the controls, and the destructor undoes both, so the object's
 * lifetime must enclose the whole rendering and the query must outlive it.
 */
#include "report/QueryRowSource.h"

namespace erp::report {

QueryRowSource::QueryRowSource(erp::db::Query &query)
    : m_query(query)
    , m_startRecord(query.recNo())
{
    m_query.disableControls();
}

QueryRowSource::~QueryRowSource()
{
    // The query may have been closed or have lost records meanwhile, so the position is restored
    // only while it still exists: with 10 records, 0 to 9 are accepted.
    if (m_query.isActive() && m_startRecord >= 0 && m_startRecord < m_query.recordCount())
        m_query.setRecNo(m_startRecord);
    m_query.enableControls();
}

bool QueryRowSource::hasField(const QString &name) const
{
    return m_query.findField(name) != nullptr;
}

erp::Value QueryRowSource::value(const QString &name) const
{
    return m_query.fieldByName(name).value();
}

QString QueryRowSource::displayText(const QString &name) const
{
    return m_query.fieldByName(name).displayText();
}

ColumnType columnTypeOf(erp::db::FieldType type)
{
    switch (type) {
    case erp::db::FieldType::Integer:
    case erp::db::FieldType::Real:
        return ColumnType::Number;
    case erp::db::FieldType::Text:
        return ColumnType::Text;
    case erp::db::FieldType::DateTime:
    case erp::db::FieldType::Date:
        return ColumnType::DateTime;
    default:
        return ColumnType::Other;
    }
}

} // namespace erp::report
