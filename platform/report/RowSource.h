#pragma once

#include "core/Value.h"

#include <QHash>
#include <QString>
#include <QStringList>

#include <vector>

namespace erp::report {

/// The records a report walks, read field by field. The report moves the source itself.
class RowSource
{
public:
    virtual ~RowSource() = default;

    virtual void first() = 0;
    virtual void next() = 0;
    virtual bool eof() const = 0;

    /// Whether a field of that name exists (names are case-insensitive).
    virtual bool hasField(const QString &name) const = 0;
    /// The current record's value of the field.
    virtual erp::Value value(const QString &name) const = 0;
    /// The current record's value as the source displays it (its own display format).
    virtual QString displayText(const QString &name) const = 0;

    /// The current record's position, for going back to it; -1 when the source cannot go back
    /// (a group is then not kept together).
    virtual int position() const { return -1; }
    /// Goes back to a position `position()` gave.
    virtual void setPosition(int) {}
};

/// Records held in memory, with an optional display mask per field.
class MemoryRowSource : public RowSource
{
public:
    explicit MemoryRowSource(QStringList fieldNames);

    /// Appends a record; its values follow the field order.
    void addRow(std::vector<erp::Value> values);
    /// The display mask of a field's displayText (see erp::formatValue).
    void setDisplayFormat(const QString &field, const QString &mask);
    int rowCount() const { return static_cast<int>(m_rows.size()); }

    void first() override { m_row = 0; }
    void next() override { ++m_row; }
    bool eof() const override { return m_row >= rowCount(); }
    bool hasField(const QString &name) const override;
    erp::Value value(const QString &name) const override;
    QString displayText(const QString &name) const override;
    int position() const override { return m_row; }
    void setPosition(int position) override { m_row = position; }

private:
    int indexOf(const QString &name) const;

    QStringList m_fields;
    QHash<QString, int> m_index; // lower-case name → position
    QHash<int, QString> m_masks;
    std::vector<std::vector<erp::Value>> m_rows;
    int m_row = 0;
};

} // namespace erp::report
