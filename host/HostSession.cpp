/*
 * Opens one libpq connection, keeps it for the object's lifetime and runs its statements on it
 * through exec(). The constructor either ends with a working connection or throws, so the other
 * methods use m_conn without testing it. prepareSession() comes first, then the lines built by
 * handOverParams() go to leaveHandOverRows(), which stores them as rows.
 */
#include "HostSession.h"

#include "core/Error.h"

#include <libpq-fe.h>

#include <memory>
#include <vector>

namespace erp::host {

namespace {

QString fromPq(const char *text)
{
    return text ? QString::fromUtf8(text) : QString();
}

} // namespace

HostSession::HostSession(const ConnectionOptions &options)
{
    // Owns the UTF-8 bytes that the values array points into, so it has to live until
    // PQconnectdbParams returns.
    std::vector<QByteArray> storage;
    std::vector<const char *> keys;
    std::vector<const char *> values;
    auto add = [&](const char *key, const QString &value) {
        if (value.isEmpty())
            return;
        storage.push_back(value.toUtf8());
        keys.push_back(key);
        values.push_back(storage.back().constData());
    };
    storage.reserve(5);
    add("host", options.host);
    add("port", options.port);
    add("dbname", options.dbname);
    add("user", options.user);
    add("application_name", QStringLiteral("erp-host"));
    // libpq finds the end of the two parallel arrays by a null keyword.
    keys.push_back(nullptr);
    values.push_back(nullptr);

    // With expand_dbname at 0, a database name containing "=" is taken literally and not parsed as
    // a connection string.
    m_conn = PQconnectdbParams(keys.data(), values.data(), /*expand_dbname=*/0);
    if (!m_conn || PQstatus(m_conn) != CONNECTION_OK) {
        // The message is copied before PQfinish frees the connection that holds it. The destructor
        // does not run when a constructor throws, so the connection is released here.
        const QString message = m_conn ? fromPq(PQerrorMessage(m_conn)).trimmed()
                                       : QStringLiteral("out of memory");
        PQfinish(m_conn);
        m_conn = nullptr;
        throw erp::Error(
            QStringLiteral("Não foi possível conectar ao banco de dados: %1").arg(message));
    }
    // Text is sent with toUtf8() and read back with fromUtf8(), so the session's encoding has to
    // match.
    PQsetClientEncoding(m_conn, "UTF8");
}

HostSession::~HostSession()
{
    PQfinish(m_conn);
}

// Parameters travel apart from the SQL, as text for $1, $2 and so on. An empty or null QString
// arrives as an empty text, not as SQL NULL.
void HostSession::exec(const QString &sql, const QStringList &params)
{
    std::vector<QByteArray> storage;
    std::vector<const char *> values;
    storage.reserve(params.size());
    for (const QString &p : params) {
        storage.push_back(p.toUtf8());
        values.push_back(storage.back().constData());
    }
    const QByteArray text = sql.toUtf8();
    std::unique_ptr<PGresult, decltype(&PQclear)> res(PQexecParams(m_conn,
                                                                   text.constData(),
                                                                   int(values.size()),
                                                                   nullptr,
                                                                   values.data(),
                                                                   nullptr,
                                                                   nullptr,
                                                                   0),
                                                      &PQclear);
    // A missing result counts as a fatal error. Both success codes are accepted because callers
    // also run selects, whose rows are dropped.
    const ExecStatusType status = res ? PQresultStatus(res.get()) : PGRES_FATAL_ERROR;
    if (status != PGRES_COMMAND_OK && status != PGRES_TUPLES_OK) {
        throw erp::Error(
            QStringLiteral("%1\n%2").arg(fromPq(PQerrorMessage(m_conn)).trimmed(), sql));
    }
}

void HostSession::prepareSession(int company)
{
    // The role comes first, so the two calls after it run under that role.
    exec(QStringLiteral("SET ROLE nuvra_user"));
    exec(QStringLiteral("select nuvra.set_nls_parameters()"));
    exec(QStringLiteral("select nuvra.pkg_nuvra__set_empresa($1)"), {QString::number(company)});
}

QStringList HostSession::handOverParams(int language, int company) const
{
    // The values are read from the open connection, not from the options, so a host or user that
    // came from the environment is handed over as actually used.
    return {
        QStringLiteral("SERVER NAME=%1").arg(fromPq(PQdb(m_conn))),
        QStringLiteral("HOST=%1").arg(fromPq(PQhost(m_conn))),
        QStringLiteral("PORT=%1").arg(fromPq(PQport(m_conn))),
        QStringLiteral("USER NAME=%1").arg(fromPq(PQuser(m_conn))),
        QStringLiteral("LANGUAGE=%1").arg(language),
        QStringLiteral("DEFAULT COMPANY=%1").arg(company),
        QStringLiteral("OPEN MODE=READ/WRITE"),
        QStringLiteral("SQLPASSTHRU MODE=SHARED AUTOCOMMIT"),
    };
}

void HostSession::leaveHandOverRows(const QStringList &paramLines)
{
    int order = 0;
    for (const QString &line : paramLines) {
        // Splits at the first "=", so a value may contain more of them. The seventh line, "OPEN
        // MODE=READ/WRITE", becomes name "*BDE*OPEN MODE", c_value "READ/WRITE" and n_value 7.
        // Without "=", left(-1) returns the whole line as the name and the value is empty.
        const qsizetype eq = line.indexOf(QLatin1Char('='));
        const QString name = line.left(eq);
        const QString value = eq < 0 ? QString() : line.mid(eq + 1);
        exec(QStringLiteral("insert into nuvra.nuvra_session (name, c_value, n_value) "
                            "values ($1, $2, $3)"),
             {QStringLiteral("*BDE*") + name, value, QString::number(++order)});
    }
}

} // namespace erp::host
