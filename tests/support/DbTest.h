#pragma once

#include "core/Value.h"
#include "db/Database.h"

#include <QStringList>

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <memory>
#include <source_location>
#include <vector>

typedef struct pg_conn PGconn;

namespace erp::test {

/// A new connection from libpq's PG* environment, owned by the caller (PQfinish). Throws
/// std::runtime_error with libpq's message when it cannot connect.
PGconn *connect();

/// The parameter list of a database's own login as the role the PG* environment names (PGUSER, else
/// the system user): the own login takes its user from the list only.
QStringList ownLoginParams();

/// Closes a connection from connect().
struct ConnectionCloser
{
    void operator()(PGconn *conn) const;
};
using Connection = std::unique_ptr<PGconn, ConnectionCloser>;

/// Runs one statement with `$n` parameters on a raw connection; throws erp::db::DbError (its
/// what() carries SQLSTATE and SQL) on failure. Returns the first column of the first row.
Value execOn(PGconn *conn, const QString &sql, const std::vector<Value> &params = {});

/// Watches session `pid` from a connection of its own until it waits for a lock, `stop` says so, or
/// `limit` passes; whether it waited. Two-session tests let the other session commit only then.
bool waitsForLock(int pid,
                  const std::function<bool()> &stop = {},
                  std::chrono::milliseconds limit = std::chrono::seconds(20));

/// A key no other test, process or earlier run has used (from a sequence of the test schema
/// erp_test, above the demo data's keys; fits a 32-bit column).
qint64 uniqueKey(PGconn *conn);

/// Logins made on a connection of their own, outside any test's transaction, so that another
/// connection can log in with them; dropped again when this goes. A login with a password is a
/// member of nuvra_senha, whose password the server checks; one without is let in unchecked.
class Logins
{
public:
    Logins();
    ~Logins();
    Logins(const Logins &) = delete;
    Logins &operator=(const Logins &) = delete;

    /// A login of nuvra_user named `nome`, with `senha` (none when empty).
    void cria(const QString &nome, const QString &senha);

private:
    Connection m_admin;
    QStringList m_nomes;
};

/// Base of the tests that need the database: a `Database` that either logged in by itself or
/// adopted an outside connection the fixture owns, helpers to run SQL, and a schema of the
/// test's own. Failures of the fixture's SQL print SQLSTATE and SQL.
class DbTest : public ::testing::Test
{
public:
    enum class Login { Own, Adopted };

protected:
    explicit DbTest(Login login = Login::Own)
        : m_login(login)
    {}
    ~DbTest() override;

    void SetUp() override;
    void TearDown() override;

    db::Database &db() { return *m_db; }
    /// The outside connection the database adopted; nullptr on the database's own login.
    PGconn *outside() const { return m_outside.get(); }

    /// A schema of this test's own, created on first use and put first on the search path of the
    /// test's connection (unqualified names land there); dropped with everything in it after the
    /// test.
    QString schema();

    /// Runs one statement with `$n` parameters on the test's database.
    db::Result exec(const QString &sql,
                    const std::vector<Value> &params = {},
                    std::source_location where = std::source_location::current());
    /// The first column of the first row; null when there is no row.
    Value scalar(const QString &sql,
                 const std::vector<Value> &params = {},
                 std::source_location where = std::source_location::current());
    /// A key no other test uses (see erp::test::uniqueKey).
    qint64 uniqueKey();

private:
    Login m_login;
    Connection m_outside;
    std::unique_ptr<db::Database> m_db;
    QString m_schema;
};

/// DbTest on an adopted connection.
class AdoptedDbTest : public DbTest
{
protected:
    AdoptedDbTest()
        : DbTest(Login::Adopted)
    {}
};

} // namespace erp::test
