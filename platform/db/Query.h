#pragma once

#include "core/Value.h"
#include "db/Database.h"

#include <QHash>
#include <QObject>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>
#include <source_location>
#include <vector>

namespace erp::db {

class Query;
class UpdateSql;

/// The kind of data a field holds, from the column's PostgreSQL type.
enum class FieldType { Unknown, Integer, Real, Text, DateTime, Date, Bytes, Boolean };

enum class DataSetState { Inactive, Browse, Edit, Insert };

/// How a cached record stands against the database.
enum class UpdateStatus { Unmodified, Modified, Inserted, Deleted };

/// One column of a dataset, reading and writing the current record.
class Field
{
public:
    Field(Query *owner, int index, QString name, FieldType type);

    QString fieldName() const { return m_name; }
    /// The column's name as the server returned it: what the statement's text names it by
    /// (an unquoted name comes back lower-case while fieldName() reads it upper-case).
    QString columnName() const { return m_columnName.isEmpty() ? m_name : m_columnName; }
    int index() const { return m_index; }
    FieldType dataType() const { return m_type; }
    bool isBlob() const { return m_type == FieldType::Bytes; }

    /// The current record's value (the pending one in edit/insert state).
    Value value() const;
    /// The value the current record had when it was read (or last applied).
    Value oldValue() const;
    /// Assigns the current record's value; the dataset must be in edit or insert state.
    void setValue(const Value &v);
    void clear() { setValue(Value()); }
    bool isNull() const { return value().isNull(); }

    double asFloat() const { return value().toDouble(); }
    qint64 asInteger() const { return value().toInt(); }
    QString asString() const { return value().toString(); }
    QDateTime asDateTime() const { return value().toDateTime(); }

    /// A large-object field's modified flag (set by setValue on a blob).
    bool modified() const;

    /// Display mask used by grids and reports ("##,###,##0.00"); empty: plain text.
    QString displayFormat() const { return m_displayFormat; }
    void setDisplayFormat(const QString &mask) { m_displayFormat = mask; }
    /// The value shown to users, through the module's formatter and the display mask.
    QString displayText() const;

    QString displayLabel() const { return m_displayLabel.isEmpty() ? m_name : m_displayLabel; }
    void setDisplayLabel(const QString &label) { m_displayLabel = label; }
    bool visible() const { return m_visible; }
    void setVisible(bool v) { m_visible = v; }

private:
    friend class Query;
    Query *m_owner; // not owned
    int m_index;
    QString m_name;
    QString m_columnName;
    FieldType m_type;
    QString m_displayFormat;
    QString m_displayLabel;
    bool m_visible = true;
};

/// A named parameter of a query's text.
class Param
{
public:
    explicit Param(QString name)
        : m_name(std::move(name))
    {}
    QString name() const { return m_name; }
    Value value() const { return m_value; }
    void setValue(const Value &v)
    {
        m_value = v;
        m_bound = true;
    }
    bool isBound() const { return m_bound; }
    void clear()
    {
        m_value = Value();
        m_bound = false;
    }

    // Convenience setters in the module's habit.
    void setAsFloat(double v) { setValue(Value(v)); }
    void setAsInteger(qint64 v) { setValue(Value(v)); }
    void setAsString(const QString &v) { setValue(Value(v)); }
    void setAsDateTime(const QDateTime &v) { setValue(Value(v)); }

private:
    QString m_name;
    Value m_value;
    bool m_bound = false;
};

/// Locate options.
struct LocateOptions
{
    bool caseInsensitive = false;
    bool partialKey = false;
};

/// A dataset over one SQL statement on a Database: text held as lines, `:name` parameters,
/// navigation, editing with old and new values, events, and cached updates applied through an
/// update object.
class Query : public QObject
{
    Q_OBJECT
public:
    using Event = std::function<void(Query &)>;

    explicit Query(Database *db, QObject *parent = nullptr);
    ~Query() override;

    Database *database() const { return m_db; }
    void setDatabase(Database *db);

    // --- text and parameters -------------------------------------------------------------
    /// The SQL lines. Changing the text closes the query and re-reads the parameter names;
    /// parameters that keep their names keep their values.
    QStringList sql() const { return m_sql; }
    void setSql(const QStringList &lines);
    void setSqlText(const QString &text) { setSql(text.split(QLatin1Char('\n'))); }
    void addSql(const QString &line);
    void clearSql() { setSql({}); }
    QString sqlText() const { return m_sql.join(QLatin1Char('\n')); }

    /// When off, the text is sent as it stands and has no parameters.
    bool paramCheck() const { return m_paramCheck; }
    void setParamCheck(bool on);

    QStringList paramNames() const;
    /// The parameter of that name (case-insensitive); throws erp::Error naming it when unknown.
    Param &paramByName(const QString &name);
    Param *findParam(const QString &name);
    /// Sets a parameter's value in one call.
    void setParam(const QString &name, const Value &v) { paramByName(name).setValue(v); }
    int paramCount() const { return static_cast<int>(m_params.size()); }

    /// Prepares the statement (checks the text parses; kept for the module's habit).
    void prepare() {}

    // --- running ----------------------------------------------------------------------
    /// Runs the statement and reads every row; positions on the first. Unbound parameters are an
    /// error naming them. Fields keep their display settings from one opening to the next.
    void open(std::source_location where = std::source_location::current());
    void close();
    bool isActive() const { return m_active; }
    /// Sends the statement with its values without waiting for the answer (Database::prefetch):
    /// an open() soon after, with nothing else sent in between, reads the answer the server
    /// worked out meanwhile. Does nothing while open.
    void prefetch();
    /// Runs a statement that returns no rows; returns the rows affected.
    qint64 execSql(std::source_location where = std::source_location::current());
    /// Re-runs the statement and tries to keep the current row's position; an error while cached
    /// updates are pending.
    void refresh();

    // --- fields ---------------------------------------------------------------------
    int fieldCount() const { return static_cast<int>(m_fields.size()); }
    Field &field(int i);
    /// The field of that name (case-insensitive); throws erp::Error naming it when unknown.
    Field &fieldByName(const QString &name);
    Field *findField(const QString &name);
    QStringList fieldNames() const;

    // --- navigation -----------------------------------------------------------------
    int recordCount() const;
    bool isEmpty() const { return recordCount() == 0; }
    /// Current record number, 0-based; -1 when empty.
    int recNo() const { return m_current; }
    void setRecNo(int row);
    void first();
    void next();
    void prior();
    void last();
    bool eof() const { return m_eof; }
    bool bof() const { return m_bof; }
    /// Moves to the first record whose fields (names separated by ';') equal the values.
    bool locate(const QString &fieldNames,
                const std::vector<Value> &values,
                LocateOptions options = {});

    // --- editing --------------------------------------------------------------------
    DataSetState state() const { return m_state; }
    void edit();
    void insert();
    void append();
    /// Writes the pending record into the dataset (cached) or, with an update object and no
    /// cached updates, straight to the database.
    void post();
    void cancel();
    /// Deletes the current record (cached, or at once through the update object).
    void deleteRecord();
    /// Value of the current record of column col (navigation-free access for grids).
    Value valueAt(int row, int col) const;
    void setValueAt(int row, int col, const Value &v); // edit helper for editable grids

    // --- cached updates -------------------------------------------------------------
    bool cachedUpdates() const { return m_cachedUpdates; }
    void setCachedUpdates(bool on);
    UpdateSql *updateObject() const { return m_updateObject; }
    void setUpdateObject(UpdateSql *u) { m_updateObject = u; } // not owned
    bool updatesPending() const;
    UpdateStatus updateStatus() const;
    /// Sends every pending change through the update object, inside the database's transaction
    /// when one is open, else in one transaction of its own. On failure everything it sent is
    /// undone and the cache is kept, so the user can correct and save again.
    void applyUpdates();
    /// Makes the applied changes the new old values.
    void commitUpdates();
    /// Drops every pending change; records return to their old values.
    void cancelUpdates();
    /// Takes a value the database now holds for the current record, written by this session
    /// outside the dataset (a row version its own command changed), as both the read and the
    /// pending value of that field; the state and the other pending values stay.
    void refreshCurrentValue(const QString &fieldName, const Value &value);

    // --- events ----------------------------------------------------------------------
    Event beforeOpen, afterOpen, beforeClose, afterClose;
    Event beforeInsert, afterInsert, onNewRecord;
    Event beforeEdit, afterEdit;
    Event beforePost, afterPost;
    Event beforeDelete, afterDelete;
    Event beforeCancel, afterCancel;
    Event beforeScroll, afterScroll;
    /// Runs when the answer of an opening arrives, before its columns and rows are read: a
    /// window that opens another statement from these rows can prefetch it here, so the server
    /// answers it while this dataset fills and its grids lay out.
    std::function<void(Query &, const Result &)> onAnswer;

    /// While disabled, the grids over this dataset do not follow its moves (batch work).
    void disableControls();
    void enableControls();
    bool controlsDisabled() const { return m_disableCount > 0; }

signals:
    /// The set of rows or columns changed (open, close, refresh, insert, delete).
    void layoutReset();
    /// The current record moved.
    void currentChanged(int row);
    /// A record's values changed.
    void rowChanged(int row);
    /// The state changed.
    void stateChanged(erp::db::DataSetState state);

private:
    friend class Field;
    struct Record
    {
        std::vector<Value> oldValues;
        std::vector<Value> newValues; // empty: the same as oldValues (most records, never edited)
        UpdateStatus status = UpdateStatus::Unmodified;
        std::vector<bool> blobModified;
        int deletedAt = -1; // row it was deleted from, to put it back on cancelUpdates

        const std::vector<Value> &values() const
        {
            return newValues.empty() ? oldValues : newValues;
        }
    };

    void reparse();
    std::vector<QString> nameList() const;
    Database &requireDb() const;
    void requireText() const;
    void requireActive() const;
    std::vector<Value> boundValues() const;
    /// Runs the statement and reads its rows; `opening` tells an opening from a refresh.
    void openCursor(std::source_location where, bool opening);
    void adoptColumns(const Result &result);
    /// Posts a pending edit before the current record changes.
    void checkBrowseMode();
    bool canModify() const;
    void setState(DataSetState state);
    /// Moves to `row`, firing the scroll events; `force` fires them even when already there.
    void moveTo(int row, bool force);
    void notifyLayout();
    void notifyCurrent();
    void notifyRow(int row);
    static void fire(const Event &event, Query &q);

    Database *m_db; // not owned
    QStringList m_sql;
    bool m_paramCheck = true;
    std::vector<std::unique_ptr<Param>> m_params;
    std::vector<std::unique_ptr<Field>> m_fields;
    // Grids and windows look fields up by name for every cell they show: plain-letter names by
    // their upper case, any other by comparing them all.
    QHash<QString, int> m_fieldIndex;
    bool m_fieldIndexComplete = true; // every field's name is in m_fieldIndex
    std::vector<Record> m_records;    // visible records (deleted ones moved to m_deleted)
    std::vector<Record> m_deleted;    // cached deletions awaiting apply
    std::optional<Record> m_pending;  // the record being edited or inserted
    int m_current = -1;
    int m_insertAt = -1;
    bool m_active = false;
    bool m_eof = true;
    bool m_bof = true;
    DataSetState m_state = DataSetState::Inactive;
    bool m_cachedUpdates = false;
    UpdateSql *m_updateObject = nullptr;
    int m_disableCount = 0;
    bool m_layoutDirty = false;  // rows changed while controls were disabled
    bool m_currentDirty = false; // the current record moved while controls were disabled
    QString m_execSql;           // the text as sent: `:name` rewritten to `$n`
};

/// The modify, insert and delete statements that write a dataset's changes. In them `:X` takes the
/// record's new value of field X and `:OLD_X` its old value. A modify that applies only while the
/// stored row is still the one read (`AND CAST(xmin AS text) = :OLD_VERSAO_REGISTRO`) returns the
/// row's new version (`RETURNING CAST(xmin AS text) AS VERSAO_REGISTRO`): a returned column that
/// names a field becomes that field's value.
class UpdateSql : public QObject
{
    Q_OBJECT
public:
    explicit UpdateSql(QObject *parent = nullptr)
        : QObject(parent)
    {}

    QStringList modifySql, insertSql, deleteSql;
    /// What a modify or delete that finds no row raises (the row changed or went since it was
    /// read); empty: the generic failure naming the rows affected.
    QString conflictMessage;

    /// Runs the statement for one record; throws DbError on failure, erp::Error with
    /// conflictMessage when it is set and no row matched. Returns the returned columns that name
    /// fields, by field index.
    std::vector<std::pair<int, Value>> apply(Database &db,
                                             UpdateStatus kind,
                                             const std::vector<QString> &fieldNames,
                                             const std::vector<Value> &oldValues,
                                             const std::vector<Value> &newValues);
};

/// A call of a database function standing for a stored procedure: input parameters by name in
/// order, output parameters read from the result columns of the same names.
class StoredProc : public QObject
{
    Q_OBJECT
public:
    explicit StoredProc(Database *db, QObject *parent = nullptr)
        : QObject(parent)
        , m_db(db)
    {}

    /// "schema.function" (checked against an identifier pattern before any SQL runs).
    void setStoredProcName(const QString &name) { m_name = name; }
    QString storedProcName() const { return m_name; }

    /// Declares an input parameter (in call order) with its value.
    void setInput(const QString &name, const Value &v);
    /// Declares an output parameter; read after execProc with output().
    void addOutput(const QString &name);
    /// Runs `SELECT * FROM name($1, …)` and reads the outputs from the first row.
    void execProc();
    Value output(const QString &name) const;

private:
    Database *m_db; // not owned
    QString m_name;
    std::vector<std::pair<QString, Value>> m_inputs;
    std::vector<std::pair<QString, Value>> m_outputs;
};

} // namespace erp::db
