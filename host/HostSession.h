#pragma once

#include <QString>
#include <QStringList>

typedef struct pg_conn PGconn;

namespace erp::host {

/// Where and as whom the host logs in; empty fields come from libpq's PG* environment.
struct ConnectionOptions
{
    QString host;
    QString port;
    QString dbname;
    QString user;
};

/// The host's own database session, as the ERP keeps it open for the module: logged in, with the
/// role, the NLS settings and the current company set, and the hand-over rows left for the module.
class HostSession
{
public:
    /// Logs in (never through a spliced connection string); throws erp::Error on failure.
    explicit HostSession(const ConnectionOptions &options);
    ~HostSession();
    HostSession(const HostSession &) = delete;
    HostSession &operator=(const HostSession &) = delete;

    PGconn *handle() const { return m_conn; }

    /// Sets up the session as the ERP does after its login.
    void prepareSession(int company);

    /// The connection parameters handed over to the module, one `NAME=VALUE` line each. The password
    /// is never among them.
    QStringList handOverParams(int language, int company) const;

    /// Leaves one "*BDE*NAME" row per parameter line in the session table, in order.
    void leaveHandOverRows(const QStringList &paramLines);

    /// Runs one statement with text parameters; throws erp::Error with the server's message.
    void exec(const QString &sql, const QStringList &params = {});

private:
    PGconn *m_conn = nullptr;
};

} // namespace erp::host
