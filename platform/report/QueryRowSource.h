#pragma once

#include "db/Query.h"
#include "report/ListingLayout.h"
#include "report/RowSource.h"

namespace erp::report {

/// A report's view of an open dataset. While it exists the dataset's grids do not follow the
/// report's moves; afterwards the dataset is back on the record it was on.
class QueryRowSource : public RowSource
{
public:
    explicit QueryRowSource(erp::db::Query &query);
    ~QueryRowSource() override;
    QueryRowSource(const QueryRowSource &) = delete;
    QueryRowSource &operator=(const QueryRowSource &) = delete;

    void first() override { m_query.first(); }
    void next() override { m_query.next(); }
    bool eof() const override { return m_query.eof(); }
    bool hasField(const QString &name) const override;
    erp::Value value(const QString &name) const override;
    QString displayText(const QString &name) const override;

private:
    erp::db::Query &m_query;
    int m_startRecord;
};

/// How the listing treats a field type (dates and date-times alike: the original database's
/// dates carry a time).
ColumnType columnTypeOf(erp::db::FieldType type);

} // namespace erp::report
