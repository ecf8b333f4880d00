#pragma once

#include "db/Query.h"

#include <QAbstractTableModel>
#include <QPointer>

namespace erp::db {

/// A table model over an open query, so a grid shows a dataset: one row per record, one column per
/// visible field, display text by the field's display format. It follows the query's moves and
/// changes; editable only where the view allows it.
class DatasetModel : public QAbstractTableModel
{
    Q_OBJECT
public:
    explicit DatasetModel(Query *query, QObject *parent = nullptr);

    Query *query() const { return m_query; }
    /// The field behind a model column.
    Field *fieldAt(int column) const;
    int columnOf(const QString &fieldName) const;

    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;
    bool setData(const QModelIndex &index, const QVariant &value, int role = Qt::EditRole) override;

    void setReadOnly(bool on) { m_readOnly = on; }
    bool isReadOnly() const { return m_readOnly; }

signals:
    /// An edit through setData was refused (the dataset's message); nothing was changed.
    void editRefused(const QString &message);

private:
    void rebuildColumns();
    void refuse(const QString &message);

    QPointer<Query> m_query;
    std::vector<int> m_columns; // field index per model column
    bool m_readOnly = true;
};

} // namespace erp::db
