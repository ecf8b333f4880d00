#pragma once

#include "core/Value.h"

#include <QObject>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>
#include <source_location>
#include <type_traits>
#include <vector>

typedef struct pg_conn PGconn;
typedef struct pg_result PGresult;

namespace erp::db {

class Query;

/// The rows and columns a statement returned, in text form as libpq gives them, with column types.
class Result
{
public:
    Result() = default;
    explicit Result(PGresult *res); // takes ownership
    ~Result();
    Result(Result &&other) noexcept;
    Result &operator=(Result &&other) noexcept;
    Result(const Result &) = delete;
    Result &operator=(const Result &) = delete;

    int rowCount() const;
    int columnCount() const;
    QString columnName(int col) const;
    unsigned int columnType(int col) const; ///< the PostgreSQL type oid
    bool isNull(int row, int col) const;
    /// The value converted by the column's type (int2/4/8 → integer, numeric/float → real,
    /// date/timestamp → date-time, bytea → bytes, anything else → text).
    Value value(int row, int col) const;
    /// Rows changed by an INSERT/UPDATE/DELETE (rows returned by a SELECT); -1 when the
    /// command reports no count.
    qint64 affectedRows() const;
    /// Every row's values, converted as value() does, handed over: a dataset's records. A
    /// prefetched answer arrives with them already converted (and shows no rows once they are
    /// taken).
    std::vector<std::vector<Value>> takeRows();

private:
    friend class Database;
    PGresult *m_res = nullptr;
    std::optional<std::vector<std::vector<Value>>> m_rows; // converted ahead, not yet taken
};

/// The database object every query runs on ("Data_Base"). It either adopts an outside connection
/// (never closing it) or logs in by itself with its parameter list.
class Database : public QObject
{
    Q_OBJECT
public:
    explicit Database(QObject *parent = nullptr);
    ~Database() override;

    QString databaseName() const { return m_databaseName; }
    void setDatabaseName(const QString &name) { m_databaseName = name; }

    /// The parameter list, one `NAME=VALUE` line each.
    QStringList params() const { return m_params; }
    void setParams(const QStringList &lines) { m_params = lines; }
    /// The value of a parameter, the name matched without regard to case; empty when missing.
    QString param(const QString &name) const;

    /// Works on an outside connection from now on; the caller keeps ownership. Adopting is not a
    /// login: the after-connect hook does not run.
    void adoptHandle(PGconn *conn);
    /// Forgets the adopted connection without closing it.
    void releaseHandle();
    bool isAdopted() const { return m_adopted; }

    /// Runs the before-connect hook, then logs in by itself (PQconnectdbParams from the parameter
    /// list: "SERVER NAME" → dbname, "HOST", "PORT", "USER NAME" → user, "PASSWORD"; a missing
    /// address comes from the PG* environment), then runs the after-connect hook. Does nothing
    /// when already connected. Without a "USER NAME" it fails: the environment's role is never the
    /// login.
    void open();
    /// Closes the datasets, then closes an own connection (an adopted one is only released).
    void close();
    bool connected() const { return m_conn != nullptr; }
    /// The live connection, connecting by itself first when there is none.
    PGconn *handle();

    /// Runs before the database's own login (it may still set the parameter list); never before
    /// adopting a handle.
    std::function<void(Database &)> beforeConnect;
    /// Runs after the database's own login, never after adopting a handle.
    std::function<void(Database &)> afterConnect;

    /// Starts the explicit transaction; an error when one is already active. On a connection that
    /// an outside owner already has inside a transaction block, ours is a savepoint within it, so
    /// our commit never commits the owner's work.
    void startTransaction();
    /// Commits the explicit transaction; an error when none is active.
    void commit();
    /// Rolls the explicit transaction back; an error when none is active.
    void rollback();
    bool inTransaction() const { return m_inTransaction; }
    /// Rolls the explicit transaction back after a failure, when one is active. A rollback that
    /// fails itself (the connection is gone) is not reported: the failure that made the caller
    /// undo stays the one it reports.
    void rollbackAfterFailure() noexcept;
    /// True when the connection in use is gone (libpq reports it bad).
    bool connectionLost() const;

    /// Runs `work` so that it takes effect whole or not at all: inside the open transaction under a
    /// savepoint (a failure undoes only what `work` sent, the transaction stays usable), else in a
    /// transaction of its own that commits at the end. The failure is raised again.
    void transact(const std::function<void()> &work);

    /// Runs one statement with `$n` parameters (values sent as real parameters). Outside an explicit
    /// transaction it commits on its own; inside one it runs under a savepoint so a failure undoes
    /// only itself. Throws DbError with the server's message and SQLSTATE.
    Result exec(const QString &sql,
                const std::vector<Value> &params = {},
                const QStringList &paramNames = {},
                std::source_location where = std::source_location::current());

    /// Sends a statement that only reads without waiting for its answer, so the server works on
    /// it while the caller goes on: the next exec() of the same text and values takes that answer
    /// instead of sending the statement again. Whatever else uses the connection first collects
    /// the answer and drops it. Only outside a transaction block (a statement there runs under a
    /// savepoint of its own) and while no other is on its way; otherwise it does nothing.
    void prefetch(const QString &sql, const std::vector<Value> &params);

    /// The session's user (`session_user`) as the server reports it to the connection at each
    /// change: read without a statement, also while a prefetched one is on its way.
    QString sessionUser();

    /// Statements exec() has sent on this object, transaction control and savepoints not
    /// counted: what the benches print beside a step's time.
    quint64 statementsSent() const { return m_statementsSent; }
    /// Sees the text of each statement exec() sends (a bench listing a step's statements); unset
    /// by default.
    std::function<void(const QString &sql)> onStatement;

    /// Keeps what a closed dataset let go of until the next statement is on its way: freeing a
    /// large result costs time that the wait for the server hides.
    template<class T>
    void discardLater(T &&garbage)
    {
        m_discarded.push_back(std::make_shared<std::decay_t<T>>(std::forward<T>(garbage)));
    }

    /// Closes every open dataset bound to this database.
    void closeDataSets();

    /// Datasets register themselves so the database can close them.
    void registerQuery(Query *q);
    void unregisterQuery(Query *q);

private:
    struct Prefetch;
    /// The live connection, with the answer of a prefetched statement collected and kept for the
    /// statement that comes next.
    PGconn *connection();
    /// Drops a prefetched statement's answer, waiting for it when it is still on its way.
    void dropPrefetch();
    /// Rolls our transaction back and forgets (adopted) or closes (own) the connection.
    void dropConnection();
    /// A statement without parameters or rows, as the transaction control needs it; returns the
    /// command status ("COMMIT", "ROLLBACK" …).
    QByteArray command(const QByteArray &sql, std::source_location where);
    /// Ends the explicit transaction's bookkeeping; an error when none is active.
    void endTransaction();
    Result run(const QString &sql,
               const std::vector<Value> &params,
               const QStringList &paramNames,
               bool typed,
               std::source_location where);

    QString m_databaseName = QStringLiteral("Data_Base");
    QStringList m_params;
    PGconn *m_conn = nullptr;
    bool m_adopted = false;
    bool m_inTransaction = false;
    bool m_transactionIsSavepoint = false; // started inside an outside owner's transaction block
    int m_savepoint = 0;                   // depth of transact() savepoints
    quint64 m_statementsSent = 0;
    std::unique_ptr<Prefetch> m_prefetch;           // sent by prefetch(), answer not yet taken
    std::vector<std::shared_ptr<void>> m_discarded; // see discardLater()
    std::vector<Query *> m_queries;
};

} // namespace erp::db
