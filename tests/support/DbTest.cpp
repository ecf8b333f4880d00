#include "DbTest.h"

#include "db/DbError.h"

#include <libpq-fe.h>

#include <atomic>
#include <pwd.h>
#include <stdexcept>
#include <thread>
#include <unistd.h>

namespace erp::test {

namespace {

db::DbError rawFailure(PGconn *conn, const PGresult *res, const QString &sql)
{
    const char *state = res ? PQresultErrorField(res, PG_DIAG_SQLSTATE) : nullptr;
    const char *primary = res ? PQresultErrorField(res, PG_DIAG_MESSAGE_PRIMARY) : nullptr;
    return db::DbError(QString::fromUtf8(primary ? primary : PQerrorMessage(conn)).trimmed(),
                       QString::fromLatin1(state ? state : ""),
                       sql);
}

} // namespace

PGconn *connect()
{
    PGconn *conn = PQconnectdb("");
    if (PQstatus(conn) != CONNECTION_OK) {
        const std::string message = PQerrorMessage(conn);
        PQfinish(conn);
        throw std::runtime_error("cannot connect from the PG* environment: " + message);
    }
    return conn;
}

QStringList ownLoginParams()
{
    QString user = qEnvironmentVariable("PGUSER");
    if (user.isEmpty()) {
        if (const passwd *pw = getpwuid(geteuid()))
            user = QString::fromLocal8Bit(pw->pw_name);
    }
    return {QStringLiteral("USER NAME=") + user};
}

void ConnectionCloser::operator()(PGconn *conn) const
{
    PQfinish(conn);
}

bool waitsForLock(int pid, const std::function<bool()> &stop, std::chrono::milliseconds limit)
{
    Connection watcher(connect());
    const auto end = std::chrono::steady_clock::now() + limit;
    while (!(stop && stop()) && std::chrono::steady_clock::now() < end) {
        if (execOn(watcher.get(),
                   QStringLiteral("SELECT count(*)::int FROM pg_stat_activity WHERE pid = $1 AND "
                                  "wait_event_type = 'Lock'"),
                   {Value(pid)})
                .toInt()
            > 0)
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return false;
}

Value execOn(PGconn *conn, const QString &sql, const std::vector<Value> &params)
{
    // A database object adopting the connection sends the values exactly as the layer does.
    db::Database adopted;
    adopted.adoptHandle(conn);
    const db::Result result = adopted.exec(sql, params);
    adopted.releaseHandle();
    return result.rowCount() > 0 && result.columnCount() > 0 ? result.value(0, 0) : Value();
}

qint64 uniqueKey(PGconn *conn)
{
    const QString next = QStringLiteral("SELECT nextval('erp_test.key_seq')");
    // The sequence is looked up without an error: a failed nextval would abort the caller's open
    // transaction (most fixtures work inside one), and every later statement of the test with it.
    static std::atomic<bool> criada{false};
    const QString existe = QStringLiteral(
        "SELECT (to_regclass('erp_test.key_seq') IS NOT NULL)::int");
    if (criada || execOn(conn, existe).toInt() != 0) {
        criada = true;
        return execOn(conn, next).toInt();
    }
    // First use on this cluster. Tests running at once may race to create it, so the creation is
    // serialised by an advisory lock, on a connection of its own so that it never commits the
    // caller's open transaction.
    Connection own(connect());
    const char *create = "BEGIN; SELECT pg_advisory_xact_lock(72110); "
                         "CREATE SCHEMA IF NOT EXISTS erp_test; "
                         "CREATE SEQUENCE IF NOT EXISTS erp_test.key_seq START 900000000; COMMIT";
    PGresult *res = PQexec(own.get(), create);
    if (PQresultStatus(res) != PGRES_COMMAND_OK) {
        const db::DbError error = rawFailure(own.get(), res, QString::fromLatin1(create));
        PQclear(res);
        throw error;
    }
    PQclear(res);
    criada = true;
    return execOn(conn, next).toInt();
}

Logins::Logins()
    : m_admin(connect())
{}

Logins::~Logins()
{
    for (const QString &nome : m_nomes) {
        try {
            execOn(m_admin.get(), QStringLiteral("DROP ROLE IF EXISTS \"%1\"").arg(nome));
        } catch (const std::exception &) {
            // a login still in use is left behind rather than failing the test after the fact
        }
    }
}

void Logins::cria(const QString &nome, const QString &senha)
{
    QString texto = QStringLiteral("CREATE ROLE \"%1\" LOGIN").arg(nome);
    if (!senha.isEmpty())
        texto += QStringLiteral(" PASSWORD '%1' IN ROLE nuvra_user, nuvra_senha")
                     .arg(QString(senha).replace(QLatin1Char('\''), QStringLiteral("''")));
    else
        texto += QStringLiteral(" IN ROLE nuvra_user");
    execOn(m_admin.get(), texto);
    m_nomes << nome;
}

DbTest::~DbTest() = default;

void DbTest::SetUp()
{
    m_db = std::make_unique<db::Database>();
    if (m_login == Login::Adopted) {
        m_outside.reset(connect());
        m_db->adoptHandle(m_outside.get());
    } else {
        m_db->setParams(ownLoginParams());
        m_db->open();
    }
}

void DbTest::TearDown()
{
    // The test's sessions end first, so nothing they hold (an open transaction, a lock) keeps the
    // schema from being dropped.
    m_db.reset();
    m_outside.reset();
    if (m_schema.isEmpty())
        return;
    Connection conn(connect());
    execOn(conn.get(), QStringLiteral("SET client_min_messages = warning"));
    execOn(conn.get(), QStringLiteral("DROP SCHEMA %1 CASCADE").arg(m_schema));
    m_schema.clear();
}

QString DbTest::schema()
{
    if (!m_schema.isEmpty())
        return m_schema;
    static std::atomic<int> counter{0};
    const QString name = QStringLiteral("erp_t_%1_%2").arg(::getpid()).arg(++counter);
    exec(QStringLiteral("CREATE SCHEMA %1").arg(name));
    m_schema = name;
    exec(QStringLiteral("SELECT set_config('search_path', $1, false)"),
         {Value(name + QStringLiteral(", public"))});
    return m_schema;
}

db::Result DbTest::exec(const QString &sql,
                        const std::vector<Value> &params,
                        std::source_location where)
{
    return m_db->exec(sql, params, {}, where);
}

Value DbTest::scalar(const QString &sql,
                     const std::vector<Value> &params,
                     std::source_location where)
{
    const db::Result result = exec(sql, params, where);
    return result.rowCount() > 0 && result.columnCount() > 0 ? result.value(0, 0) : Value();
}

qint64 DbTest::uniqueKey()
{
    return erp::test::uniqueKey(m_db->handle());
}

} // namespace erp::test
