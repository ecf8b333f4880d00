/*
 * Presents a query's records to Qt views as a table and passes cell edits back to the query. Model
 * columns are not field indexes: a list built from the visible fields translates one into the
 * other and is rebuilt whenever the query reports a layout reset. Reads go from a model index
 * through that list to the query's value for the row and field. Edits take the same way into the
 * query's edit and post cycle, where a thrown error ends as a cancelled edit and a signal.
 */
#include "DatasetModel.h"

#include "core/Error.h"
#include "core/Format.h"

namespace erp::db {

DatasetModel::DatasetModel(Query *query, QObject *parent)
    : QAbstractTableModel(parent)
    , m_query(query)
{
    rebuildColumns();
    if (!query)
        return;
    // The query changes first and tells afterwards, so a reset is the honest signal for views.
    connect(query, &Query::layoutReset, this, [this] {
        beginResetModel();
        rebuildColumns();
        endResetModel();
    });
    // Row numbers are the same in the query and the model. Without columns the range would end at
    // column -1, so there is nothing to announce.
    connect(query, &Query::rowChanged, this, [this](int row) {
        if (row < 0 || row >= rowCount() || m_columns.empty())
            return;
        emit dataChanged(index(row, 0), index(row, columnCount() - 1));
    });
    // The guarded pointer is already null when destroyed is emitted, so what is left to empty is
    // the column list.
    connect(query, &QObject::destroyed, this, [this] {
        beginResetModel();
        m_columns.clear();
        endResetModel();
    });
}

// Visibility is read here and nowhere else in the model, so hiding a field takes effect at the
// next layout reset. With three fields of which the second is hidden, the list becomes 0, 2 and
// model column 1 stands for field 2.
void DatasetModel::rebuildColumns()
{
    m_columns.clear();
    if (!m_query)
        return;
    for (int i = 0; i < m_query->fieldCount(); ++i) {
        if (m_query->field(i).visible())
            m_columns.push_back(i);
    }
}

Field *DatasetModel::fieldAt(int column) const
{
    if (!m_query || column < 0 || column >= static_cast<int>(m_columns.size()))
        return nullptr;
    // The list can be older than the query's fields, so the index is checked again before field(),
    // which throws when it is out of range.
    const int i = m_columns[static_cast<size_t>(column)];
    return i < m_query->fieldCount() ? &m_query->field(i) : nullptr;
}

int DatasetModel::columnOf(const QString &fieldName) const
{
    for (size_t c = 0; c < m_columns.size(); ++c) {
        if (Field *f = fieldAt(static_cast<int>(c));
            f && f->fieldName().compare(fieldName, Qt::CaseInsensitive) == 0)
            return static_cast<int>(c);
    }
    return -1;
}

int DatasetModel::rowCount(const QModelIndex &parent) const
{
    // A valid parent is a cell, and the cells of a table have no children. A closed query keeps
    // its fields, so columns can remain while the row count is 0.
    if (parent.isValid() || !m_query || !m_query->isActive())
        return 0;
    return m_query->recordCount();
}

int DatasetModel::columnCount(const QModelIndex &parent) const
{
    if (parent.isValid())
        return 0;
    return static_cast<int>(m_columns.size());
}

QVariant DatasetModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || !checkIndex(index, CheckIndexOption::ParentIsInvalid))
        return {};
    const Field *f = fieldAt(index.column());
    if (!f)
        return {};
    switch (role) {
    case Qt::DisplayRole:
        return formatValue(m_query->valueAt(index.row(), f->index()), f->displayFormat());
    case Qt::EditRole:
        return m_query->valueAt(index.row(), f->index()).toVariant();
    case Qt::TextAlignmentRole: {
        const FieldType t = f->dataType();
        const bool number = t == FieldType::Integer || t == FieldType::Real;
        return QVariant::fromValue(
            Qt::Alignment((number ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignVCenter));
    }
    default:
        return {};
    }
}

QVariant DatasetModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
        return QAbstractTableModel::headerData(section, orientation, role);
    const Field *f = fieldAt(section);
    return f ? QVariant(f->displayLabel()) : QVariant();
}

Qt::ItemFlags DatasetModel::flags(const QModelIndex &index) const
{
    if (!index.isValid() || !checkIndex(index, CheckIndexOption::ParentIsInvalid))
        return Qt::NoItemFlags;
    Qt::ItemFlags f = Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemNeverHasChildren;
    if (!m_readOnly)
        f |= Qt::ItemIsEditable;
    return f;
}

// setValueAt can throw after edit() has opened the row, which leaves the query in Edit. Cancelling
// returns it to Browse, so the next move does not try to post the refused value again.
void DatasetModel::refuse(const QString &message)
{
    if (m_query && m_query->state() != DataSetState::Browse)
        m_query->cancel();
    emit editRefused(message);
}

bool DatasetModel::setData(const QModelIndex &index, const QVariant &value, int role)
{
    if (m_readOnly || role != Qt::EditRole || !index.isValid()
        || !checkIndex(index, CheckIndexOption::ParentIsInvalid))
        return false;
    const Field *f = fieldAt(index.column());
    if (!f)
        return false;
    // Called from a view's event handling, where no exception may pass: the refusal is told
    // through editRefused and the query keeps its data.
    try {
        m_query->setValueAt(index.row(), f->index(), Value::fromVariant(value));
    } catch (const Error &e) {
        refuse(e.message());
        return false;
    } catch (const std::exception &e) {
        refuse(QString::fromUtf8(e.what()));
        return false;
    }
    return true;
}

} // namespace erp::db
