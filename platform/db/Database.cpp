#include "Database.h"

#include "DbError.h"
#include "PgTypes.h"
#include "Query.h"

#include <libpq-fe.h>
#include <poll.h>

#include <algorithm>
#include <cerrno>
#include <string_view>
#include <system_error>
#include <thread>
#include <unordered_map>
#include <utility>

namespace erp::db {

namespace {

/// The states in which the server could not type an untyped parameter from its context.
bool untypedParameterFailed(const QString &state)
{
    return state == QLatin1String("42P18")     // indeterminate_datatype
           || state == QLatin1String("42P08")  // ambiguous_parameter
           || state == QLatin1String("42725"); // ambiguous_function
}

/// The failure of a statement: the server's primary message and SQLSTATE; a broken connection
/// without a server answer reads as SQLSTATE 08006.
DbError failure(PGconn *conn,
                const PGresult *res,
                const QString &sql,
                const QStringList &names,
                std::source_location where)
{
    QString message;
    QString state;
    if (res) {
        message = QString::fromUtf8(PQresultErrorField(res, PG_DIAG_MESSAGE_PRIMARY));
        state = QString::fromLatin1(PQresultErrorField(res, PG_DIAG_SQLSTATE));
    }
    if (message.isEmpty())
        message = QString::fromUtf8(PQerrorMessage(conn)).trimmed();
    if (state.isEmpty() && PQstatus(conn) == CONNECTION_BAD)
        state = QStringLiteral("08006");
    return DbError(message, state, sql, names, where);
}

/// Sends a statement with its values without waiting for the answer.
bool send(PGconn *conn, const QString &sql, const pg::EncodedParams &encoded)
{
    const QByteArray text = sql.toUtf8();
    return PQsendQueryParams(conn,
                             text.constData(),
                             encoded.count(),
                             encoded.types(),
                             encoded.values(),
                             encoded.lengths(),
                             encoded.formats(),
                             0)
           == 1;
}

/// libpq takes text parameters as C strings: a value holding U+0000 would arrive cut there.
bool holdsNulCharacter(const Value &v)
{
    return v.type() == Value::Type::Text && v.toString().contains(QChar(u'\0'));
}

/// Refuses a value holding U+0000 before anything is sent.
void refuseNulCharacters(const std::vector<Value> &params,
                         const QStringList &names,
                         const QString &sql,
                         std::source_location where)
{
    for (size_t i = 0; i < params.size(); ++i) {
        const Value &v = params[i];
        if (!holdsNulCharacter(v))
            continue;
        const qsizetype n = static_cast<qsizetype>(i);
        const QString name = n < names.size() && !names.at(n).isEmpty()
                                 ? names.at(n)
                                 : QStringLiteral("$%1").arg(n + 1);
        throw DbError(QStringLiteral("O valor de %1 contém o caractere nulo (U+0000), que o banco "
                                     "de dados não aceita.")
                          .arg(name),
                      QStringLiteral("22021"),
                      sql,
                      names,
                      where);
    }
}

bool succeeded(const PGresult *res)
{
    if (!res)
        return false;
    const ExecStatusType st = PQresultStatus(res);
    return st == PGRES_COMMAND_OK || st == PGRES_TUPLES_OK || st == PGRES_EMPTY_QUERY;
}

} // namespace

// --- Result ------------------------------------------------------------------------------

Result::Result(PGresult *res)
    : m_res(res)
{}

Result::~Result()
{
    if (m_res)
        PQclear(m_res);
}

Result::Result(Result &&other) noexcept
    : m_res(std::exchange(other.m_res, nullptr))
    , m_rows(std::exchange(other.m_rows, std::nullopt))
{}

Result &Result::operator=(Result &&other) noexcept
{
    if (this != &other) {
        if (m_res)
            PQclear(m_res);
        m_res = std::exchange(other.m_res, nullptr);
        m_rows = std::exchange(other.m_rows, std::nullopt);
    }
    return *this;
}

namespace {

// Converts rows as Result::value() does. A local date-time costs the C library a time-zone lookup
// each, and a text a string of its own; dates, codes and names repeat a lot in business data, so
// each distinct text of a date or text column is converted once and its rows share the value. The
// texts are kept by the converter, so rows can come from results already freed.
class RowConverter
{
public:
    explicit RowConverter(const PGresult *shape)
    {
        for (int c = 0; c < PQnfields(shape); ++c)
            m_types.push_back(pg::fieldTypeFor(PQftype(shape, c)));
        m_seen.resize(m_types.size());
    }

    std::vector<Value> row(const PGresult *res, int r)
    {
        std::vector<Value> values;
        values.reserve(m_types.size());
        for (size_t c = 0; c < m_types.size(); ++c) {
            const int col = static_cast<int>(c);
            if (PQgetisnull(res, r, col)) {
                values.emplace_back();
                continue;
            }
            const char *text = PQgetvalue(res, r, col);
            const int length = PQgetlength(res, r, col);
            const FieldType type = m_types[c];
            if (type != FieldType::Date && type != FieldType::DateTime && type != FieldType::Text
                && type != FieldType::Unknown) {
                values.push_back(pg::fromText(text, length, type));
                continue;
            }
            auto &seen = m_seen[c];
            const std::string_view key(text, static_cast<size_t>(length));
            if (const auto it = seen.find(key); it != seen.end()) {
                values.push_back(it->second);
                continue;
            }
            values.push_back(pg::fromText(text, length, type));
            if (seen.size() < kMaxRemembered)
                seen.emplace(std::string(key), values.back());
        }
        return values;
    }

private:
    struct TextHash
    {
        using is_transparent = void;
        size_t operator()(std::string_view text) const
        {
            return std::hash<std::string_view>{}(text);
        }
    };
    static constexpr size_t kMaxRemembered = 1 << 16;
    std::vector<FieldType> m_types;
    std::vector<std::unordered_map<std::string, Value, TextHash, std::equal_to<>>> m_seen;
};

std::vector<std::vector<Value>> convertRows(const PGresult *res)
{
    if (!res)
        return {};
    RowConverter converter(res);
    std::vector<std::vector<Value>> converted(static_cast<size_t>(PQntuples(res)));
    for (size_t r = 0; r < converted.size(); ++r)
        converted[r] = converter.row(res, static_cast<int>(r));
    return converted;
}

} // namespace

std::vector<std::vector<Value>> Result::takeRows()
{
    if (m_rows)
        return std::exchange(m_rows, std::nullopt).value();
    return convertRows(m_res);
}

int Result::rowCount() const
{
    if (m_rows)
        return static_cast<int>(m_rows->size());
    return m_res ? PQntuples(m_res) : 0;
}

int Result::columnCount() const
{
    return m_res ? PQnfields(m_res) : 0;
}

QString Result::columnName(int col) const
{
    return m_res ? QString::fromUtf8(PQfname(m_res, col)) : QString();
}

unsigned int Result::columnType(int col) const
{
    return m_res ? PQftype(m_res, col) : 0;
}

bool Result::isNull(int row, int col) const
{
    if (m_rows)
        return (*m_rows)[size_t(row)][size_t(col)].isNull();
    return !m_res || PQgetisnull(m_res, row, col);
}

Value Result::value(int row, int col) const
{
    if (m_rows)
        return (*m_rows)[size_t(row)][size_t(col)];
    if (isNull(row, col))
        return {};
    return pg::fromText(PQgetvalue(m_res, row, col),
                        PQgetlength(m_res, row, col),
                        pg::fieldTypeFor(PQftype(m_res, col)));
}

qint64 Result::affectedRows() const
{
    if (!m_res)
        return -1;
    const char *count = PQcmdTuples(m_res);
    if (!count || !*count)
        return -1;
    return QByteArray(count).toLongLong();
}

// --- Database ----------------------------------------------------------------------------

// A statement sent by prefetch(): its text, the values as sent, and its answer once collected.
//
// A thread of its own reads the answer as it arrives. The server writes rows only as fast as the
// client takes them: an answer larger than the socket's buffer would otherwise stop the server
// half-way until the caller came back for it. The connection belongs to that thread until
// finish() joins it; nothing else touches it meanwhile.
struct Database::Prefetch
{
    QString sql;
    std::vector<QByteArray> values;
    std::vector<bool> nulls;
    QByteArray sessionUser; // as reported when the statement left
    PGresult *answer = nullptr;
    std::optional<std::vector<std::vector<Value>>> rows; // the answer's, converted by the reader
    bool collected = false;
    std::thread reader;

    ~Prefetch()
    {
        if (reader.joinable())
            reader.join();
        PQclear(answer);
    }

    void startReading(PGconn *conn)
    {
        try {
            reader = std::thread([this, conn] { read(conn); });
        } catch (const std::system_error &) {
            // no thread to spare: the answer is collected when it is asked for
        }
    }

    // Waits for the whole answer; only the last result of the statement counts (an error ends
    // it).
    void finish(PGconn *conn)
    {
        if (reader.joinable())
            reader.join();
        else if (!collected)
            read(conn);
        if (collected)
            return;
        while (PGresult *res = PQgetResult(conn)) {
            PQclear(answer);
            answer = res;
        }
        collected = true;
    }

    bool sameStatement(const QString &text, const pg::EncodedParams &encoded) const
    {
        if (text != sql || encoded.count() != int(values.size()))
            return false;
        for (int i = 0; i < encoded.count(); ++i) {
            const char *v = encoded.values()[i];
            if ((v == nullptr) != nulls[size_t(i)])
                return false;
            if (v && QByteArray(v, encoded.lengths()[i]) != values[size_t(i)])
                return false;
        }
        return true;
    }

private:
    // A broken connection ends the loop with the answer incomplete: finish() then collects what
    // libpq reports of it.
    //
    // In single-row mode each row is converted as it comes, while the server works on the next;
    // the answer proper is then the statement's closing result, without rows (without that mode
    // the answer holds them all).
    void read(PGconn *conn)
    {
        std::optional<RowConverter> converter;
        std::vector<std::vector<Value>> converted;
        for (;;) {
            if (!PQconsumeInput(conn))
                return;
            while (!PQisBusy(conn)) {
                PGresult *res = PQgetResult(conn);
                if (!res) {
                    collected = true;
                    if (PQresultStatus(answer) == PGRES_TUPLES_OK)
                        rows = converter ? std::move(converted) : convertRows(answer);
                    return;
                }
                if (PQresultStatus(res) == PGRES_SINGLE_TUPLE) {
                    if (!converter)
                        converter.emplace(res);
                    converted.push_back(converter->row(res, 0));
                    PQclear(res);
                    continue;
                }
                PQclear(answer);
                answer = res;
            }
            pollfd socket{PQsocket(conn), POLLIN, 0};
            if (socket.fd < 0 || (poll(&socket, 1, -1) < 0 && errno != EINTR))
                return;
        }
    }
};

Database::Database(QObject *parent)
    : QObject(parent)
{}

Database::~Database()
{
    close();
    const std::vector<Query *> queries = m_queries;
    for (Query *q : queries)
        q->setDatabase(nullptr);
}

QString Database::param(const QString &name) const
{
    for (const QString &line : m_params) {
        const qsizetype eq = line.indexOf(QLatin1Char('='));
        if (eq < 0)
            continue;
        if (QStringView(line).left(eq).trimmed().compare(name.trimmed(), Qt::CaseInsensitive) == 0)
            return line.mid(eq + 1);
    }
    return {};
}

void Database::adoptHandle(PGconn *conn)
{
    if (conn && conn == m_conn)
        return;
    dropConnection();
    if (!conn)
        return;
    m_conn = conn;
    m_adopted = true;
}

void Database::releaseHandle()
{
    if (m_adopted)
        dropConnection();
}

void Database::open()
{
    if (m_conn)
        return;
    if (beforeConnect)
        beforeConnect(*this);
    // The login is the user the parameter list names, never the role the process environment
    // names (which may be anyone, a superuser included).
    if (param(QStringLiteral("USER NAME")).trimmed().isEmpty())
        throw DbError(QStringLiteral("Usuário não informado para a conexão com o banco de dados %1 "
                                     "(parâmetro USER NAME).")
                          .arg(m_databaseName),
                      QStringLiteral("28000"),
                      {});
    // Each setting is its own keyword, so no value can change another's meaning; the server's
    // address left out falls back to libpq's PG* environment.
    const std::pair<const char *, const char *> names[] = {
        {"dbname", "SERVER NAME"},
        {"host", "HOST"},
        {"port", "PORT"},
        {"user", "USER NAME"},
        {"password", "PASSWORD"},
    };
    std::vector<QByteArray> values;
    std::vector<const char *> keywords;
    for (const auto &[keyword, name] : names) {
        const QString v = param(QLatin1String(name));
        if (v.isEmpty())
            continue;
        keywords.push_back(keyword);
        values.push_back(v.toUtf8());
    }
    keywords.push_back("client_encoding");
    values.push_back("UTF8");
    keywords.push_back("options");
    values.push_back("-c DateStyle=ISO,DMY"); // the form the result reader parses
    keywords.push_back("fallback_application_name");
    values.push_back(m_databaseName.toUtf8());
    std::vector<const char *> valuePtrs;
    for (const QByteArray &v : values)
        valuePtrs.push_back(v.constData());
    keywords.push_back(nullptr);
    valuePtrs.push_back(nullptr);

    PGconn *conn = PQconnectdbParams(keywords.data(), valuePtrs.data(), 0);
    if (!conn)
        throw DbError(QStringLiteral("Sem memória para a conexão"), QStringLiteral("08001"), {});
    if (PQstatus(conn) != CONNECTION_OK) {
        const QString message = QString::fromUtf8(PQerrorMessage(conn)).trimmed();
        PQfinish(conn);
        throw DbError(message, QStringLiteral("08001"), {});
    }
    m_conn = conn;
    m_adopted = false;
    if (afterConnect) {
        try {
            afterConnect(*this);
        } catch (...) {
            // a session the hook could not set up is not one to work on
            dropConnection();
            throw;
        }
    }
}

void Database::close()
{
    closeDataSets();
    dropConnection();
}

void Database::dropConnection()
{
    if (!m_conn)
        return;
    dropPrefetch();
    if (m_inTransaction && PQstatus(m_conn) == CONNECTION_OK) {
        try {
            rollback();
        } catch (const DbError &) {
            // the connection goes away anyway; an own one rolls back as it closes
        }
    }
    m_inTransaction = false;
    m_transactionIsSavepoint = false;
    m_savepoint = 0;
    if (!m_adopted)
        PQfinish(m_conn);
    m_conn = nullptr;
    m_adopted = false;
}

PGconn *Database::handle()
{
    // Whoever works on the connection itself may change what a prefetched answer read.
    PGconn *conn = connection();
    dropPrefetch();
    return conn;
}

PGconn *Database::connection()
{
    if (!m_conn)
        open();
    if (m_prefetch)
        m_prefetch->finish(m_conn);
    return m_conn;
}

void Database::dropPrefetch()
{
    if (!m_prefetch)
        return;
    if (m_conn)
        m_prefetch->finish(m_conn);
    m_prefetch.reset();
}

QString Database::sessionUser()
{
    if (!m_conn)
        open();
    // The connection is the reader's while a prefetched answer arrives.
    if (m_prefetch) {
        if (!m_prefetch->sessionUser.isNull())
            return QString::fromUtf8(m_prefetch->sessionUser);
        connection();
    }
    if (const char *user = PQparameterStatus(m_conn, "session_authorization"))
        return QString::fromUtf8(user);
    return exec(QStringLiteral("select session_user")).value(0, 0).toString();
}

void Database::prefetch(const QString &sql, const std::vector<Value> &params)
{
    PGconn *conn = connection();
    // (a transaction of ours or of the adopting owner is a transaction block on the server)
    if (m_prefetch || PQtransactionStatus(conn) != PQTRANS_IDLE)
        return;
    // A value the server cannot take is refused when the statement is asked for.
    if (std::any_of(params.begin(), params.end(), holdsNulCharacter))
        return;
    const pg::EncodedParams encoded(params, false);
    if (!send(conn, sql, encoded))
        return; // the statement then simply runs when it is asked for
    auto sent = std::make_unique<Prefetch>();
    sent->sql = sql;
    for (int i = 0; i < encoded.count(); ++i) {
        const char *v = encoded.values()[i];
        sent->nulls.push_back(v == nullptr);
        sent->values.push_back(v ? QByteArray(v, encoded.lengths()[i]) : QByteArray());
    }
    if (const char *user = PQparameterStatus(conn, "session_authorization"))
        sent->sessionUser = QByteArray(user);
    PQsetSingleRowMode(conn);
    sent->startReading(conn);
    m_prefetch = std::move(sent);
    m_discarded.clear(); // while the server works
    ++m_statementsSent;
    if (onStatement)
        onStatement(sql);
}

QByteArray Database::command(const QByteArray &sql, std::source_location where)
{
    PGconn *conn = connection(); // never while a prefetched answer is still being read
    PGresult *res = PQexec(conn, sql.constData());
    if (!succeeded(res)) {
        DbError error = failure(conn, res, QString::fromUtf8(sql), {}, where);
        PQclear(res);
        throw error;
    }
    const QByteArray status = PQcmdStatus(res);
    PQclear(res);
    return status;
}

void Database::endTransaction()
{
    if (!m_inTransaction)
        throw Error(
            QStringLiteral("Não há transação ativa no banco de dados %1").arg(m_databaseName));
    m_inTransaction = false;
    m_savepoint = 0;
}

void Database::startTransaction()
{
    if (m_inTransaction)
        throw Error(QStringLiteral("Já existe uma transação ativa no banco de dados %1")
                        .arg(m_databaseName));
    PGconn *conn = handle();
    const auto here = std::source_location::current();
    m_transactionIsSavepoint = PQtransactionStatus(conn) != PQTRANS_IDLE;
    command(m_transactionIsSavepoint ? QByteArrayLiteral("SAVEPOINT erp_transaction")
                                     : QByteArrayLiteral("BEGIN"),
            here);
    m_inTransaction = true;
}

void Database::commit()
{
    endTransaction();
    const auto here = std::source_location::current();
    if (m_transactionIsSavepoint) {
        command(QByteArrayLiteral("RELEASE SAVEPOINT erp_transaction"), here);
        return;
    }
    // COMMIT of a transaction that a failed statement had aborted answers ROLLBACK, not an error
    if (command(QByteArrayLiteral("COMMIT"), here) == "ROLLBACK")
        throw DbError(QStringLiteral("A transação foi desfeita pelo servidor"),
                      QStringLiteral("40000"),
                      QStringLiteral("COMMIT"),
                      {},
                      here);
}

void Database::rollback()
{
    endTransaction();
    const auto here = std::source_location::current();
    if (m_transactionIsSavepoint) {
        command(QByteArrayLiteral("ROLLBACK TO SAVEPOINT erp_transaction"), here);
        command(QByteArrayLiteral("RELEASE SAVEPOINT erp_transaction"), here);
    } else {
        command(QByteArrayLiteral("ROLLBACK"), here);
    }
}

void Database::rollbackAfterFailure() noexcept
{
    if (!m_inTransaction)
        return;
    try {
        rollback();
    } catch (const std::exception &) {
        // the connection is gone or the server refused: the transaction is over either way
    }
}

bool Database::connectionLost() const
{
    if (m_prefetch && m_conn)
        m_prefetch->finish(m_conn);
    return m_conn && PQstatus(m_conn) == CONNECTION_BAD;
}

void Database::transact(const std::function<void()> &work)
{
    // A failure to undo must not hide the failure that made us undo: the caller sees the first.
    if (!m_inTransaction) {
        startTransaction();
        try {
            work();
        } catch (...) {
            rollbackAfterFailure();
            throw;
        }
        commit();
        return;
    }
    const QByteArray name = "erp_work_" + QByteArray::number(m_savepoint + 1);
    const auto here = std::source_location::current();
    command("SAVEPOINT " + name, here);
    ++m_savepoint;
    try {
        work();
    } catch (...) {
        --m_savepoint;
        try {
            command("ROLLBACK TO SAVEPOINT " + name, here);
            command("RELEASE SAVEPOINT " + name, here);
        } catch (const DbError &) {
        }
        throw;
    }
    --m_savepoint;
    command("RELEASE SAVEPOINT " + name, here);
}

Result Database::exec(const QString &sql,
                      const std::vector<Value> &params,
                      const QStringList &paramNames,
                      std::source_location where)
{
    try {
        return run(sql, params, paramNames, false, where);
    } catch (const DbError &e) {
        // The server infers an untyped parameter from its context; where the context tells
        // nothing (":p IS NULL"), say the values' own types and try once more.
        if (params.empty() || !untypedParameterFailed(e.sqlState()))
            throw;
    }
    return run(sql, params, paramNames, true, where);
}

Result Database::run(const QString &sql,
                     const std::vector<Value> &params,
                     const QStringList &paramNames,
                     bool typed,
                     std::source_location where)
{
    refuseNulCharacters(params, paramNames, sql, where);
    PGconn *conn = connection();
    const pg::EncodedParams encoded(params, typed);
    if (m_prefetch) {
        // A prefetched answer serves only the statement right after it, and only a good one: a
        // failure is reported by running the statement as any other.
        const std::unique_ptr<Prefetch> sent = std::move(m_prefetch);
        if (!typed && sent->sameStatement(sql, encoded) && succeeded(sent->answer)) {
            Result answer(std::exchange(sent->answer, nullptr));
            answer.m_rows = std::move(sent->rows);
            return answer;
        }
    }
    // Inside a transaction block (ours or the adopting owner's), a failing statement must undo only
    // itself, as it would on the server the module was written for.
    const bool guarded = PQtransactionStatus(conn) == PQTRANS_INTRANS;
    if (guarded)
        command(QByteArrayLiteral("SAVEPOINT erp_statement"), where);
    ++m_statementsSent;
    if (onStatement)
        onStatement(sql);
    PGresult *res = nullptr;
    if (send(conn, sql, encoded)) {
        m_discarded.clear(); // while the server works
        // The last result counts (an error ends the statement), as PQexec takes it.
        while (PGresult *next = PQgetResult(conn)) {
            PQclear(res);
            res = next;
            if (PQstatus(conn) == CONNECTION_BAD)
                break;
        }
    }
    if (!succeeded(res)) {
        DbError error = failure(conn, res, sql, paramNames, where);
        PQclear(res);
        if (guarded) {
            try {
                command(QByteArrayLiteral("ROLLBACK TO SAVEPOINT erp_statement"), where);
                command(QByteArrayLiteral("RELEASE SAVEPOINT erp_statement"), where);
            } catch (const DbError &) {
                // the statement's own failure is the one to report
            }
        }
        throw error;
    }
    Result result(res);
    if (guarded)
        command(QByteArrayLiteral("RELEASE SAVEPOINT erp_statement"), where);
    return result;
}

void Database::closeDataSets()
{
    const std::vector<Query *> queries = m_queries;
    for (Query *q : queries)
        q->close();
}

void Database::registerQuery(Query *q)
{
    if (q && std::find(m_queries.begin(), m_queries.end(), q) == m_queries.end())
        m_queries.push_back(q);
}

void Database::unregisterQuery(Query *q)
{
    m_queries.erase(std::remove(m_queries.begin(), m_queries.end(), q), m_queries.end());
}

} // namespace erp::db
